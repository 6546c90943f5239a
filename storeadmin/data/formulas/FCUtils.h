#pragma once
// FCUtils: the freight-formula language (tokenizer, unary rewrite, postfix order, the
// built-in table and the formula errors). Plain C++.
//
// A formula is scanned into a token sequence (Token), checked as it is scanned (the
// allowed successions of tokens, parenthesis depth, argument counts), rewritten
// (prefix "+" dropped, prefix "-" and "!" turned into calls of INVERSO and NO, the
// literals 0 and 1 into CERO and UNO) and put into postfix order, which FC.h turns
// into an evaluable program.
//
// Texts cross the interface as UTF-8; positions count characters (code points, a
// byte that is no valid UTF-8 counting as one character) of the text after alias
// replacement, 1-based. Every routine here is iterative: neither deep nesting nor
// long texts grow the machine stack.
//
// Errors: EFCError carries a formula error code (a position >= 1, or -1 .. -6) and
// its Spanish text; FloatError the run-time texts of the floating-point failures of
// an evaluation.

#include "error/Error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sa::formulas {

class TFormulaLib;

// Error codes other than a syntax position.
inline constexpr int kErrorInterno = -1;
inline constexpr int kIdentificadorInvalido = -2;
inline constexpr int kIdentificadorReservado = -3;
inline constexpr int kEntradaReferenciada = -4;
inline constexpr int kVariableDesconocida = -5;
inline constexpr int kFuncionDesconocida = -6;

// The text of a formula error code ("Error de sintaxis en la posición %d", ...).
std::string FormulaErrorText(int code);

class EFCError : public sa::UserError {
public:
    explicit EFCError(int code) : sa::UserError(FormulaErrorText(code)), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// A floating-point failure of an evaluation, with the run-time's own text.
class FloatError : public sa::UserError {
public:
    enum class Kind { InvalidOperation, DivisionByZero, Overflow };
    explicit FloatError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Raises EFCError for a non-zero code; does nothing for 0.
void RaiseFormulaError(int code);

struct Token {
    char kind = 0;           // 'c' 'a' 'v' 'f' 'u' '&' 'o' '(' ')' ',' '+' '-' '*' '/' '^' '!'
    std::int32_t value = 0;  // index, count or slot, by kind
    long double number = 0;  // a literal's value; for '&': 1 when patched (variadic)
    bool operator==(const Token&) const = default;
};
using TInternalExprArray = std::vector<Token>;

// How deep parentheses and function calls may nest in a formula: the "(" that would
// open one level more is a syntax error at its position (the compiler and the
// evaluator walk the levels, and a freight formula never needs this many).
inline constexpr int kMaxNesting = 256;

// 'c' value of a literal number; 'c'/'f' values from kUserFunctionBase up are user
// functions.
inline constexpr std::int32_t kLiteral = -1;
inline constexpr std::int32_t kUserFunctionBase = 256;
inline constexpr int kVariadic = 255;

struct Builtin {
    const char* name;
    int arguments;  // 0 .. 3, or kVariadic (1 to 255)
};
inline constexpr int kBuiltinCount = 38;
extern const Builtin kBuiltins[kBuiltinCount];

enum BuiltinIndex : int {
    bInverso,
    bCero,
    bUno,
    bPi,
    bLn2,
    bNo,
    bPtencia,
    bSeno,
    bCos,
    bTan,
    bCotan,
    bAtan,
    bAcos,
    bAseno,
    bAbs,
    bRaiz,
    bExp,
    bLn,
    bLog,
    bTruncar,
    bFracc,
    bQadrado,
    bCubo,
    bRdondea,
    bSi,
    bSigno,
    bFact,
    bCoefbin,
    bCosh,
    bSenoh,
    bTanh,
    bAcosh,
    bAsenoh,
    bAtanh,
    bMin,
    bMax,
    bSuma,
    bProdcto
};

// Index 0-37 of a built-in, or -1; letter case is ignored.
int FindBuiltin(std::string_view name);
// 0 ">", 1 "<", 2 ">=", 3 "<=", 4 "=", 5 "<>", or -1.
int FindComparison(std::string_view text);

// 0 for a well-formed formula, else the 1-based error position (or -1 when no token
// array is given, or for an internal failure such as a cycle of aliases). Fills
// `tokens` in source order; unknown names are accepted (and appended to the list)
// only when a list is given.
int ParseFormula(std::string_view text, TInternalExprArray* tokens,
                 std::vector<std::string>* unknownNames, const TFormulaLib* lib);
// The prefix rewrites, on a well-formed sequence.
void RewriteUnary(TInternalExprArray& tokens);
// Appends the tokens in postfix order to `output`.
void ToPostfix(const TInternalExprArray& tokens, TInternalExprArray& output);
// One more than the highest parameter number of the text after alias replacement
// (only the first 7 digits after each "%" are read); 0 when there is none. Throws
// EFCError(-1) when the aliases cannot be replaced.
int CountParameters(std::string_view text, const TFormulaLib* lib);

// Whether the name is an identifier: an ASCII letter or "_", then ASCII letters,
// digits and "_".
bool IsIdentifier(std::string_view name);

namespace detail {
// UTF-8 to code points (an invalid byte is one character) and back.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
bool isWordChar(char32_t c);  // ASCII letters, digits, "$", "_"
// The character folded for name comparison (ASCII letters only).
inline char32_t fold(char32_t c) {
    return (c >= U'a' && c <= U'z') ? c - 32 : c;
}
bool sameName(std::string_view a, std::string_view b);
}  // namespace detail

}  // namespace sa::formulas
