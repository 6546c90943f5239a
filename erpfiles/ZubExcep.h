#pragma once
// The file objects of the flat C interface (ZubFlat.h): the ERP's own data and index
// files whose every file error raises EDatabaseError (ZubErr.h) instead of showing a
// warning box, so that a program in another language can learn of it. Each class is
// its base with its own kind code (10 to 12); the kinds 13 to 16 of the database
// engine's tables belong to the engine's classes.
//
// A raised error leaves the object in status 1 (the next operation starts afresh, as
// after a box) and the file manager's cause code in place, which the flat interface
// hands on to its caller.

#include "erpfiles/ErpFilesApi.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubIdx.h"

class ERPFILES_API ZubDatExcep : public ZubDat {
public:
    ZubDatExcep(const char* name, short recordLength);
    ~ZubDatExcep() override;
    short TipoFile() override;
    short Error(short choices) override;
};

class ERPFILES_API ZubIdxExcep : public ZubIdx {
public:
    ZubIdxExcep(const char* name, short keyLength);
    ~ZubIdxExcep() override;
    short TipoFile() override;
    short Error(short choices) override;
    // The length of the index's keys.
    short LongCve() const { return m_longCve; }
};

class ERPFILES_API ZubIdxDupExcep : public ZubIdxDup {
public:
    ZubIdxDupExcep(const char* name, short keyLength);
    ~ZubIdxDupExcep() override;
    short TipoFile() override;
    short Error(short choices) override;
    short LongCve() const { return m_longCve; }
};
