#include "erpfiles/ZubExcepBDE.h"

ZubIdxBDEDupExcep::ZubIdxBDEDupExcep(ZubDatBDE* data, const char* name, const char* keyDescription,
                                     short keyLength)
    : ZubIdxBDEDup(data, name, keyDescription, keyLength) {}

ZubIdxBDEDupExcep::~ZubIdxBDEDupExcep() = default;

short ZubIdxBDEDupExcep::TipoFile() {
    return ZUB_KIND_IDX_BDE_DUP_EXCEP;
}

// Every error raises, those the engine's classes would show as boxes too; the mark
// comes first so that a raised error leaves the object as a shown one would.
short ZubIdxBDEDupExcep::Error(short choices) {
    m_status = ZUB_ST_ERROR;
    return ZubFil::Error(choices);
}
