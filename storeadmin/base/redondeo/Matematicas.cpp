/*
 * Rounds amounts to a number of decimals and compares doubles with a tolerance for six, three or
 * two decimals. Each family rests on its Igual function: the strict comparisons exclude what it
 * calls equal, and the inclusive ones add it back.
 */
#include "redondeo/Matematicas.h"

#include <cmath>

namespace sa::storeadmin {
namespace {

// The limit itself counts as equal. A NaN on either side makes the result false.
bool igual(double a, double b, double tolerancia) {
    return std::fabs(b - a) <= tolerancia;
}

}  // namespace

// Halves go away from zero, because the magnitude is rounded before the sign returns: -2.5 with 0
// decimals gives floor(2.5 + 0.5) = 3, then -3. Negative decimals round to tens or hundreds: 1250
// with -2 gives 1300.
double Redondea(double valor, int decimales) {
    const long double signo = valor < 0 ? -1.0L : 1.0L;
    const long double paso = std::pow(10.0L, static_cast<long double>(-decimales));
    // Kept in long double rather than a 32-bit integer, so that amounts beyond the
    // integer's range still round instead of wrapping.
    const long double k = std::floor(std::fabs(static_cast<long double>(valor)) / paso + 0.5L);
    return static_cast<double>(k * paso * signo);
}

bool Igual6Dec(double a, double b) {
    return igual(a, b, kTolerancia6Dec);
}
bool Mayor6Dec(double a, double b) {
    return a > b && !Igual6Dec(a, b);
}
bool Menor6Dec(double a, double b) {
    return a < b && !Igual6Dec(a, b);
}
bool MayorIgual6Dec(double a, double b) {
    return Mayor6Dec(a, b) || Igual6Dec(a, b);
}
bool MenorIgual6Dec(double a, double b) {
    return Menor6Dec(a, b) || Igual6Dec(a, b);
}

bool Igual3Dec(double a, double b) {
    return igual(a, b, kTolerancia3Dec);
}
bool Mayor3Dec(double a, double b) {
    return a > b && !Igual3Dec(a, b);
}
bool Menor3Dec(double a, double b) {
    return a < b && !Igual3Dec(a, b);
}
bool MayorIgual3Dec(double a, double b) {
    return Mayor3Dec(a, b) || Igual3Dec(a, b);
}
bool MenorIgual3Dec(double a, double b) {
    return Menor3Dec(a, b) || Igual3Dec(a, b);
}

bool Igual2Dec(double a, double b) {
    return igual(a, b, kTolerancia2Dec);
}
bool Mayor2Dec(double a, double b) {
    return a > b && !Igual2Dec(a, b);
}
bool Menor2Dec(double a, double b) {
    return a < b && !Igual2Dec(a, b);
}
bool MayorIgual2Dec(double a, double b) {
    return Mayor2Dec(a, b) || Igual2Dec(a, b);
}
bool MenorIgual2Dec(double a, double b) {
    return Menor2Dec(a, b) || Igual2Dec(a, b);
}

}  // namespace sa::storeadmin
