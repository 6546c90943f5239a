#include "erpfiles/ZubExcep.h"

ZubIdxDupExcep::ZubIdxDupExcep(const char* name, short keyLength) : ZubIdxDup(name, keyLength) {}

ZubIdxDupExcep::~ZubIdxDupExcep() = default;

short ZubIdxDupExcep::TipoFile() {
    return ZUB_KIND_IDX_DUP_EXCEP;
}

// The base reports (and, for this kind, raises) after it marks the object; the mark
// comes first so that a raised error leaves it as a shown one would.
short ZubIdxDupExcep::Error(short choices) {
    m_status = ZUB_ST_ERROR;
    return ZubIdxDup::Error(choices);
}
