#include "erpfiles/ZubExcep.h"

ZubIdxExcep::ZubIdxExcep(const char* name, short keyLength) : ZubIdx(name, keyLength) {}

ZubIdxExcep::~ZubIdxExcep() = default;

short ZubIdxExcep::TipoFile() {
    return ZUB_KIND_IDX_EXCEP;
}

// The base reports (and, for this kind, raises) after it marks the object; the mark
// comes first so that a raised error leaves it as a shown one would.
short ZubIdxExcep::Error(short choices) {
    m_status = ZUB_ST_ERROR;
    return ZubIdx::Error(choices);
}
