#pragma once
// The database engine's tables and indexes of the flat C interface (ZubFlat.h): each
// is its base (ZubDatBDE.h, ZubIdxBDE.h) with its own kind code (13 to 16), whose every
// file error raises EDatabaseError (ZubErr.h) with the operation text and the file's
// name instead of showing a box, as the own kinds of ZubExcep.h do. A raised error
// leaves the object in status 1 and the file manager's cause in place.

#include "erpfiles/ErpFilesApi.h"
#include "erpfiles/ZubDatBDE.h"
#include "erpfiles/ZubIdxBDE.h"

class ERPFILES_API ZubDatBDEExcep : public ZubDatBDE {
public:
    ZubDatBDEExcep(const char* name, const char* controlName, short kind, short recordLength,
                   short id1, short id2);
    ~ZubDatBDEExcep() override;
    short TipoFile() override;
    short Error(short choices) override;
};

class ERPFILES_API ZubIdxBDEExcep : public ZubIdxBDE {
public:
    ZubIdxBDEExcep(ZubDatBDE* data, const char* name, const char* keyDescription, short keyLength);
    ~ZubIdxBDEExcep() override;
    short TipoFile() override;
    short Error(short choices) override;
    short LongCve() const { return m_longCve; }
};

class ERPFILES_API ZubIdxBDEDupExcep : public ZubIdxBDEDup {
public:
    ZubIdxBDEDupExcep(ZubDatBDE* data, const char* name, const char* keyDescription,
                      short keyLength);
    ~ZubIdxBDEDupExcep() override;
    short TipoFile() override;
    short Error(short choices) override;
    short LongCve() const { return m_longCve; }
};

class ERPFILES_API ZubIdxMascBDEExcep : public ZubIdxMascBDE {
public:
    ZubIdxMascBDEExcep(const char* name, short kind, short keyLength, short id);
    ~ZubIdxMascBDEExcep() override;
    short TipoFile() override;
    short Error(short choices) override;
    short LongCve() const { return m_longCve; }
};
