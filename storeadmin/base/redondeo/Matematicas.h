#pragma once
// Matematicas: the money arithmetic of the suite, shared by StoreAdmin and ErpSync.
//
// `Redondea` rounds to a number of decimals, halves away from zero: the magnitude is
// divided by the step 10^-decimals (a long double power), 0.5 is added and the result
// floored, then multiplied back and given the value's sign. A negative number of
// decimals rounds to tens, hundreds and so on. Decimal halves other than whole ones
// (2.345 to two places) are decided by the stored binary values, as they always were.
//
// The comparisons treat amounts within a fixed tolerance as equal: one unit of the
// sixth decimal (0.000001), and slightly more than one unit of the third (0.00101) and
// of the second decimal (0.0101), so that two amounts one unit of the last decimal
// apart still count as equal there. The strict forms test the order first and then
// exclude equal amounts; the "or equal" forms are the union of strict and equal.
//
// Every function is pure and plain C++.

namespace sa::storeadmin {

inline constexpr double kTolerancia6Dec = 0.000001;
inline constexpr double kTolerancia3Dec = 0.00101;
inline constexpr double kTolerancia2Dec = 0.0101;

double Redondea(double valor, int decimales);

bool Igual6Dec(double a, double b);
bool Mayor6Dec(double a, double b);
bool Menor6Dec(double a, double b);
bool MayorIgual6Dec(double a, double b);
bool MenorIgual6Dec(double a, double b);

bool Igual3Dec(double a, double b);
bool Mayor3Dec(double a, double b);
bool Menor3Dec(double a, double b);
bool MayorIgual3Dec(double a, double b);
bool MenorIgual3Dec(double a, double b);

bool Igual2Dec(double a, double b);
bool Mayor2Dec(double a, double b);
bool Menor2Dec(double a, double b);
bool MayorIgual2Dec(double a, double b);
bool MenorIgual2Dec(double a, double b);

}  // namespace sa::storeadmin
