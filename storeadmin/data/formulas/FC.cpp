/*
 * Compiles formula text into a flat list of instructions and runs that list on numbered slots.
 * Compile parses the text, passes the tokens through RewriteUnary and ToPostfix and hands them to
 * the Compiler, which imitates the evaluation stack: position p of the stack owns slot base + p. A
 * user function leaves no call behind, because its body is compiled in place with the caller's
 * operands standing for its parameters. run executes the instructions in order and returns slot 0.
 * The program and m_names must change together, as instructions refer to names by index.
 */
#include "formulas/FC.h"

#include <optional>

namespace sa::formulas {

namespace {

using Operand = FormulaProgram::Operand;
using OK = Operand::Kind;

// Reduces postfix sequences into a program, compiling user functions in place.
class Compiler {
public:
    Compiler(const TFormulaLib* lib, FormulaProgram& program) : m_lib(lib), m_program(program) {}

    // Compiles a postfix sequence whose parameters mean `map` (none: the argument
    // array), its slots from `base` on, its result into slot `base`.
    int compile(const TInternalExprArray& postfix, const std::vector<Operand>* map, int base) {
        // One position of the imitated stack. A plain Value costs no instruction until something
        // consumes it; a Call only holds its place, and thereby the slot of its result, until the
        // '&' that closes it.
        struct Item {
            enum class Kind { Value, Call, Deferred } kind = Kind::Value;
            Operand operand;  // Value: plain, or Slot when computed
            Token token;      // Call: its token; Deferred: the constant function
        };
        std::vector<Item> stack;
        auto slotOf = [&](std::size_t position) { return base + static_cast<int>(position); };
        auto reserve = [&](std::size_t position) {
            // Asked before each token for the position a push would take, so slotCount covers
            // every slot that run will write. Bodies compiled in place raise the same count from
            // their own base.
            m_program.slotCount = std::max(m_program.slotCount, slotOf(position) + 1);
        };

        // Turns deferred constant functions among items [from, end) into slots, from the
        // last to the first, as plain operands are loaded.
        auto settle = [&](std::size_t from) -> int {
            for (std::size_t p = stack.size(); p-- > from;) {
                if (stack[p].kind != Item::Kind::Deferred)
                    continue;
                // The scratch slots start above the whole stack and not at p + 1, because items
                // above p may already hold results in their slots. The empty argument list makes
                // any parameter in the body an error.
                const int code = inlineFunction(stack[p].token.value - kUserFunctionBase, {},
                                                slotOf(p), slotOf(stack.size()));
                if (code != 0)
                    return code;
                stack[p].kind = Item::Kind::Value;
                stack[p].operand = {OK::Slot, slotOf(p), 0};
            }
            return 0;
        };
        auto emit = [&](std::int32_t op, std::int32_t extra, std::size_t from, int dest) -> int {
            if (m_program.code.size() >= TCustomFormula::kMaxOperations)
                return kErrorInterno;
            FormulaProgram::Instruction in;
            in.op = op;
            in.dest = dest;
            in.extra = extra;
            in.first = static_cast<std::uint32_t>(m_program.operands.size());
            in.count = static_cast<std::uint32_t>(stack.size() - from);
            // The operands of one instruction lie side by side in the shared array, so first and
            // count are enough to find them. Deferred items have no usable operand yet, which is
            // why settle must run before this.
            for (std::size_t p = from; p < stack.size(); ++p)
                m_program.operands.push_back(stack[p].operand);
            m_program.code.push_back(in);
            return 0;
        };

        for (const Token& t : postfix) {
            // Bodies compiled in place again and again are bounded by the work they
            // cost, not only by the operations they leave.
            if (++m_work > kMaxWork)
                return kErrorInterno;
            // For 1+2*3 the stack holds 1, 2, 3 at positions 0 to 2. The product goes to slot 1,
            // the stack becomes 1 and slot 1, and the sum goes to slot 0.
            reserve(stack.size());
            switch (t.kind) {
                case 'c':
                    if (t.value == kLiteral)
                        stack.push_back({Item::Kind::Value, {OK::Number, 0, t.number}, t});
                    else if (t.value >= kUserFunctionBase)
                        stack.push_back({Item::Kind::Deferred, {}, t});
                    else
                        stack.push_back(
                            {Item::Kind::Value, {OK::Number, 0, ApplyBuiltin(t.value, {})}, t});
                    break;
                case 'a':
                    if (map == nullptr) {
                        stack.push_back({Item::Kind::Value, {OK::Param, t.value, 0}, t});
                        m_program.highestParameter = std::max(m_program.highestParameter, t.value);
                    } else if (t.value < 0 || static_cast<std::size_t>(t.value) >= map->size()) {
                        return kErrorInterno;
                    } else {
                        // The argument's operand is put in place of the parameter. A computed
                        // argument is a slot and is worked out once, but a variable passed as
                        // argument is loaded at each use in the body, so its handler runs once per
                        // use.
                        stack.push_back({Item::Kind::Value, (*map)[t.value], t});
                    }
                    break;
                case 'v':
                    stack.push_back({Item::Kind::Value, {OK::Variable, t.value, 0}, t});
                    break;
                case 'f':
                case 'u':
                    stack.push_back({Item::Kind::Call, {}, t});
                    break;
                case '&': {
                    const auto n = static_cast<std::size_t>(t.value);
                    // The size is checked first, since the subtraction that finds the call is
                    // unsigned. A call with n arguments lies n + 1 items below the top.
                    if (stack.size() < n + 1 ||
                        stack[stack.size() - n - 1].kind != Item::Kind::Call)
                        return kErrorInterno;
                    const std::size_t callAt = stack.size() - n - 1;
                    const Token call = stack[callAt].token;
                    if (const int code = settle(callAt + 1); code != 0)
                        return code;
                    if (call.kind == 'f' && call.value >= kUserFunctionBase) {
                        std::vector<Operand> args;
                        for (std::size_t p = callAt + 1; p < stack.size(); ++p)
                            args.push_back(stack[p].operand);
                        // The result goes to the call's own slot and the body works above the
                        // arguments, so they stay intact while it reads them. For f(3) with the
                        // body a*a, where a is the parameter, the stack is f, 3: the product 3*3
                        // goes to slot 2 and is then moved to slot 0.
                        const int code = inlineFunction(call.value - kUserFunctionBase, args,
                                                        slotOf(callAt), slotOf(stack.size()));
                        if (code != 0)
                            return code;
                    } else {
                        const int code =
                            emit(call.kind == 'u' ? FormulaProgram::kUnknownFunction : call.value,
                                 call.kind == 'u' ? call.value : 0, callAt + 1, slotOf(callAt));
                        if (code != 0)
                            return code;
                    }
                    stack.resize(callAt + 1);
                    stack[callAt] = {Item::Kind::Value, {OK::Slot, slotOf(callAt), 0}, call};
                    break;
                }
                case '+':
                case '-':
                case '*':
                case '/':
                case '^':
                case 'o': {
                    if (stack.size() < 2)
                        return kErrorInterno;
                    const std::size_t from = stack.size() - 2;
                    if (const int code = settle(from); code != 0)
                        return code;
                    const std::int32_t op = t.kind == '+'   ? FormulaProgram::kAdd
                                            : t.kind == '-' ? FormulaProgram::kSub
                                            : t.kind == '*' ? FormulaProgram::kMul
                                            : t.kind == '/' ? FormulaProgram::kDiv
                                            : t.kind == '^' ? FormulaProgram::kPow
                                                            : FormulaProgram::kCompare;
                    // The destination is also the slot of the left operand. That works because run
                    // loads all operands before it writes the result. For comparisons the token's
                    // value travels in extra.
                    if (const int code = emit(op, t.value, from, slotOf(from)); code != 0)
                        return code;
                    stack.resize(from + 1);
                    stack[from] = {Item::Kind::Value, {OK::Slot, slotOf(from), 0}, t};
                    break;
                }
                default:
                    return kErrorInterno;
            }
        }
        if (stack.size() != 1)
            return kErrorInterno;
        reserve(0);
        if (stack[0].kind == Item::Kind::Deferred)
            return settle(0);
        if (stack[0].kind != Item::Kind::Value)
            return kErrorInterno;
        // A result already in the base slot needs no move. Otherwise it is a plain operand, or a
        // slot of the caller when the body is nothing but a parameter, and is copied to where the
        // caller expects it.
        if (stack[0].operand.kind == OK::Slot && stack[0].operand.index == base)
            return 0;
        return emit(FormulaProgram::kLoad, 0, 0, base);
    }

private:
    // The body of user function `index` with its arguments, its slots from `scratch`
    // on, its result moved into `dest`.
    int inlineFunction(int index, const std::vector<Operand>& args, int dest, int scratch) {
        if (m_lib == nullptr || index < 0 || index >= m_lib->Functions().Count())
            return kErrorInterno;
        // Sized to the library's count, so that the flag of each valid index exists before it is
        // read.
        if (m_active.size() < static_cast<std::size_t>(m_lib->Functions().Count()))
            m_active.resize(m_lib->Functions().Count(), false);
        // A definition that calls itself, or a chain deeper than the stack should follow.
        if (m_active[index] || m_depth >= kMaxDepth)
            return kErrorInterno;
        const TInternalExprArray* body = bodyOf(index);
        if (body == nullptr)
            return kErrorInterno;
        // Set only while this body is being compiled: a function may be used many times in one
        // formula, but not inside itself. The flag and the depth are restored before the code is
        // looked at, so a failure restores them too.
        m_active[index] = true;
        ++m_depth;
        const int code = compile(*body, &args, scratch);
        --m_depth;
        m_active[index] = false;
        if (code != 0)
            return code;
        if (m_program.code.size() >= TCustomFormula::kMaxOperations)
            return kErrorInterno;
        // Written by hand and not through emit, which belongs to a compile call and takes its
        // operands from that call's stack.
        FormulaProgram::Instruction move;
        move.op = FormulaProgram::kLoad;
        move.dest = dest;
        move.first = static_cast<std::uint32_t>(m_program.operands.size());
        move.count = 1;
        m_program.operands.push_back({OK::Slot, scratch, 0});
        m_program.code.push_back(move);
        return 0;
    }

    // Parses a definition on its first use and keeps the postfix form for later uses within the
    // same compilation. The caller turns nullptr into kErrorInterno, so the parser's own code for
    // a faulty definition is not passed on.
    const TInternalExprArray* bodyOf(int index) {
        if (m_bodies.size() <= static_cast<std::size_t>(index))
            m_bodies.resize(index + 1);
        if (!m_bodies[index]) {
            TInternalExprArray tokens;
            // No name list is given, just as for a formula with unknown names off, so a definition
            // adds nothing to the formula's names.
            if (ParseFormula(m_lib->Functions().Definition(index), &tokens, nullptr, m_lib) != 0)
                return nullptr;
            RewriteUnary(tokens);
            TInternalExprArray postfix;
            ToPostfix(tokens, postfix);
            m_bodies[index] = std::move(postfix);
        }
        return &*m_bodies[index];
    }

    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxWork = 4 * TCustomFormula::kMaxOperations;
    const TFormulaLib* m_lib;
    FormulaProgram& m_program;
    std::vector<bool> m_active;
    std::vector<std::optional<TInternalExprArray>> m_bodies;
    int m_depth = 0;
    // Tokens handled so far, nested bodies included. A Compiler serves one Compile call, so each
    // formula starts with the full allowance.
    std::size_t m_work = 0;
};

// The program of a new formula, which evaluates to 1 before any source is set.
FormulaProgram programOfOne() {
    FormulaProgram p;
    p.code.push_back({FormulaProgram::kLoad, 0, 0, 0, 1});
    p.operands.push_back({Operand::Kind::Number, 0, 1});
    return p;
}

}  // namespace

TCustomFormula::TCustomFormula() : m_program(programOfOne()) {}

TCustomFormula::~TCustomFormula() {
    if (m_lib != nullptr)
        m_lib->detach(this);
}

// Does not call Compile itself: function bodies are copied into the program, so one compiled with
// the former library keeps that library's definitions until the next compilation.
void TCustomFormula::SetLib(TFormulaLib* lib) {
    if (m_lib == lib)
        return;
    if (m_lib != nullptr)
        m_lib->detach(this);
    m_lib = lib;
    if (m_lib != nullptr)
        m_lib->attach(this);
}

// Works on local copies and replaces program, source and names only after every step has
// succeeded. On an error code the former formula stays whole and can still be run.
int TCustomFormula::Compile(const std::string& text) {
    std::vector<std::string> names;
    TInternalExprArray tokens;
    int code = ParseFormula(text, &tokens, m_unknownNames ? &names : nullptr, m_lib);
    if (code != 0)
        return code;
    RewriteUnary(tokens);
    TInternalExprArray postfix;
    ToPostfix(tokens, postfix);
    FormulaProgram program;
    // Slot 0 must exist, since run reads its result from there.
    program.slotCount = 1;
    Compiler compiler(m_lib, program);
    code = compiler.compile(postfix, nullptr, 0);
    if (code != 0)
        return code;
    m_program = std::move(program);
    m_source = text;
    m_names = std::move(names);
    return 0;
}

void TCustomFormula::SetSource(const std::string& text) {
    // The same text is not compiled again, even if the library was changed in between.
    if (text == m_source)
        return;
    RaiseFormulaError(Compile(text));
}

void TCustomFormula::SetUnknownNames(bool value) {
    if (value == m_unknownNames)
        return;
    // Set before compiling, because Compile reads it to decide whether unknown names are
    // collected.
    m_unknownNames = value;
    const int code = Compile(m_source);
    if (code != 0) {
        // The old source does not compile under the new setting, so the formula becomes the
        // constant 1, source text included. The new setting stays, and the first error is the one
        // reported.
        Compile("1");
        RaiseFormulaError(code);
    }
}

template <class T>
long double TCustomFormula::run(std::span<const T> args) const {
    std::vector<long double> slotValues(static_cast<std::size_t>(m_program.slotCount), 0.0L);
    std::vector<long double> values;
    auto load = [&](const Operand& o) -> long double {
        switch (o.kind) {
            case OK::Slot:
                return slotValues[static_cast<std::size_t>(o.index)];
            case OK::Number:
                return o.value;
            case OK::Param:
                // Too few arguments show up here and not when compiling, and only if the parameter
                // is actually loaded; highestParameter records the largest index the formula uses.
                if (o.index < 0 || static_cast<std::size_t>(o.index) >= args.size())
                    throw EFCError(kVariableDesconocida);
                return static_cast<long double>(args[static_cast<std::size_t>(o.index)]);
            case OK::Variable:
                if (!m_onVariable)
                    throw EFCError(kVariableDesconocida);
                return m_onVariable(m_names.at(static_cast<std::size_t>(o.index)));
        }
        return 0;
    };
    for (const FormulaProgram::Instruction& in : m_program.code) {
        values.assign(in.count, 0.0L);
        // Plain operands are loaded from the last to the first.
        for (std::size_t k = in.count; k-- > 0;)
            values[k] = load(m_program.operands[in.first + k]);
        long double result = 0;
        // The two special operations are compared by exact value before the range test, which then
        // takes whatever is left from kAdd upwards as binary with two operands. The rest are
        // built-ins.
        if (in.op == FormulaProgram::kLoad) {
            result = values[0];
        } else if (in.op == FormulaProgram::kUnknownFunction) {
            if (!m_onFunction)
                throw EFCError(kFuncionDesconocida);
            result = m_onFunction(m_names.at(static_cast<std::size_t>(in.extra)), values);
        } else if (in.op >= FormulaProgram::kAdd) {
            result = ApplyBinary(in.op, in.extra, values[0], values[1]);
        } else {
            result = ApplyBuiltin(in.op, values);
        }
        slotValues[static_cast<std::size_t>(in.dest)] = result;
    }
    return slotValues[0];
}

// The template's body is visible only in this source file, so callers elsewhere can link just
// these two argument types; a further type needs its own line here.
template long double TCustomFormula::run<double>(std::span<const double>) const;
template long double TCustomFormula::run<long double>(std::span<const long double>) const;

}  // namespace sa::formulas
