#include "erpfiles/ZubExcepBDE.h"

ZubIdxBDEExcep::ZubIdxBDEExcep(ZubDatBDE* data, const char* name, const char* keyDescription,
                               short keyLength)
    : ZubIdxBDE(data, name, keyDescription, keyLength) {}

ZubIdxBDEExcep::~ZubIdxBDEExcep() = default;

short ZubIdxBDEExcep::TipoFile() {
    return ZUB_KIND_IDX_BDE_EXCEP;
}

// Every error raises, those the engine's classes would show as boxes too; the mark
// comes first so that a raised error leaves the object as a shown one would.
short ZubIdxBDEExcep::Error(short choices) {
    m_status = ZUB_ST_ERROR;
    return ZubFil::Error(choices);
}
