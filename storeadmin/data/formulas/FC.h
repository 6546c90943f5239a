#pragma once
// FC: formula components. A formula is compiled once into a program and then
// evaluated many times with different argument values.
//
// The program is interpreted: a list of operations over numbered slots, in the order
// in which the postfix form reduces. Each operation takes its operands either from
// slots (sub-expressions computed before it, left to right) or as plain operands
// (numbers, constants, parameters, variables) loaded when the operation is reached,
// the right operand of a binary operator before the left one and the arguments of a
// function from the last to the first; a variable is asked for at every load. User
// functions are compiled in place with their arguments substituted; a definition that
// refers to itself, directly or not, or a program beyond kMaxOperations, fails the
// compilation with "Error interno".
//
// Every value is an 80-bit extended float (long double on x86-64); other processors
// may differ in the last digits. Floating-point failures raise FloatError with the
// run-time's texts; a variable or a function resolved at evaluation without its
// handler raises EFCError -5 / -6, and so does a parameter beyond the array passed
// (-5: the parameter names a variable that has no value).
//
// Invariant: the installed program, its source and its unknown names always belong
// together; a failed compilation changes none of them. Formulas are used on one
// thread.

#include "formulas/FCLib.h"
#include "formulas/FCUtils.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace sa::formulas {

using TVariableEvent = std::function<long double(const std::string& varName)>;
using TFunctionEvent =
    std::function<long double(const std::string& funcName, std::span<const long double> x)>;

// The compiled form of a formula.
struct FormulaProgram {
    struct Operand {
        enum class Kind : std::uint8_t { Slot, Number, Param, Variable };
        Kind kind = Kind::Number;
        std::int32_t index = 0;  // slot, parameter number or unknown-name index
        long double value = 0;   // a number's value
    };
    enum Op : std::int32_t {
        // 0 .. 37: the built-ins
        kLoad = 100,
        kAdd,
        kSub,
        kMul,
        kDiv,
        kPow,
        kCompare,          // extra: the comparison 0-5
        kUnknownFunction,  // extra: the unknown-name index
    };
    struct Instruction {
        std::int32_t op = kLoad;
        std::int32_t dest = 0;
        std::int32_t extra = 0;
        std::uint32_t first = 0;  // index of the first operand in `operands`
        std::uint32_t count = 0;
    };
    std::vector<Instruction> code;
    std::vector<Operand> operands;
    int slotCount = 1;
    // The highest parameter number read, or -1.
    int highestParameter = -1;
};

class TCustomFormula {
public:
    static constexpr std::size_t kMaxOperations = 1 << 20;

    virtual ~TCustomFormula();
    TCustomFormula(const TCustomFormula&) = delete;
    TCustomFormula& operator=(const TCustomFormula&) = delete;

    // 0, or an error code of FCUtils.h; on failure nothing changes.
    virtual int Compile(const std::string& text);

    const std::string& Source() const { return m_source; }
    // Compiles a text different from the current one; throws EFCError on failure and
    // keeps the previous formula.
    void SetSource(const std::string& text);

    TFormulaLib* Lib() const { return m_lib; }
    void SetLib(TFormulaLib* lib);

    bool UnknownNames() const { return m_unknownNames; }
    // Recompiles the source; when that fails, "1" is compiled and the error raised.
    void SetUnknownNames(bool value);

    void SetOnVariable(TVariableEvent handler) { m_onVariable = std::move(handler); }
    void SetOnFunction(TFunctionEvent handler) { m_onFunction = std::move(handler); }

    // The names registered by the last compilation; a variable or unknown function
    // token's value indexes it.
    const std::vector<std::string>& UnknownNamesList() const { return m_names; }
    const FormulaProgram& Program() const { return m_program; }

protected:
    TCustomFormula();
    template <class T>
    long double run(std::span<const T> args) const;

private:
    friend class TFormulaLib;
    void libraryGone() { m_lib = nullptr; }

    std::string m_source = "1";
    TFormulaLib* m_lib = nullptr;
    bool m_unknownNames = false;
    TVariableEvent m_onVariable;
    TFunctionEvent m_onFunction;
    std::vector<std::string> m_names;
    FormulaProgram m_program;
};

// Arguments as 64-bit doubles: element n is the parameter numbered n.
class TFormulaCompilerD : public TCustomFormula {
public:
    static constexpr int kVariantCode = 786;
    TFormulaCompilerD() = default;
    long double Evaluate(std::span<const double> args) const { return run(args); }
};

// Arguments as extended values.
class TFormulaCompilerE : public TCustomFormula {
public:
    static constexpr int kVariantCode = 802;
    TFormulaCompilerE() = default;
    long double Evaluate(std::span<const long double> args) const { return run(args); }
};

// The operations of the language on extended values (FCMath.cpp); `x` holds the
// arguments in written order. Throws FloatError.
long double ApplyBuiltin(int index, std::span<const long double> x);
long double ApplyBinary(std::int32_t op, std::int32_t comparison, long double a, long double b);

}  // namespace sa::formulas
