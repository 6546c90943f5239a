/*
 * Passes construction on to ZubMasc and makes its error callback do nothing.
 */
#include "erplink/MascVaro.h"

namespace sa::erplink {

MascVaro::MascVaro(ZubFil* index, short maskLength, short keyLength)
    : ZubMasc(index, maskLength, keyLength) {}

void MascVaro::ErrorMascara(const char*, unsigned) {}

}  // namespace sa::erplink
