// The numeric operations of the formula language, in extended precision. Each follows
// the sequence of floating-point steps the language defines (a power is 2 to the
// power b × log2 a, a hyperbolic cosine is (E + 1/E) / 2, ...), and each step that
// fails raises its error: an infinite result from finite operands is an overflow, a
// NaN from operands that are no NaN an invalid operation, a non-zero finite value
// divided by zero a division by zero. Underflow is no error.

#include "formulas/FC.h"

#include <cmath>
#include <numbers>

namespace sa::formulas {

namespace {

using Kind = FloatError::Kind;
using LD = long double;

[[noreturn]] void fail(Kind kind) {
    throw FloatError(kind);
}

// The result of one step from operands a (and b).
LD step(LD r, LD a, LD b = 0) {
    if (std::isnan(r) && !std::isnan(a) && !std::isnan(b))
        fail(Kind::InvalidOperation);
    if (std::isinf(r) && std::isfinite(a) && std::isfinite(b))
        fail(Kind::Overflow);
    return r;
}

LD add(LD a, LD b) {
    return step(a + b, a, b);
}
LD sub(LD a, LD b) {
    return step(a - b, a, b);
}
LD mul(LD a, LD b) {
    return step(a * b, a, b);
}

LD divide(LD a, LD b) {
    if (b == 0) {
        if (a == 0)
            fail(Kind::InvalidOperation);
        if (std::isfinite(a))
            fail(Kind::DivisionByZero);
    }
    return step(a / b, a, b);
}

LD squareRoot(LD x) {
    if (x < 0)
        fail(Kind::InvalidOperation);
    return std::sqrt(x);
}

LD naturalLog(LD x) {
    if (x == 0)
        fail(Kind::DivisionByZero);
    if (x < 0)
        fail(Kind::InvalidOperation);
    return std::log(x);
}

// A comparison of a NaN is an invalid operation, as the FPU's ordered compare is.
void ordered(LD a, LD b = 0) {
    if (std::isnan(a) || std::isnan(b))
        fail(Kind::InvalidOperation);
}

LD power(LD a, LD b) {
    if (std::isnan(a) || std::isnan(b))
        return a + b;
    if (a < 0)
        fail(Kind::InvalidOperation);
    if (a == 0)
        fail(b == 0 ? Kind::InvalidOperation : Kind::DivisionByZero);
    const LD exponent = step(b * std::log2(a), a, b);
    return step(std::exp2(exponent), exponent);
}

// Nearest integer, ties to even, whatever the rounding mode.
LD nearestEven(LD x) {
    const LD f = std::floor(x);
    const LD d = x - f;
    if (d > 0.5L)
        return f + 1;
    if (d < 0.5L)
        return f;
    return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

// Rounded through a signed 32-bit integer.
LD roundInt32(LD x) {
    if (!std::isfinite(x))
        fail(Kind::InvalidOperation);
    const LD r = nearestEven(x);
    if (r < -2147483648.0L || r > 2147483647.0L)
        fail(Kind::InvalidOperation);
    return r;
}

// The extended range ends between 1754! and 1755!.
constexpr int kLastFactorial = 1754;

LD factorial(LD x) {
    const LD n = roundInt32(std::fabs(x));
    if (n > kLastFactorial)
        fail(Kind::Overflow);
    LD result = 1;
    for (int i = 2; i <= static_cast<int>(n); ++i)
        result = mul(result, i);
    return result;
}

LD binomial(LD n, LD k) {
    if (!std::isfinite(n) || !std::isfinite(k))
        fail(Kind::InvalidOperation);
    const LD N = nearestEven(std::fabs(n));
    const LD K = nearestEven(std::fabs(k));
    if (K > N)
        return 0;
    if (K == 0)
        return 1;
    if (K == 1)
        return N;
    // N·(N-1)···(N-K+1) is at least K!, which leaves the extended range from 1755 on.
    if (K > kLastFactorial)
        fail(Kind::Overflow);
    const int count = static_cast<int>(K);
    LD numerator = 1;
    LD denominator = 1;
    for (int i = 0; i < count; ++i) {
        numerator = mul(numerator, N - i);
        denominator = mul(denominator, i + 1);
    }
    return divide(numerator, denominator);
}

LD exponential(LD x) {
    return step(std::exp(x), x);
}

}  // namespace

long double ApplyBinary(std::int32_t op, std::int32_t comparison, long double a, long double b) {
    switch (op) {
        case FormulaProgram::kAdd:
            return add(a, b);
        case FormulaProgram::kSub:
            return sub(a, b);
        case FormulaProgram::kMul:
            return mul(a, b);
        case FormulaProgram::kDiv:
            return divide(a, b);
        case FormulaProgram::kPow:
            return power(a, b);
        default:
            break;
    }
    ordered(a, b);
    switch (comparison) {
        case 0:
            return a > b ? 1 : 0;
        case 1:
            return a < b ? 1 : 0;
        case 2:
            return a >= b ? 1 : 0;
        case 3:
            return a <= b ? 1 : 0;
        case 4:
            return a == b ? 1 : 0;
        default:
            return a != b ? 1 : 0;
    }
}

long double ApplyBuiltin(int index, std::span<const long double> x) {
    const LD a = x.empty() ? 0 : x[0];
    switch (index) {
        case bInverso:
            return -a;
        case bCero:
            return 0;
        case bUno:
            return 1;
        case bPi:
            return std::numbers::pi_v<LD>;
        case bLn2:
            return std::numbers::ln2_v<LD>;
        case bNo:
            ordered(a);
            return a == 0 ? 1 : 0;
        case bPtencia:
            return power(x[0], x[1]);
        case bSeno:
            return step(std::sin(a), a);
        case bCos:
            return step(std::cos(a), a);
        case bTan:
            return step(std::tan(a), a);
        case bCotan:
            return divide(1, step(std::tan(a), a));
        case bAtan:
            return std::atan(a);
        case bAcos: {
            const LD t = sub(1, mul(a, a));
            return std::atan2(squareRoot(t), a);
        }
        case bAseno: {
            const LD t = sub(1, mul(a, a));
            return std::atan2(a, squareRoot(t));
        }
        case bAbs:
            return std::fabs(a);
        case bRaiz:
            return squareRoot(a);
        case bExp:
            return exponential(a);
        case bLn:
            return naturalLog(a);
        case bLog:
            if (a == 0)
                fail(Kind::DivisionByZero);
            if (a < 0)
                fail(Kind::InvalidOperation);
            return std::log10(a);
        case bTruncar:
            return std::trunc(a);
        case bFracc:
            return sub(a, std::trunc(a));
        case bQadrado:
            return mul(a, a);
        case bCubo:
            return mul(mul(a, a), a);
        case bRdondea:
            return roundInt32(a);
        case bSi:
            ordered(a);
            return a != 0 ? x[1] : x[2];
        case bSigno:
            ordered(a);
            return a < 0 ? -1 : a > 0 ? 1 : 0;
        case bFact:
            return factorial(a);
        case bCoefbin:
            return binomial(x[0], x[1]);
        case bCosh:
        case bSenoh: {
            const LD e = exponential(a);
            const LD inverse = divide(1, e);
            return divide(index == bCosh ? add(e, inverse) : sub(e, inverse), 2);
        }
        case bTanh: {
            const LD e = exponential(a);
            const LD f = mul(e, e);
            return divide(sub(f, 1), add(f, 1));
        }
        case bAcosh:
            if (a < 1)
                fail(Kind::InvalidOperation);
            return naturalLog(add(a, squareRoot(sub(mul(a, a), 1))));
        case bAsenoh:
            return naturalLog(add(a, squareRoot(add(mul(a, a), 1))));
        case bAtanh:
            return naturalLog(squareRoot(divide(add(1, a), sub(1, a))));
        case bMin:
        case bMax:
        case bSuma:
        case bProdcto: {
            // Pairwise from the last argument to the first.
            LD r = x.back();
            for (std::size_t i = x.size() - 1; i-- > 0;) {
                const LD v = x[i];
                if (index == bSuma) {
                    r = add(v, r);
                } else if (index == bProdcto) {
                    r = mul(v, r);
                } else {
                    ordered(v, r);
                    if (index == bMin ? v < r : v > r)
                        r = v;
                }
            }
            return r;
        }
        default:
            fail(Kind::InvalidOperation);
    }
}

}  // namespace sa::formulas
