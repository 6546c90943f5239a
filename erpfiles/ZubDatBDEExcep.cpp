#include "erpfiles/ZubExcepBDE.h"

ZubDatBDEExcep::ZubDatBDEExcep(const char* name, const char* controlName, short kind,
                               short recordLength, short id1, short id2)
    : ZubDatBDE(name, controlName, kind, recordLength, id1, id2, ZUB_KIND_DAT_BDE_EXCEP) {}

ZubDatBDEExcep::~ZubDatBDEExcep() = default;

short ZubDatBDEExcep::TipoFile() {
    return ZUB_KIND_DAT_BDE_EXCEP;
}

// Every error raises, those the engine's classes would show as boxes too (a field
// without column as "Error al escribir, faltan campos en el archivo %s"); the mark comes
// first so that a raised error leaves the object as a shown one would.
short ZubDatBDEExcep::Error(short choices) {
    m_status = ZUB_ST_ERROR;
    return ZubDatBDE::Error(choices);
}
