/*
 * Turns formula text into tokens and puts them in postfix order, with the name lookups and error
 * texts this needs. ParseFormula decodes the UTF-8 text to code points, has the library replace
 * aliases, wraps the result in parentheses and scans it into infix tokens. RewriteUnary then turns
 * prefix signs into calls and ToPostfix reorders the tokens, so the steps must run in that order.
 * Syntax errors come back as 1-based positions counted in code points of the alias-expanded text,
 * other failures as named codes. A user function's arity is derived from its definition through
 * CountParameters.
 */
#include "formulas/FCUtils.h"

#include "formulas/FCLib.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace sa::formulas {

// The row number is the value a token carries and the index ApplyBuiltin switches on, while
// RewriteUnary writes bInverso, bNo, bCero and bUno into the same field; rows and enumerators must
// therefore keep the same order. A row with 0 arguments is scanned as a constant and takes no
// parentheses: "PI" is accepted, "PI()" is not.
const Builtin kBuiltins[kBuiltinCount] = {
    {"INVERSO", 1},      {"CERO", 0},
    {"UNO", 0},          {"PI", 0},
    {"LN2", 0},          {"NO", 1},
    {"PTENCIA", 2},      {"SENO", 1},
    {"COS", 1},          {"TAN", 1},
    {"COTAN", 1},        {"ATAN", 1},
    {"ACOS", 1},         {"ASENO", 1},
    {"ABS", 1},          {"RAIZ", 1},
    {"EXP", 1},          {"LN", 1},
    {"LOG", 1},          {"TRUNCAR", 1},
    {"FRACC", 1},        {"QADRADO", 1},
    {"CUBO", 1},         {"RDONDEA", 1},
    {"SI", 3},           {"SIGNO", 1},
    {"FACT", 1},         {"COEFBIN", 2},
    {"COSH", 1},         {"SENOH", 1},
    {"TANH", 1},         {"ACOSH", 1},
    {"ASENOH", 1},       {"ATANH", 1},
    {"MIN", kVariadic},  {"MAX", kVariadic},
    {"SUMA", kVariadic}, {"PRODCTO", kVariadic},
};

// Positive codes are handled before the switch because they are positions, not names: 7 gives the
// syntax text ending in "7". The internal error and codes without a case of their own share the
// last text.
std::string FormulaErrorText(int code) {
    if (code >= 1)
        return "Error de sintaxis en la posición " + std::to_string(code);
    switch (code) {
        case kIdentificadorInvalido:
            return "Identificador inválido";
        case kIdentificadorReservado:
            return "Identificador reservado";
        case kEntradaReferenciada:
            return "Esta entrada es referenciada por otras";
        case kVariableDesconocida:
            return "Nombre de variable desconocido";
        case kFuncionDesconocida:
            return "Nombre de función desconocido";
        default:
            return "Error interno";
    }
}

namespace {
const char* floatText(FloatError::Kind kind) {
    switch (kind) {
        case FloatError::Kind::InvalidOperation:
            return "Invalid floating point operation";
        case FloatError::Kind::DivisionByZero:
            return "Floating point division by zero";
        // Leaves the switch for the final return, so that the function yields a text for every
        // value of kind.
        case FloatError::Kind::Overflow:
            break;
    }
    return "Floating point overflow";
}
}  // namespace

FloatError::FloatError(Kind kind) : sa::UserError(floatText(kind)), m_kind(kind) {}

void RaiseFormulaError(int code) {
    if (code != 0)
        throw EFCError(code);
}

namespace detail {

// Malformed input does not fail: a byte that starts no valid sequence becomes a character of its
// own and decoding resumes at the next byte. Positions reported by scan therefore count
// characters, not bytes; a two-byte letter advances them by one.
std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence. For C3 B3, extra is 1 and c starts as 3; the loop below makes it (3 <<
        // 6) | 0x33 = 0xF3.
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        // A sequence cut off by the end of the text is refused here, before the loop reads text[i
        // + k].
        bool ok = extra >= 0 && i + extra < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are no valid UTF-8.
        if (ok && ((extra == 1 && c < 0x80) || (extra == 2 && c < 0x800) ||
                   (extra == 3 && c < 0x10000) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        // Bytes below 0x80 always decode, so b is at least 0x80 here and the stored value lies in
        // 0xDC80 to 0xDCFF. Valid sequences cannot produce that range, since surrogates were
        // refused above.
        if (!ok) {
            // A stray byte is one character, kept so that it encodes back to itself.
            out.push_back(0xDC00 + b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

// Inverse of decode, stray bytes included, so text that passes through both comes back byte for
// byte.
std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Must be tested before the three-byte branch, which would otherwise write a stray byte as
        // three bytes. A lone E9 is held as 0xDCE9 and leaves as E9 again.
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(c - 0xDC00));
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Decides where a word ends, both for scan and for alias replacement, so a change here affects
// both. Only ASCII counts: an accented letter ends the word.
bool isWordChar(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
           c == U'$' || c == U'_';
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts go through unsigned char so that bytes from 0x80 up are not sign-extended where
    // char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace detail

using detail::fold;

// Scan asks here before it looks at the library, so a built-in wins over a user function of the
// same name that came in through a stored list.
int FindBuiltin(std::string_view name) {
    for (int i = 0; i < kBuiltinCount; ++i)
        if (detail::sameName(name, kBuiltins[i].name))
            return i;
    return -1;
}

// The index is the comparison number that ApplyBinary switches on (0 is ">", 5 is "<>"), so the
// order of the texts is fixed. The match is exact: "=>" gives -1.
int FindComparison(std::string_view text) {
    static const char* const kComparisons[] = {">", "<", ">=", "<=", "=", "<>"};
    for (int i = 0; i < 6; ++i)
        if (text == kComparisons[i])
            return i;
    return -1;
}

// Stricter than the names scan reads: "$" is refused here but accepted there, as the first
// character too.
bool IsIdentifier(std::string_view name) {
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && (i == 0 || c < '0' || c > '9'))
            return false;
    }
    return true;
}

namespace {

// Scan looks up and registers names by their first 31 characters, so two unknown names that differ
// only after that are registered with the same text. The whole word is still consumed.
constexpr std::size_t kMaxNameLength = 31;
constexpr std::size_t kMaxNumberLength = 31;

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool isNameStart(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'$' || c == U'_';
}

// A decimal literal with "." as its point: digits, optionally "." and digits, optionally
// an exponent with at least one digit. Converted without regard to the process locale.
bool convertNumber(const std::string& run, long double& value) {
    // The shape is checked by hand first because strtold_l would accept more, such as a leading
    // sign or hexadecimal digits. "5." passes, since no digit is required after the point; "1.2.3"
    // stops at the second point and fails below.
    std::size_t i = 0;
    while (i < run.size() && run[i] >= '0' && run[i] <= '9')
        ++i;
    if (i < run.size() && run[i] == '.') {
        ++i;
        while (i < run.size() && run[i] >= '0' && run[i] <= '9')
            ++i;
    }
    if (i < run.size() && (run[i] == 'E' || run[i] == 'e')) {
        ++i;
        if (i < run.size() && (run[i] == '+' || run[i] == '-'))
            ++i;
        // Remembers where the exponent's digits should start, so that "2E" and "2E+" are refused.
        const std::size_t digits = i;
        while (i < run.size() && run[i] >= '0' && run[i] <= '9')
            ++i;
        if (i == digits)
            return false;
    }
    if (i != run.size())
        return false;
    // Created on the first call and kept for the life of the process. With it "." remains the
    // decimal point even when the process locale uses a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    value = strtold_l(run.c_str(), &end, cLocale);
    // Beyond the extended range the literal is no number; below it, it is the value
    // rounded (zero or a denormal), as every other underflow.
    return end == run.c_str() + run.size() && std::isfinite(value);
}

// What may follow what.
enum class Cat { Open, Op, End, Call, Count };

// "+" and "-" are let through after an opening as prefix signs and after a complete operand as
// binary operators, but not after another operator: "2*-3" fails at position 3, while "2*(-3)"
// passes.
bool allowed(Cat prev, const Token& t) {
    switch (t.kind) {
        case '(':
            return prev == Cat::Open || prev == Cat::Op || prev == Cat::Count;
        case ')':
        case ',':
        case '*':
        case '/':
        case '^':
        case 'o':
            return prev == Cat::End;
        case '+':
        case '-':
            return prev == Cat::Open || prev == Cat::End;
        case '!':
            return prev == Cat::Open;
        case 'c':
        case 'a':
        case 'v':
        case 'f':
        case 'u':
            return prev == Cat::Open || prev == Cat::Op;
        case '&':
            return prev == Cat::Call;
        default:
            return false;
    }
}

// A comma counts as an opening, which is what lets each argument start with its own prefix sign,
// as in "MIN(-1,-2)".
Cat categoryOf(const Token& t) {
    switch (t.kind) {
        case '(':
        case ',':
            return Cat::Open;
        case ')':
        case 'c':
        case 'a':
        case 'v':
            return Cat::End;
        case 'f':
        case 'u':
            return Cat::Call;
        case '&':
            return Cat::Count;
        default:
            return Cat::Op;
    }
}

// The argument list of a call (or the whole formula) being scanned.
struct Frame {
    int expected;            // arity, kVariadic, or kAnyCount
    int count = 1;           // one plus the commas met
    int openDepth;           // the depth before its "("
    std::size_t countToken;  // index of the count token to patch, or npos
};
// Marks a call of an unknown name, whose argument count is recorded but not checked. It differs
// from -1, which scan uses for a name without a known arity.
constexpr int kAnyCount = -2;
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Counts of the user functions' parameters, computed once per parse.
class Arities {
public:
    explicit Arities(const TFormulaLib* lib) : m_lib(lib) {}
    // The function's arity, or -1 when its definition's aliases cannot be replaced.
    int of(int index) {
        // -2 marks an entry not computed yet, and -1 one whose computation failed, so a failure is
        // remembered as well.
        if (m_cache.size() <= static_cast<std::size_t>(index))
            m_cache.resize(index + 1, -2);
        if (m_cache[index] == -2) {
            // The exception is turned into -1 here so that scan can report the failure as a return
            // code like its other errors.
            try {
                m_cache[index] = CountParameters(m_lib->Functions().Definition(index), m_lib);
            } catch (const EFCError&) {
                m_cache[index] = -1;
            }
        }
        return m_cache[index];
    }

private:
    const TFormulaLib* m_lib;
    std::vector<int> m_cache;
};

// Returns 0, the position of the error, or kErrorInterno. Tokens and unknown names are appended as
// they are met, so after a failure both may hold a partial result. Null unknown means that names
// which cannot be resolved are errors.
int scan(const std::u32string& s, TInternalExprArray& tokens, std::vector<std::string>* unknown,
         const TFormulaLib* lib) {
    // s is the text enclosed in "(" and ")": index i is the 1-based position of the
    // text's character.
    Arities arities(lib);
    std::vector<Frame> frames;
    // The whole formula is treated as a call list of exactly one argument, so a comma outside a
    // call fails by the same count check as one too many in a call.
    frames.push_back({1, 1, 0, npos});
    tokens.push_back({'(', 0, 0});
    int depth = 1;
    Cat prev = Cat::Open;
    const std::size_t n = s.size();
    std::size_t i = 1;
    while (i < n) {
        const char32_t c = s[i];
        if (c == U' ' || c == U'\r' || c == U'\n') {
            ++i;
            continue;
        }
        Token t;
        std::size_t last = i;  // the token's last character
        bool callFollows = false;
        if (c == U'%') {
            std::size_t j = i + 1;
            std::int64_t value = 0;
            // The limit is tested after each digit, so the 64-bit value cannot overflow; the error
            // position is the digit that crosses it. A "%" without digits is reported at the
            // character after it.
            while (j < n && isDigit(s[j])) {
                value = value * 10 + (s[j] - U'0');
                if (value > INT32_MAX)
                    return static_cast<int>(j);
                ++j;
            }
            if (j == i + 1)
                return static_cast<int>(j);
            t = {'a', static_cast<std::int32_t>(value), 0};
            last = j - 1;
        } else if (isDigit(c)) {
            std::size_t j = i;
            // A sign belongs to the literal only directly after "E": "2E+3" is one literal, while
            // "2+3" ends at the "+". The run is taken greedily and convertNumber judges its shape.
            while (j < n) {
                const char32_t d = s[j];
                if (isDigit(d) || d == U'.' || d == U'E' || d == U'e') {
                    ++j;
                } else if ((d == U'+' || d == U'-') && (s[j - 1] == U'E' || s[j - 1] == U'e')) {
                    ++j;
                } else {
                    break;
                }
            }
            last = j - 1;
            // A literal longer than the converted width would silently lose its tail.
            if (j - i > kMaxNumberLength)
                return static_cast<int>(last);
            long double value = 0;
            if (!convertNumber(detail::encode(s.substr(i, j - i)), value))
                return static_cast<int>(last);
            t = {'c', kLiteral, value};
        } else if (isNameStart(c)) {
            std::size_t j = i;
            while (j < n && detail::isWordChar(s[j]))
                ++j;
            last = j - 1;
            // Only the lookup text is shortened; j still marks the end of the full word, so the
            // scan resumes behind it.
            const std::string name = detail::encode(s.substr(i, std::min(j - i, kMaxNameLength)));
            int arity = -1;
            std::int32_t value = 0;
            const int builtin = FindBuiltin(name);
            if (builtin >= 0) {
                arity = kBuiltins[builtin].arguments;
                value = builtin;
            } else if (lib != nullptr && lib->IndexOfFunction(name) >= 0) {
                const int f = lib->IndexOfFunction(name);
                arity = arities.of(f);
                if (arity < 0)
                    return kErrorInterno;
                value = kUserFunctionBase + f;
            }
            // A user function without parameters is a constant like "PI" and is written without
            // parentheses. Arity -1 means that neither the built-ins nor the library know the
            // name.
            if (arity == 0) {
                t = {'c', value, 0};
            } else if (arity > 0) {
                t = {'f', value, 0};
                callFollows = true;
            } else if (unknown == nullptr) {
                return static_cast<int>(last);
            } else {
                // Each occurrence adds an entry, repeats included: "X+X" registers two names, and
                // the two tokens carry indexes 0 and 1 when the list starts empty.
                unknown->push_back(name);
                const auto index = static_cast<std::int32_t>(unknown->size() - 1);
                // An unknown name is a function only when "(" follows directly; with a space in
                // between it is a variable, and the "(" after it is then refused.
                if (j < n && s[j] == U'(') {
                    t = {'u', index, 0};
                    arity = kAnyCount;
                    callFollows = true;
                } else {
                    t = {'v', index, 0};
                }
            }
            if (callFollows) {
                if (!allowed(prev, t))
                    return static_cast<int>(last);
                tokens.push_back(t);
                // A function name must be followed directly by its "(".
                if (j >= n || s[j] != U'(')
                    return static_cast<int>(j);
                if (depth > kMaxNesting)
                    return static_cast<int>(j);
                // A fixed arity is written at once. For a variable count the token holds 0 and is
                // marked by number 1; the closing ")" fills in the real count, so "SUMA(1,2,3)"
                // ends with 3. The token must be pushed before the frame, which records its index.
                tokens.push_back({'&', arity == kVariadic || arity == kAnyCount ? 0 : arity,
                                  arity == kVariadic || arity == kAnyCount ? 1.0L : 0.0L});
                // The list is opened by the "(" that follows.
                frames.push_back({arity, 1, depth, tokens.size() - 1});
                tokens.push_back({'(', 0, 0});
                ++depth;
                prev = Cat::Open;
                i = j + 1;
                continue;
            }
        } else if (c == U'<' || c == U'=' || c == U'>') {
            std::size_t j = i;
            std::string run;
            // The longest run is taken as one operator, so "<=" is not read as "<" followed by
            // "=", and a run such as "==" fails as a whole.
            while (j < n && (s[j] == U'<' || s[j] == U'=' || s[j] == U'>'))
                run.push_back(static_cast<char>(s[j++]));
            last = j - 1;
            const int op = FindComparison(run);
            if (op < 0)
                return static_cast<int>(last);
            t = {'o', op, 0};
        } else if (c == U'(' || c == U')' || c == U',' || c == U'+' || c == U'-' || c == U'*' ||
                   c == U'/' || c == U'^' || c == U'!') {
            t = {static_cast<char>(c), 0, 0};
        } else {
            // Any other character, control characters included, is a token that
            // nothing may follow.
            return static_cast<int>(i);
        }

        // The order of tokens is checked before depth and frames change. It also refuses empty
        // groups and argument lists, because ")" needs a complete operand before it.
        if (!allowed(prev, t))
            return static_cast<int>(last);
        if (t.kind == '(') {
            if (depth > kMaxNesting)
                return static_cast<int>(i);
            ++depth;
        } else if (t.kind == ')') {
            --depth;
            Frame& f = frames.back();
            // A ")" ends an argument list only when the depth falls back to where the list was
            // opened; that of a plain group, which has no frame, passes by. In "SENO((1))" the
            // frame has openDepth 1, the inner ")" brings the depth to 2 and the outer one to 1.
            if (f.openDepth == depth) {
                if (f.expected == kVariadic) {
                    if (f.count < 1 || f.count > kVariadic)
                        return static_cast<int>(i);
                } else if (f.expected != kAnyCount && f.count != f.expected) {
                    return static_cast<int>(i);
                }
                if (f.countToken != npos && (f.expected == kVariadic || f.expected == kAnyCount))
                    tokens[f.countToken].value = f.count;
                frames.pop_back();
                // Only the ")" added by ParseFormula may close the first frame. "1)+(2" is
                // balanced once wrapped, yet fails at position 2, because its own ")" closes the
                // frame too early.
                if (frames.empty()) {
                    tokens.push_back(t);
                    // The whole formula's list closed: anything after it is a stray ")".
                    return i == n - 1 ? 0 : static_cast<int>(i);
                }
            }
        } else if (t.kind == ',') {
            // Too many arguments are reported at the comma that exceeds the arity, too few at the
            // closing ")": "SENO(1,2)" fails at 7, "COEFBIN(5)" at 10.
            Frame& f = frames.back();
            ++f.count;
            if ((f.expected == kVariadic && f.count > kVariadic) ||
                (f.expected >= 0 && f.expected != kVariadic && f.count > f.expected))
                return static_cast<int>(i);
        }
        tokens.push_back(t);
        prev = categoryOf(t);
        i = last + 1;
    }
    // The text ended with a group still open.
    return static_cast<int>(n - 1);
}

}  // namespace

// The token list is emptied first, but the unknown names are appended to whatever the caller's
// list holds, and token indexes count from its start.
int ParseFormula(std::string_view text, TInternalExprArray* tokens,
                 std::vector<std::string>* unknownNames, const TFormulaLib* lib) {
    if (tokens == nullptr)
        return -1;
    tokens->clear();
    // Empty text is the constant 0, without the enclosing parentheses other formulas get. Text
    // made of blanks is not empty: it fails at the added ")".
    if (text.empty()) {
        tokens->push_back({'c', kLiteral, 0});
        return 0;
    }
    // The added "(" shifts each character by one, which makes indexes equal to 1-based positions,
    // and the added ")" guarantees that each token is followed by a character.
    std::u32string s = U"(";
    if (lib != nullptr) {
        std::u32string expanded;
        if (!lib->expand(detail::decode(text), expanded))
            return kErrorInterno;
        s += expanded;
    } else {
        s += detail::decode(text);
    }
    s += U')';
    return scan(s, *tokens, unknownNames, lib);
}

// Replaces prefix signs in place, because ToPostfix knows "+" and "-" as binary operators only. A
// prefix binds to the single operand after it, tighter than "^": "-%0^2" becomes INVERSO(%0)^2.
void RewriteUnary(TInternalExprArray& tokens) {
    TInternalExprArray out;
    out.reserve(tokens.size() * 2);
    // Depths at which a wrapper's ")" is still owed: a wrapper opened at depth d
    // closes when its operand is complete at depth d + 1.
    std::vector<int> pending;
    int depth = 0;
    bool negateNext = false;
    // Looks at the output, not the input, so a wrapper's own "(" counts as a place for a prefix
    // too.
    auto prefixPlace = [&] {
        return out.empty() || out.back().kind == '(' || out.back().kind == ',';
    };
    // Called after each complete operand. In "-SENO(%0)" the wrapper waits at depth 2; "%0"
    // completes at depth 3 and closes nothing, then the ")" of SENO returns to depth 2 and the
    // wrapper's ")" follows.
    auto operandDone = [&] {
        while (!pending.empty() && pending.back() == depth) {
            out.push_back({')', 0, 0});
            --depth;
            pending.pop_back();
        }
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token t = tokens[i];
        if ((t.kind == '+' || t.kind == '-' || t.kind == '!') && prefixPlace()) {
            if (t.kind == '+')
                continue;
            // A negated literal becomes one negative number instead of a call of INVERSO. The flag
            // is set only when the literal is the next token, so it cannot reach a later one.
            if (t.kind == '-' && i + 1 < tokens.size() && tokens[i + 1].kind == 'c' &&
                tokens[i + 1].value == kLiteral) {
                negateNext = true;
                continue;
            }
            out.push_back({'f', t.kind == '-' ? bInverso : bNo, 0});
            out.push_back({'&', 1, 0});
            out.push_back({'(', 0, 0});
            ++depth;
            pending.push_back(depth);
            continue;
        }
        if (t.kind == 'c' && t.value == kLiteral) {
            if (negateNext)
                t.number = -t.number;
            negateNext = false;
            // Tested after the negation: "-0" still compares equal to 0 and becomes CERO, while
            // "-1" stays a literal.
            if (t.number == 0)
                t = {'c', bCero, 0};
            else if (t.number == 1)
                t = {'c', bUno, 0};
        }
        out.push_back(t);
        if (t.kind == '(') {
            ++depth;
        } else if (t.kind == ')') {
            --depth;
            operandDone();
        } else if (t.kind == 'c' || t.kind == 'a' || t.kind == 'v') {
            operandDone();
        }
    }
    tokens = std::move(out);
}

namespace {
// Higher binds tighter. "&", the call itself, stands above all operators, so a call is complete
// before its result is used; "(" stands below them and stops the popping in ToPostfix at the start
// of the group.
int priority(char kind) {
    switch (kind) {
        case '&':
            return 8;
        case '^':
            return 7;
        case '*':
        case '/':
            return 6;
        case '+':
        case '-':
            return 5;
        case 'o':
            return 4;
        case ',':
            return 3;
        case ')':
            return 2;
        case '(':
            return 1;
        default:
            return 0;
    }
}
}  // namespace

// Operator-stack conversion that appends to output without clearing it. A function name goes out
// before its arguments and its "&" after them: "SENO(%0)+2" gives SENO, %0, &, 2, +.
void ToPostfix(const TInternalExprArray& tokens, TInternalExprArray& output) {
    std::vector<Token> stack;
    for (const Token& t : tokens) {
        switch (t.kind) {
            case 'c':
            case 'a':
            case 'v':
            case 'f':
            case 'u':
            case 's':
                output.push_back(t);
                break;
            case '(':
                stack.push_back(t);
                break;
            case ')':
                while (!stack.empty() && stack.back().kind != '(') {
                    output.push_back(stack.back());
                    stack.pop_back();
                }
                if (!stack.empty())
                    stack.pop_back();
                break;
            case ',':
                // Finishes the argument before the comma. The "(" stays for the next argument, and
                // the comma itself is not output.
                while (!stack.empty() && stack.back().kind != '(') {
                    output.push_back(stack.back());
                    stack.pop_back();
                }
                break;
            default:
                // Popping on equal priority makes all operators group from the left, "^" included:
                // "2^3^2" is (2^3)^2 = 64.
                while (!stack.empty() && priority(stack.back().kind) >= priority(t.kind)) {
                    output.push_back(stack.back());
                    stack.pop_back();
                }
                stack.push_back(t);
                break;
        }
    }
    // Drains operators left by a list without enclosing parentheses; an unclosed "(" is dropped.
    while (!stack.empty()) {
        if (stack.back().kind != '(')
            output.push_back(stack.back());
        stack.pop_back();
    }
}

// Gives the highest parameter number plus one, not the number of different ones: "%0+%3" needs 4
// arguments. Aliases are replaced first because their definitions may contain parameters too.
int CountParameters(std::string_view text, const TFormulaLib* lib) {
    std::u32string s = detail::decode(text);
    if (lib != nullptr) {
        std::u32string expanded;
        if (!lib->expand(s, expanded))
            throw EFCError(kErrorInterno);
        s = std::move(expanded);
    }
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != U'%')
            continue;
        int value = 0;
        std::size_t j = i + 1;
        // At most seven digits are read, which keeps value at or below 9999999 and within int. A
        // "%" without digits leaves j at i + 1 and is not counted.
        for (; j < s.size() && j < i + 8 && isDigit(s[j]); ++j)
            value = value * 10 + static_cast<int>(s[j] - U'0');
        if (j > i + 1 && value + 1 > count)
            count = value + 1;
    }
    return count;
}

}  // namespace sa::formulas
