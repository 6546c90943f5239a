/*
 * Compiles formula texts through the two formula components and pins the results: exact values,
 * the kind of each floating-point failure, and how a component handles parameters, unknown names
 * and a failed compilation. The value and failure tables go through two helpers that build a new
 * component for every text, so no case depends on an earlier one. The component tests drive one
 * object through several steps, where the order of setting options, source and handlers matters.
 */
#include "formulas/FC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace sa::formulas {
namespace {

using Kind = FloatError::Kind;

long double evaluate(const std::string& text, std::span<const long double> args = {}) {
    TFormulaCompilerE formula;
    formula.SetSource(text);
    return formula.Evaluate(args);
}

// Gives nullopt when the evaluation succeeds, so a case that wrongly yields a number shows up as a
// mismatch. An EFCError is not caught here: a text that does not compile fails the test instead of
// passing for a floating-point error.
std::optional<Kind> failure(const std::string& text) {
    try {
        evaluate(text);
    } catch (const FloatError& e) {
        return e.kind();
    }
    return std::nullopt;
}

TEST(FormulaEvaluation, ExamplesGiveTheirValues) {
    // Compared without tolerance, so references such as the square root are computed in long
    // double too. Some rows fix the grammar: "2^3^2" is 64 because powers group from the left,
    // (2^3)^2, and "0-2^2" is -4 because a binary minus binds looser than "^". RDONDEA sends
    // halves to the even neighbour, 2.5 to 2 but 3.5 to 4. The SIGNO row gives each sign its own
    // weight: -1 + 0 + 100 = 99.
    const std::pair<const char*, long double> cases[] = {
        {"", 0},
        {"MAX(7)", 7},
        {"PI*2", 2 * std::numbers::pi_v<long double>},
        {"0-2^2", -4},
        {"SI(2, 7, 9)", 7},
        {"SI(0, 7, 9)", 9},
        {"5-3", 2},
        {"6/3", 2},
        {"2^3", 8},
        {"2^0.5", std::sqrt(2.0L)},
        {"3>2", 1},
        {"2>3", 0},
        {"2>=2", 1},
        {"2<>2", 0},
        {"1+(2>1)", 2},
        {"COEFBIN(5, 2)", 10},
        {"COEFBIN(5, 0)", 1},
        {"COEFBIN(5, 1)", 5},
        {"COEFBIN(2, 5)", 0},
        {"COEFBIN(5.4, 2.6)", 10},
        {"COEFBIN(-5, 2)", 10},
        {"1+COEFBIN(3, 0)", 2},
        {"FACT(0)", 1},
        {"FACT(1)", 1},
        {"FACT(4.5)", 24},
        {"FACT(-3)", 6},
        {"RDONDEA(2.5)", 2},
        {"RDONDEA(3.5)", 4},
        {"RDONDEA(-2.5)", -2},
        {"TRUNCAR(-2.7)", -2},
        {"FRACC(-2.75)", -0.75L},
        {"MIN(3, 1, 2)", 1},
        {"MAX(3, 1, 2)", 3},
        {"SUMA(4)", 4},
        {"PRODCTO(2, 3, 4)", 24},
        {"ACOS(-1)", std::numbers::pi_v<long double>},
        {"2^3^2", 64},
        {"-3*2", -6},
        {"-SENO(0)+1", 1},
        {"INVERSO(4)", -4},
        {"NO(0)+NO(5)", 1},
        {"!0", 1},
        {"CERO+UNO", 1},
        {"LN2", std::numbers::ln2_v<long double>},
        {"QADRADO(3)+CUBO(2)", 17},
        {"SIGNO(-4)+SIGNO(0)*10+SIGNO(3)*100", 99},
        {"ABS(-2.5)", 2.5L},
        {"RAIZ(16)", 4},
        {"ASENO(1)", std::numbers::pi_v<long double> / 2},
        {"ASENO(-1)", -std::numbers::pi_v<long double> / 2},
        {"ACOSH(1)", 0},
        {"TANH(-20000)", -1},
        {"1 = 1", 1},
        {"1 <= 0", 0},
        {"2 < 3", 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(evaluate(text), value) << text;
}

TEST(FormulaEvaluation, AtanhOfOneHalfMatchesToDoublePrecision) {
    char text[32];
    // Sixteen significant digits drop the last long double bits, which may differ; the L modifier
    // is required for a long double argument.
    std::snprintf(text, sizeof text, "%.16Lg", evaluate("ATANH(0.5)"));
    EXPECT_STREQ(text, "0.5493061443340548");
}

TEST(FormulaEvaluation, RaisesTheFloatingPointErrorOfEachCase) {
    // The kind matters as much as the failure. A prefix minus binds tighter than "^", so "-2^2"
    // has the base -2, and a negative base is invalid even with a whole exponent; a zero base
    // fails even for the exponent 2. FACT(3E9) is invalid because 3E9 exceeds a 32-bit integer,
    // while 2147483647 still fits one and only the product overflows.
    const std::pair<const char*, Kind> cases[] = {
        {"SI(0, 1, 1/0)", Kind::DivisionByZero},
        {"0^2", Kind::DivisionByZero},
        {"0^0", Kind::InvalidOperation},
        {"(0-8)^(1/3)", Kind::InvalidOperation},
        {"-2^2", Kind::InvalidOperation},
        {"PTENCIA(-2, 2)", Kind::InvalidOperation},
        {"10^5000", Kind::Overflow},
        {"RDONDEA(3E9)", Kind::InvalidOperation},
        {"RAIZ(-1)", Kind::InvalidOperation},
        {"LN(-1)", Kind::InvalidOperation},
        {"LN(0)", Kind::DivisionByZero},
        {"LOG(0)", Kind::DivisionByZero},
        {"COTAN(0)", Kind::DivisionByZero},
        {"1/0", Kind::DivisionByZero},
        {"0/0", Kind::InvalidOperation},
        {"1E4000*1E4000", Kind::Overflow},
        {"1E4932+1E4932", Kind::Overflow},
        {"EXP(12000)", Kind::Overflow},
        {"ACOS(2)", Kind::InvalidOperation},
        {"ASENO(-1.5)", Kind::InvalidOperation},
        {"ACOSH(0.5)", Kind::InvalidOperation},
        {"ATANH(1)", Kind::DivisionByZero},
        {"ATANH(-1)", Kind::DivisionByZero},
        {"ATANH(2)", Kind::InvalidOperation},
        {"COSH(20000)", Kind::Overflow},
        {"SENOH(-12000)", Kind::DivisionByZero},
        {"COSH(-11370)", Kind::Overflow},
        {"TANH(6000)", Kind::Overflow},
        {"FACT(1754.4)*0+FACT(1755)", Kind::Overflow},
        {"FACT(3E9)", Kind::InvalidOperation},
        {"FACT(2147483647)", Kind::Overflow},
        {"COEFBIN(2000000000, 1000000000)", Kind::Overflow},
        {"COEFBIN(1E4000, 3)", Kind::Overflow},
        {"QADRADO(1E3000)", Kind::Overflow},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(failure(text), kind) << text;
}

TEST(FormulaEvaluation, FloatingPointErrorsHaveTheRunTimeTexts) {
    EXPECT_STREQ(FloatError(Kind::InvalidOperation).what(), "Invalid floating point operation");
    EXPECT_STREQ(FloatError(Kind::DivisionByZero).what(), "Floating point division by zero");
    EXPECT_STREQ(FloatError(Kind::Overflow).what(), "Floating point overflow");
}

// Reduced to double because several references come from the double functions. Near 3 neighbouring
// doubles lie about 4.4e-16 apart, so 1e-15 allows two steps.
TEST(FormulaEvaluation, LogarithmsAndTrigonometryAreCloseToTheirValues) {
    EXPECT_NEAR(static_cast<double>(evaluate("LOG(1000)")), 3.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(evaluate("LN(EXP(2))")), 2.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(evaluate("SENO(PI/6)")), 0.5, 1e-15);
    EXPECT_NEAR(static_cast<double>(evaluate("COTAN(PI/4)")), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(evaluate("COSH(1)")), std::cosh(1.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(evaluate("ASENOH(1)")), std::asinh(1.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(evaluate("ACOSH(2)")), std::acosh(2.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(evaluate("TANH(0.5)")), std::tanh(0.5), 1e-15);
}

TEST(FormulaEvaluation, UnderflowIsNoError) {
    // The product 1E-8000 is below the smallest long double and becomes zero silently, whereas
    // 1E4000*1E4000 raises Overflow.
    EXPECT_EQ(evaluate("1E-4000*1E-4000"), 0);
    EXPECT_EQ(evaluate("EXP(-20000)"), 0);
}

TEST(FormulaEvaluation, FactorialsStayExactWhileTheyFit) {
    EXPECT_EQ(evaluate("FACT(20)"), 2432902008176640000.0L);
    // The last factorial that fits: multiplying a value above 1E4930 by 1755 passes the long
    // double maximum of about 1.19E4932.
    EXPECT_GT(evaluate("FACT(1754)"), 1E4930L);
}

// Differs from compiling an empty text, which evaluates to 0.
TEST(FormulaComponent, ThatCompiledNothingReturnsOne) {
    TFormulaCompilerE e;
    TFormulaCompilerD d;
    EXPECT_EQ(e.Evaluate({}), 1);
    EXPECT_EQ(d.Evaluate({}), 1);
    EXPECT_EQ(e.Source(), "1");
}

TEST(FormulaComponent, ParametersComeFromTheArray) {
    TFormulaCompilerD d;
    d.SetSource("%0*10+%2");
    const double args[] = {1.5, 99, 0.25};
    // 1.5*10 + 0.25; the 99 at index 1 is not referenced and must not matter.
    EXPECT_EQ(d.Evaluate(args), 15.25L);
    TFormulaCompilerE e;
    e.SetSource("%1-%0");
    const long double extended[] = {0.1L, 0.3L};
    EXPECT_EQ(e.Evaluate(extended), 0.3L - 0.1L);
}

TEST(FormulaComponent, ParameterBeyondTheArrayIsAnUnknownVariable) {
    TFormulaCompilerD d;
    // Compiles without complaint, since the array length is known only when Evaluate is called;
    // the index check belongs there.
    d.SetSource("%0+%7");
    const double args[] = {1, 2};
    try {
        d.Evaluate(args);
        // FAIL returns from the test, so a missing exception cannot slip past the catch.
        FAIL();
    } catch (const EFCError& e) {
        EXPECT_EQ(e.code(), kVariableDesconocida);
    }
    d.SetSource("%2147483647");
    EXPECT_THROW(d.Evaluate(args), EFCError);
}

TEST(FormulaComponent, FailedRecompilationKeepsThePreviousFormula) {
    TFormulaCompilerE e;
    e.SetSource("2+3");
    try {
        e.SetSource("2+*3");
        FAIL();
    } catch (const EFCError& error) {
        EXPECT_EQ(error.code(), 3);
        EXPECT_STREQ(error.what(), "Error de sintaxis en la posición 3");
    }
    EXPECT_EQ(e.Source(), "2+3");
    EXPECT_EQ(e.Evaluate({}), 5);
    // Compile returns the error position instead of throwing. The missing ")" is noticed at the
    // end of the text, one past its two characters.
    EXPECT_EQ(e.Compile("(1"), 3);
    EXPECT_EQ(e.Evaluate({}), 5);
}

TEST(FormulaComponent, VariablesAreAskedAtEveryOccurrence) {
    TFormulaCompilerE e;
    // Must come before SetSource, because unknown names are accepted at compilation only while
    // this is on.
    e.SetUnknownNames(true);
    e.SetSource("PESO*PESO");
    int calls = 0;
    e.SetOnVariable([&](const std::string& name) {
        EXPECT_EQ(name, "PESO");
        ++calls;
        return 3.0L;
    });
    EXPECT_EQ(e.Evaluate({}), 9);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(e.Evaluate({}), 9);
    // Values are not cached, neither within one evaluation nor between two: two occurrences times
    // two evaluations.
    EXPECT_EQ(calls, 4);
}

TEST(FormulaComponent, WithoutHandlersUnknownNamesFailAtEvaluation) {
    TFormulaCompilerE e;
    e.SetUnknownNames(true);
    e.SetSource("PESO*2");
    try {
        e.Evaluate({});
        FAIL();
    } catch (const EFCError& error) {
        EXPECT_STREQ(error.what(), "Nombre de variable desconocido");
    }
    e.SetSource("TARIFA(1)");
    try {
        e.Evaluate({});
        FAIL();
    } catch (const EFCError& error) {
        EXPECT_STREQ(error.what(), "Nombre de función desconocido");
    }
}

TEST(FormulaComponent, UnknownFunctionsGetTheirArgumentsInWrittenOrder) {
    TFormulaCompilerE e;
    e.SetUnknownNames(true);
    e.SetSource("TARIFA(1, 2+3, PESO)*2");
    std::vector<std::string> asked;
    e.SetOnVariable([&](const std::string& name) {
        asked.push_back(name);
        return 7.0L;
    });
    e.SetOnFunction([&](const std::string& name, std::span<const long double> x) {
        EXPECT_EQ(name, "TARIFA");
        EXPECT_EQ(std::vector<long double>(x.begin(), x.end()),
                  (std::vector<long double>{1, 5, 7}));
        return x[0] + x[1] + x[2];
    });
    // (1 + 5 + 7) * 2, with 2+3 already reduced to 5 when the handler runs.
    EXPECT_EQ(e.Evaluate({}), 26);
    EXPECT_EQ(asked, std::vector<std::string>{"PESO"});
    // Functions and variables share one list, in order of appearance in the text.
    EXPECT_EQ(e.UnknownNamesList(), (std::vector<std::string>{"TARIFA", "PESO"}));
}

TEST(FormulaComponent, PlainOperandsLoadRightOperandFirstAndSubExpressionsLeftToRight) {
    // Sub-expressions are computed first, from left to right; plain operands are then loaded from
    // the right. In "A+B*3" the product asks for B before the plain A is loaded, and in "SUMA(A*1,
    // B*1, C)" C comes last because it is the only plain argument.
    const std::pair<const char*, const char*> cases[] = {
        {"A+B", "BA"},
        {"A*2+B*3", "AB"},
        {"A+B*3", "BA"},
        {"SUMA(A, B, C)", "CBA"},
        {"SUMA(A*1, B*1, C)", "ABC"},
    };
    for (const auto& [text, order] : cases) {
        TFormulaCompilerE e;
        e.SetUnknownNames(true);
        e.SetSource(text);
        std::string asked;
        e.SetOnVariable([&](const std::string& name) {
            asked += name;
            return 2.0L;
        });
        e.Evaluate({});
        EXPECT_EQ(asked, order) << text;
    }
}

TEST(FormulaComponent, SwitchingUnknownNamesOffWithAVariableFallsBackToOne) {
    TFormulaCompilerE e;
    e.SetUnknownNames(true);
    e.SetSource("PESO+1");
    // Unlike a failed SetSource, which keeps the previous formula, this failure leaves the
    // component with the formula "1", because PESO is no longer acceptable.
    EXPECT_THROW(e.SetUnknownNames(false), EFCError);
    EXPECT_EQ(e.Source(), "1");
    EXPECT_EQ(e.Evaluate({}), 1);
}

TEST(FormulaComponent, DeepNestingEvaluatesWithoutGrowingTheStack) {
    // As deep as a formula may nest (a level more is a syntax error, ParserTest).
    const int depth = kMaxNesting;
    std::string text(depth, '(');
    text += "1";
    text += std::string(depth, ')');
    EXPECT_EQ(evaluate(text), 1);
    std::string calls;
    // The "(" of a call counts as a level just like a plain one, so this text also reaches the
    // limit exactly.
    for (int i = 0; i < depth; ++i)
        calls += "ABS(";
    calls += "-2";
    calls += std::string(depth, ')');
    EXPECT_EQ(evaluate(calls), 2);
    std::string negations;
    for (int i = 0; i < depth; ++i)
        negations += "-(";
    negations += "3";
    negations += std::string(depth, ')');
    // The sign survives because kMaxNesting is even: 256 negations cancel in pairs. An odd limit
    // would give -3.
    EXPECT_EQ(evaluate(negations), 3);
}

}  // namespace
}  // namespace sa::formulas
