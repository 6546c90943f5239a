#include "erpfiles/ZubExcepBDE.h"

ZubIdxMascBDEExcep::ZubIdxMascBDEExcep(const char* name, short kind, short keyLength, short id)
    : ZubIdxMascBDE(name, kind, keyLength, id, ZUB_KIND_IDX_MASC_BDE_EXCEP) {}

ZubIdxMascBDEExcep::~ZubIdxMascBDEExcep() = default;

short ZubIdxMascBDEExcep::TipoFile() {
    return ZUB_KIND_IDX_MASC_BDE_EXCEP;
}

// Every error raises, those the engine's classes would show as boxes too; the mark
// comes first so that a raised error leaves the object as a shown one would.
short ZubIdxMascBDEExcep::Error(short choices) {
    m_status = ZUB_ST_ERROR;
    return ZubFil::Error(choices);
}
