/*
 * Checks the library of named aliases and user functions that formulas can use. Entries go in
 * through Add, which tests the name and the definition, or through SetItems, which takes a whole
 * list and here also stores cycles that no formula can resolve. The tests then read the result by
 * expanding aliases as text, by parsing, or by compiling and evaluating a formula joined to the
 * library with SetLib. Cyclic or exploding definitions must come back as an error code or an
 * exception, not as an endless run.
 */
#include "formulas/FC.h"
#include "formulas/FCLib.h"

#include <gtest/gtest.h>

namespace sa::formulas {
namespace {

TEST(FormulaLibrary, AddChecksNameAndDefinition) {
    TFormulaLib lib;
    // The cases run in order on one library: "peso" is refused because PESO is already in, and
    // OTRO is accepted because PESO is known by then. A positive code is the error position in the
    // definition: "2*" fails at 3, just past its end, and "NADA*2" at 4, where the unknown name
    // ends.
    const struct {
        const char* name;
        const char* definition;
        int code;
    } cases[] = {
        {"PESO", "%2", 0},
        {"peso", "%3", kIdentificadorReservado},
        {"SENO", "%0", kIdentificadorReservado},
        {"1X", "%0", kIdentificadorInvalido},
        {"AÑO", "%0", kIdentificadorInvalido},
        {"DOBLE", "2*", 3},
        {"OTRO", "PESO*2", 0},
        {"MALO", "NADA*2", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lib.Aliases().Add(c.name, c.definition), c.code) << c.name;
    // Of the eight entries only PESO and OTRO were accepted.
    EXPECT_EQ(lib.Aliases().Count(), 2);
    // Aliases and functions share one set of names, compared without regard to case, so each list
    // refuses a name held by the other.
    EXPECT_EQ(lib.Functions().Add("OTRO", "1"), kIdentificadorReservado);
    EXPECT_EQ(lib.Functions().Add("F", "%0+1"), 0);
    EXPECT_EQ(lib.Aliases().Add("f", "1"), kIdentificadorReservado);
    EXPECT_EQ(lib.Aliases().Items(), (std::vector<std::string>{"PESO", "%2", "OTRO", "PESO*2"}));
}

TEST(FormulaLibrary, AliasesAreReplacedAsWholeWordsWithoutParentheses) {
    TFormulaLib lib;
    ASSERT_EQ(lib.Aliases().Add("PESO", "%2"), 0);
    ASSERT_EQ(lib.Aliases().Add("X", "1+2"), 0);
    // Letters, digits and "_" next to a name make it a different word, while "Ñ" does not, so
    // ÑPESO is replaced. The text goes in bare: X*2 becomes 1+2*2, which is 5 and not 6.
    const std::pair<const char*, const char*> cases[] = {
        {"peso*2", "%2*2"}, {"PESOS+XPESO", "PESOS+XPESO"},
        {"X*2", "1+2*2"},   {"(PESO)-Peso", "(%2)-%2"},
        {"2PESO", "2PESO"}, {"PESO_", "PESO_"},
        {"ÑPESO", "Ñ%2"},
    };
    for (const auto& [text, expanded] : cases)
        EXPECT_EQ(lib.ExpandAliases(text), expanded) << text;
}

TEST(FormulaLibrary, ErrorPositionsCountTheReplacedText) {
    TFormulaLib lib;
    ASSERT_EQ(lib.Aliases().Add("PESO", "%2"), 0);
    TInternalExprArray tokens;
    // 'peso*2*' becomes '%2*2*': the error is at its end, position 6.
    EXPECT_EQ(ParseFormula("peso*2*", &tokens, nullptr, &lib), 6);
    EXPECT_EQ(ParseFormula("PESOS", &tokens, nullptr, &lib), 5);
}

TEST(FormulaLibrary, UserFunctionsTakeTheirArguments) {
    TFormulaLib lib;
    ASSERT_EQ(lib.Functions().Add("TARIFA", "%0*10+%1"), 0);
    ASSERT_EQ(lib.Functions().Add("DIEZ", "10"), 0);
    ASSERT_EQ(lib.Functions().Add("DOBLE", "2*%0"), 0);
    // COMPUESTA(1, 2) swaps its arguments: TARIFA(2, 1) is 21, doubled 42, plus DIEZ 52.
    ASSERT_EQ(lib.Functions().Add("COMPUESTA", "DOBLE(TARIFA(%1, %0))+DIEZ"), 0);
    TFormulaCompilerE e;
    e.SetLib(&lib);
    const std::pair<const char*, long double> cases[] = {
        {"TARIFA(2, 3)", 23},    {"DIEZ*2", 20},    {"tarifa(1+1, DIEZ)", 30},
        {"COMPUESTA(1, 2)", 52}, {"DOBLE(%0)", 14}, {"DIEZ", 10},
    };
    const long double args[] = {7};
    for (const auto& [text, value] : cases) {
        e.SetSource(text);
        EXPECT_EQ(e.Evaluate(args), value) << text;
    }
    TInternalExprArray tokens;
    // A function without parameters is written without parentheses, so the "(" at 5 is the error.
    // TARIFA lacks its second argument, noticed at the ")" in position 9.
    EXPECT_EQ(ParseFormula("DIEZ()", &tokens, nullptr, &lib), 5);
    EXPECT_EQ(ParseFormula("TARIFA(1)", &tokens, nullptr, &lib), 9);
}

TEST(FormulaLibrary, AVariableArgumentIsAskedAtEveryUseOfItsParameter) {
    TFormulaLib lib;
    ASSERT_EQ(lib.Functions().Add("CUADRADO", "%0*%0"), 0);
    TFormulaCompilerE e;
    e.SetLib(&lib);
    e.SetUnknownNames(true);
    // A bare variable is asked at both uses of %0, but PESO+0 is an expression computed once: two
    // calls plus one make 3, and 9+9 makes 18.
    e.SetSource("CUADRADO(PESO)+CUADRADO(PESO+0)");
    int calls = 0;
    e.SetOnVariable([&](const std::string&) {
        ++calls;
        return 3.0L;
    });
    EXPECT_EQ(e.Evaluate({}), 18);
    EXPECT_EQ(calls, 3);
}

TEST(FormulaLibrary, StoredCyclesEndWithAnInternalError) {
    struct Case {
        std::vector<std::string> aliases;
        std::vector<std::string> functions;
        const char* formula;
    };
    const Case cases[] = {
        {{"A", "A+1"}, {}, "A"},        {{"A", "B*2", "B", "C", "C", "a"}, {}, "1+B"},
        {{}, {"F", "F(%0)+1"}, "F(1)"}, {{}, {"F", "G(%0)", "G", "F(%0)"}, "G(2)"},
        {{}, {"K", "K+1"}, "K"},        {{"X", "H(1)"}, {"H", "X+%0"}, "H(3)"},
    };
    for (const Case& c : cases) {
        TFormulaLib lib;
        lib.Aliases().SetItems(c.aliases);
        lib.Functions().SetItems(c.functions);
        TFormulaCompilerE e;
        e.SetLib(&lib);
        EXPECT_EQ(e.Compile(c.formula), kErrorInterno) << c.formula;
        // After a failed compile the object can still be evaluated and gives 1.
        EXPECT_EQ(e.Evaluate({}), 1);
    }
    TFormulaLib lib;
    lib.Aliases().SetItems({"A", "A"});
    // The cycle is met only when a text uses the name, so "B" below expands normally.
    EXPECT_THROW(lib.ExpandAliases("A"), EFCError);
    EXPECT_EQ(lib.ExpandAliases("B"), "B");
}

TEST(FormulaLibrary, ExponentialAliasesAndFunctionsAreBounded) {
    TFormulaLib lib;
    std::vector<std::string> aliases{"A0", "1"};
    std::vector<std::string> functions{"F0", "%0"};
    // Every step doubles the one before, so A63 would expand to 2^63 ones and F63 to as many
    // calls. F10(1) adds 2^10 ones, 1024, and must still compile.
    for (int i = 1; i < 64; ++i) {
        const std::string prev = std::to_string(i - 1);
        aliases.push_back("A" + std::to_string(i));
        aliases.push_back("A" + prev + "+A" + prev);
        functions.push_back("F" + std::to_string(i));
        functions.push_back("F" + prev + "(%0)+F" + prev + "(%0)");
    }
    lib.Aliases().SetItems(aliases);
    lib.Functions().SetItems(functions);
    TFormulaCompilerE e;
    e.SetLib(&lib);
    EXPECT_EQ(e.Compile("A63"), kErrorInterno);
    EXPECT_EQ(e.Compile("F63(1)"), kErrorInterno);
    EXPECT_EQ(e.Compile("F10(1)"), 0);
    EXPECT_EQ(e.Evaluate({}), 1024);
}

TEST(FormulaLibrary, DestroyingTheLibraryClearsItInItsFormulas) {
    TFormulaCompilerE e;
    {
        // The library dies before the formula that points to it, which must then hold null instead
        // of a dangling pointer.
        TFormulaLib lib;
        e.SetLib(&lib);
        EXPECT_EQ(e.Lib(), &lib);
    }
    EXPECT_EQ(e.Lib(), nullptr);
}

}  // namespace
}  // namespace sa::formulas
