/*
 * Checks the formula parser and the steps that follow it, without a library of user names.
 * ParseFormula turns a text into infix tokens or answers the position of the error; RewriteUnary
 * then replaces the prefix operators in that array, and ToPostfix writes the tokens in evaluation
 * order. The last two steps count on tokens from a parse that answered 0, so the tests keep that
 * order. The remaining tests cover name lookup, parameter counting, error texts and the rule for
 * identifiers.
 */
#include "formulas/FC.h"
#include "formulas/FCLib.h"
#include "formulas/FCUtils.h"

#include <gtest/gtest.h>

namespace sa::formulas {
namespace {

struct PositionCase {
    const char* text;
    int position;  // 0: well formed
};

// A list for the names makes the parser accept unknown ones as variables or functions; with a null
// list they are errors at their last character.
int parse(const std::string& text, const TFormulaLib* lib = nullptr, bool unknown = false) {
    TInternalExprArray tokens;
    std::vector<std::string> names;
    return ParseFormula(text, &tokens, unknown ? &names : nullptr, lib);
}

TEST(FormulaSyntax, ReportsTheErrorPositionOfEachCase) {
    // Positions count from 1. A text that stops too soon is reported just past its end, as "(2+3"
    // at 5, while a bad name or number is reported at its last character, as "2+PESOX" at 7 and
    // "1E5000" at 6. A wrong number of arguments shows at the comma or parenthesis that reveals
    // it: "SENO(1,2)" at 7, "PTENCIA(2)" at 10. A number too large is an error, but one too small,
    // 1E-5000, is accepted.
    const PositionCase cases[] = {
        {"", 0},
        {"  ", 3},
        {"1)", 2},
        {"(2+3", 5},
        {"2+*3", 3},
        {"SENO (1)", 5},
        {"SENO(1,2)", 7},
        {"MAX()", 5},
        {"MAX(7)", 0},
        {"PI()", 3},
        {"PI*2", 0},
        {"1e", 2},
        {"1.2.3", 5},
        {"2.5E-3", 0},
        {"12.", 0},
        {".5", 1},
        {"pi", 0},
        {"Pi", 0},
        {"PI", 0},
        {"Seno(0)", 0},
        {"AÑO", 1},
        {"%", 2},
        {"%1a", 3},
        {"2+PESOX", 7},
        {"1=<2", 3},
        {"1==2", 3},
        {"1><2", 3},
        {"1<>2", 0},
        {"2*-3", 3},
        {"--1", 2},
        {"!-1", 2},
        {"!1", 0},
        {"1!2", 2},
        {"MAX((1,2))", 0},
        {"SENO((1,2))", 8},
        {"1,2", 2},
        {"PTENCIA(2)", 10},
        {"PTENCIA(2,3)", 0},
        {"SI(1,2)", 7},
        {"1\t+2", 2},
        {"1 #", 3},
        {"1\r\n+ 2", 0},
        {"%2147483647", 0},
        {"%2147483648", 11},
        {"SENO(1))+2", 8},
        {"SENO(1", 7},
        {"1 2", 3},
        {"1E5000", 6},
        {"1E-5000", 0},
        {"1234567890123456789012345678901", 0},
        {"12345678901234567890123456789012", 32},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ", 36},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text), c.position) << '"' << c.text << '"';
}

// Nesting is bounded: one level more than kMaxNesting is a syntax error at the "("
// that opens it, for calls and plain parentheses alike.
TEST(FormulaSyntax, NestingBeyondTheBoundIsAnErrorAtItsParenthesis) {
    // Builds `levels` openings, a 1 and as many closings, so the only possible fault is the depth.
    const auto nested = [](const std::string& open, int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open;
        text += "1";
        text.append(static_cast<std::size_t>(levels), ')');
        return text;
    };
    for (const std::string& open : {std::string("SENO("), std::string("(")}) {
        SCOPED_TRACE(open);
        EXPECT_EQ(parse(nested(open, kMaxNesting)), 0);
        // The last allowed opening is followed by one more, whose "(" ends at the opening's length
        // times kMaxNesting + 1. Deeper texts stop at the same place, so 100000 levels cost no
        // more depth.
        EXPECT_EQ(parse(nested(open, kMaxNesting + 1)),
                  static_cast<int>(open.size() * (kMaxNesting + 1)));
        EXPECT_EQ(parse(nested(open, 100000)), static_cast<int>(open.size() * (kMaxNesting + 1)));
    }
    TFormulaCompilerE formula;
    EXPECT_NE(formula.Compile(nested("SENO(", kMaxNesting + 1)), 0);
    try {
        // Compile returns the code, while SetSource throws it as an exception.
        formula.SetSource(nested("(", 100000));
        ADD_FAILURE() << "compiled";
    } catch (const EFCError& e) {
        // With a one-character opening the position is kMaxNesting + 1, so 257 ties this text to a
        // bound of 256.
        EXPECT_EQ(std::string(e.what()), "Error de sintaxis en la posición 257");
    }
}

TEST(FormulaSyntax, WithoutTokenArrayAnswersMinusOne) {
    // -1 is no position: it tells the caller that there was nowhere to put the tokens.
    EXPECT_EQ(ParseFormula("1", nullptr, nullptr, nullptr), -1);
}

TEST(FormulaSyntax, AllowsOnlyTheListedSuccessions) {
    // One token of each kind placed after each kind; "x" is a variable.
    struct Case {
        const char* text;
        bool ok;
    };
    // A sign or "!" is accepted only at the start, after "(" or after ",", so 1+-1 and 1^-2 need
    // parentheses around the negative number.
    const Case cases[] = {
        // after "(" (and the start)
        {"(!1)", true},
        {"((1))", true},
        {"(+1)", true},
        {"(-1)", true},
        {"(1)", true},
        {"(PI)", true},
        {"(%0)", true},
        {"(SENO(1))", true},
        {"(x)", true},
        {"()", false},
        {"(,1)", false},
        {"(*1)", false},
        {"(/1)", false},
        {"(^1)", false},
        {"(>1)", false},
        // after ","
        {"MAX(1,!1)", true},
        {"MAX(1,(1))", true},
        {"MAX(1,+1)", true},
        {"MAX(1,-1)", true},
        {"MAX(1,x)", true},
        {"MAX(1,)", false},
        {"MAX(1,,1)", false},
        {"MAX(1,*1)", false},
        // after an operator or a comparison
        {"1+(1)", true},
        {"1+2", true},
        {"1+PI", true},
        {"1+%0", true},
        {"1+SENO(1)", true},
        {"1+x", true},
        {"1+!1", false},
        {"1+-1", false},
        {"1++1", false},
        {"1+)", false},
        {"1+,1", false},
        {"1>(1)", true},
        {"1>-1", false},
        {"1>x", true},
        {"1^2", true},
        {"1^-2", false},
        {"!(1)", true},
        {"!!1", false},
        {"!-1", false},
        // after ")", a number, a constant, a parameter, a variable
        {"(1)+1", true},
        {"(1)(1)", false},
        {"(1)1", false},
        {"(1)x", false},
        {"1*2", true},
        {"1/2", true},
        {"1-2", true},
        {"1>2", true},
        {"1(2)", false},
        {"PI*2", true},
        {"PI(2)", false},
        {"%0*2", true},
        {"%0 %1", false},
        {"x*2", true},
        {"x y", false},
        {"x!", false},
        {"(1)!", false},
        // a call and its "("
        {"SENO(1)", true},
        {"SENO 1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text, nullptr, true) == 0, c.ok) << c.text;
}

TEST(FormulaSyntax, NamesAreLookedUpWithoutRegardToCase) {
    EXPECT_EQ(FindBuiltin("pi"), bPi);
    EXPECT_EQ(FindBuiltin("Prodcto"), bProdcto);
    EXPECT_EQ(FindBuiltin("PIX"), -1);
    // The number is the index in the table of comparisons, the same one that an 'o' token carries.
    EXPECT_EQ(FindComparison("<>"), 5);
    EXPECT_EQ(FindComparison("=<"), -1);
}

TEST(FormulaSyntax, UnknownNamesAreListedWithEveryOccurrence) {
    TInternalExprArray tokens;
    std::vector<std::string> names;
    // PESO is listed twice, so each 'v' token points to its own entry, 0 and 1, and F takes entry
    // 2.
    ASSERT_EQ(ParseFormula("PESO*PESO+F(1,2,3)", &tokens, &names, nullptr), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"PESO", "PESO", "F"}));
    // The parser wraps the whole formula in parentheses of its own. After a function token comes
    // '&' with the number of arguments and a mark, 1 when that number was counted from the text,
    // then the arguments in parentheses.
    const TInternalExprArray expected = {
        {'(', 0, 0},        {'v', 0, 0}, {'*', 0, 0},        {'v', 1, 0},        {'+', 0, 0},
        {'u', 2, 0},        {'&', 3, 1}, {'(', 0, 0},        {'c', kLiteral, 1}, {',', 0, 0},
        {'c', kLiteral, 2}, {',', 0, 0}, {'c', kLiteral, 3}, {')', 0, 0},        {')', 0, 0}};
    EXPECT_EQ(tokens, expected);
}

TEST(FormulaSyntax, VariadicCountIsPatchedAndFixedCountKept) {
    TInternalExprArray tokens;
    ASSERT_EQ(ParseFormula("MAX(1,2,3)+PTENCIA(2,3)", &tokens, nullptr, nullptr), 0);
    // The '&' is written before the arguments are read, so for MAX its count is filled in
    // afterwards: 3, with mark 1. PTENCIA has a fixed count of 2 and mark 0.
    EXPECT_EQ(tokens[2], (Token{'&', 3, 1}));
    EXPECT_EQ(tokens[12], (Token{'&', 2, 0}));
}

TEST(FormulaSyntax, VariadicAcceptsUpTo255Arguments) {
    // The loop adds 254 more arguments to the first one, which makes 255. The comma that opens the
    // 256th is the error, one place after this text.
    std::string text = "SUMA(1";
    for (int i = 1; i < 255; ++i)
        text += ",1";
    EXPECT_EQ(parse(text + ")"), 0);
    EXPECT_EQ(parse(text + ",1)"), static_cast<int>(text.size()) + 1);
}

TEST(FormulaRewrite, PrefixOperatorsBecomeCallsAndLiteralsZeroAndOneConstants) {
    TInternalExprArray tokens;
    // Without a list of names the x is unknown, so this parse must fail before the real one below.
    ASSERT_EQ(ParseFormula("-x^2+(+1)*(!0)-(-2)", &tokens, nullptr, nullptr) != 0, true);
    std::vector<std::string> names;
    ASSERT_EQ(ParseFormula("-x^2+(+1)*(!0)-(-2)", &tokens, &names, nullptr), 0);
    RewriteUnary(tokens);
    // The minus takes only x, not x^2, so INVERSO(x) closes before the '^'. A prefix "+"
    // disappears, "!0" becomes a call of NO, and "-2" is folded into the literal -2. Literals 0
    // and 1 become the constants CERO and UNO, while 2 stays a literal.
    const TInternalExprArray expected = {
        {'(', 0, 0},    {'f', bInverso, 0}, {'&', 1, 0},         {'(', 0, 0}, {'v', 0, 0},
        {')', 0, 0},    {'^', 0, 0},        {'c', kLiteral, 2},  {'+', 0, 0}, {'(', 0, 0},
        {'c', bUno, 0}, {')', 0, 0},        {'*', 0, 0},         {'(', 0, 0}, {'f', bNo, 0},
        {'&', 1, 0},    {'(', 0, 0},        {'c', bCero, 0},     {')', 0, 0}, {')', 0, 0},
        {'-', 0, 0},    {'(', 0, 0},        {'c', kLiteral, -2}, {')', 0, 0}, {')', 0, 0}};
    EXPECT_EQ(tokens, expected);
}

TEST(FormulaRewrite, UnaryMinusWrapsAWholeCallOrGroup) {
    TInternalExprArray tokens;
    ASSERT_EQ(ParseFormula("-SENO(2)+1", &tokens, nullptr, nullptr), 0);
    RewriteUnary(tokens);
    TInternalExprArray postfix;
    ToPostfix(tokens, postfix);
    // INVERSO SENO 2 &1 &1 1 +
    ASSERT_EQ(postfix.size(), 7u);
    EXPECT_EQ(postfix[0], (Token{'f', bInverso, 0}));
    EXPECT_EQ(postfix[1], (Token{'f', bSeno, 0}));
    EXPECT_EQ(postfix[2], (Token{'c', kLiteral, 2}));
    EXPECT_EQ(postfix[3].kind, '&');
    EXPECT_EQ(postfix[4].kind, '&');
    EXPECT_EQ(postfix[5], (Token{'c', bUno, 0}));
    EXPECT_EQ(postfix[6].kind, '+');
}

// Takes a formula through parse, rewrite and postfix and prints the tokens apart by spaces, so a
// case can be read as text. Variables print their name, calls "&" and the argument count,
// comparisons "o" and their index.
std::string postfixText(const std::string& formula) {
    TInternalExprArray tokens;
    std::vector<std::string> names;
    EXPECT_EQ(ParseFormula(formula, &tokens, &names, nullptr), 0) << formula;
    RewriteUnary(tokens);
    TInternalExprArray postfix;
    ToPostfix(tokens, postfix);
    std::string out;
    for (const Token& t : postfix) {
        if (!out.empty())
            out += ' ';
        if (t.kind == 'v')
            out += names[t.value];
        else if (t.kind == 'c' && t.value == kLiteral)
            out += std::to_string(static_cast<int>(t.number));
        else if (t.kind == 'c' || t.kind == 'f')
            out += kBuiltins[t.value].name;
        else if (t.kind == '&')
            out += "&" + std::to_string(t.value);
        else if (t.kind == 'o')
            out += "o" + std::to_string(t.value);
        else
            out += t.kind;
    }
    return out;
}

TEST(FormulaPostfix, OrdersByPriorityLeftToRight) {
    // Operators of equal priority group from the left, powers included: 2^3^2 is (2^3)^2, 64, and
    // not 2^9, 512. Comparisons chain the same way, and bind less than "+" and "*".
    const std::pair<const char*, const char*> cases[] = {
        {"a+b*c", "a b c * +"},         {"2^3^2", "2 3 ^ 2 ^"},
        {"a<b<c", "a b o1 c o1"},       {"a+1>b*2", "a UNO + b 2 * o0"},
        {"SENO(a)+b", "SENO a &1 b +"}, {"MAX(a,b*c,d)", "MAX a b c * d &3"},
        {"a-b-c", "a b - c -"},         {"2^SENO(a)", "2 SENO a &1 ^"},
    };
    for (const auto& [formula, expected] : cases)
        EXPECT_EQ(postfixText(formula), expected) << formula;
}

TEST(FormulaParameters, CountIsOneMoreThanTheHighestReadFromSevenDigits) {
    EXPECT_EQ(CountParameters("", nullptr), 0);
    EXPECT_EQ(CountParameters("PI", nullptr), 0);
    // Unused numbers count too: %2 never appears, but %3 makes four parameters, %0 to %3.
    EXPECT_EQ(CountParameters("%0+%3*%1", nullptr), 4);
    // Only 1234567 is read from the eight digits, and one more is 1234568.
    EXPECT_EQ(CountParameters("%12345678", nullptr), 1234568);
}

TEST(FormulaErrors, CodesHaveTheirTexts) {
    // A positive code is a position and goes into the text. Negative codes have fixed texts, and
    // an unlisted one such as -9 gets that of the internal error.
    const std::pair<int, const char*> cases[] = {
        {7, "Error de sintaxis en la posición 7"},
        {-2, "Identificador inválido"},
        {-3, "Identificador reservado"},
        {-4, "Esta entrada es referenciada por otras"},
        {-5, "Nombre de variable desconocido"},
        {-6, "Nombre de función desconocido"},
        {-1, "Error interno"},
        {-9, "Error interno"},
    };
    for (const auto& [code, text] : cases) {
        try {
            RaiseFormulaError(code);
            ADD_FAILURE() << code;
        } catch (const EFCError& e) {
            EXPECT_STREQ(e.what(), text);
            EXPECT_EQ(e.code(), code);
        }
    }
    // 0 means no error, so callers can pass on a parse result without testing it first.
    EXPECT_NO_THROW(RaiseFormulaError(0));
}

TEST(FormulaText, IdentifiersAreAsciiLettersDigitsAndUnderscore) {
    EXPECT_TRUE(IsIdentifier("PESO_2"));
    EXPECT_TRUE(IsIdentifier("_x"));
    EXPECT_FALSE(IsIdentifier("2X"));
    // The bytes of "Ñ" are outside ASCII, so the name is refused whatever the locale.
    EXPECT_FALSE(IsIdentifier("AÑO"));
    EXPECT_FALSE(IsIdentifier("$X"));
    EXPECT_FALSE(IsIdentifier(""));
}

}  // namespace
}  // namespace sa::formulas
