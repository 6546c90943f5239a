#include "erpfiles/ZubExcep.h"

ZubDatExcep::ZubDatExcep(const char* name, short recordLength) : ZubDat(name, recordLength) {}

ZubDatExcep::~ZubDatExcep() = default;

short ZubDatExcep::TipoFile() {
    return ZUB_KIND_DAT_EXCEP;
}

// The base reports (and, for this kind, raises) after it marks the object; the mark
// comes first so that a raised error leaves it as a shown one would.
short ZubDatExcep::Error(short choices) {
    m_status = ZUB_ST_ERROR;
    return ZubDat::Error(choices);
}
