// Random texts through the parser and the evaluator: every one ends with a result or
// a formula error. Each text is short and the count is fixed, so the time is bounded
// by construction.

#include "formulas/FC.h"

#include <gtest/gtest.h>

#include <random>

namespace sa::formulas {
namespace {

// Compile answers 0 for a well-formed text, and only then is the formula evaluated. The two caught
// types are the only exceptions let through as an ordinary end; one of another type leaves this
// function and fails the test.
void runOne(TFormulaCompilerE& formula, const std::string& text) {
    // These give values to %0 through %3, while the piece %9 reads past them.
    const long double args[] = {1.5L, -2, 0, 1E300L};
    if (formula.Compile(text) != 0)
        return;
    try {
        formula.Evaluate(args);
    } catch (const EFCError&) {
    } catch (const FloatError&) {
    }
}

TEST(FormulaFuzz, RandomBytesEndWithAResultOrAnError) {
    // With a fixed seed the same texts come on each run, so a failure can be repeated.
    std::mt19937 random(20261217);
    TFormulaCompilerE formula;
    for (int i = 0; i < 20000; ++i) {
        // The length runs from 0 to 39, so empty texts are tried too.
        std::string text(random() % 40, '\0');
        for (char& c : text)
            c = static_cast<char>(random() % 256);
        runOne(formula, text);
    }
}

TEST(FormulaFuzz, RandomTokenSoupsEndWithAResultOrAnError) {
    static const char* const pieces[] = {
        "(",     ")",      ",",      "+",       "-",     "*",        "/",        "^",
        "!",     ">",      "<",      ">=",      "<=",    "=",        "<>",       "0",
        "1",     "2.5",    "1E4000", "1E-4000", "3E9",   "%0",       "%1",       "%3",
        "%9",    "%",      "PI",     "CERO",    "X",     "A",        "F(",       "G(",
        "SENO(", "MAX(",   "SUMA(",  "SI(",     "FACT(", "COEFBIN(", "PTENCIA(", "RDONDEA(",
        "TANH(", "ATANH(", "LN(",    " ",       ".",     "E",
    };
    std::mt19937 random(1755);
    TFormulaLib lib;
    // B stands for itself and G calls itself, so some soups run into an endless definition.
    lib.Aliases().SetItems({"A", "%1*2", "B", "B"});
    lib.Functions().SetItems({"F", "%0+%1", "G", "G(%0)"});
    TFormulaCompilerE formula;
    formula.SetLib(&lib);
    formula.SetUnknownNames(true);
    formula.SetOnVariable([](const std::string&) { return 2.0L; });
    formula.SetOnFunction(
        [](const std::string&, std::span<const long double> x) { return x.empty() ? 0.0L : x[0]; });
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // From 1 to 24 pieces.
        const int count = 1 + static_cast<int>(random() % 24);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % std::size(pieces)];
        runOne(formula, text);
    }
}

}  // namespace
}  // namespace sa::formulas
