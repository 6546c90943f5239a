#pragma once
// ErpBase: the state that ErpLink and ErpProc share about the open ERP company.
//
// Both libraries work on one company at a time and must see the same file list, the
// same alternative receivable index and the same ERP version. ErpBase holds that state
// once per process as the static data members of `Base`, exported as data; ErpLink and
// ErpProc link libErpBase.so dynamically (never a static copy), so every ERP library
// of a process reads and writes the same members. ErpBase has no other code of its own.
//
// Every member is zero (null, empty) when the library is loaded. ErpLink sets them when
// it opens a company and deletes the file list when it closes it; `TotalizaFactura` of
// ErpProc replaces the file list when it is given one. ErpBase itself frees nothing.
// Process-wide and unsynchronised: one company and one caller thread at a time, as the
// whole ERP stack.

#include <cstdint>

#include "erpfiles/BaseLib.h"
#include "erpbase/ErpBaseApi.h"

class LstZubFil;
class ZubFil;

// Room of the message about a missing ERP file.
inline constexpr int BASE_ARCH_NO_ENC = 100;

// The ERP version words: major, minor and two more numbers.
inline constexpr int BASE_VERSION_WORDS = 4;

class ERPBASE_API Base : public BaseLib {
public:
    Base() = default;
    ~Base() override;

    // The file objects of the open company by dictionary number; null while none.
    static LstZubFil* LstArchs;
    // The alternative receivable index, used in place of dictionary file 3 when the
    // company does not keep its receivables by document (parameter byte 26 not 'S').
    static ZubFil* indiceCxc;
    // The payable counterpart; not set or read in this system.
    static ZubFil* indiceCxp;
    // Not set or read in this system.
    static unsigned char VersionOk;
    // The ERP version given when the company was opened; 2.5 and 2.6 select the ERP's
    // older record layouts.
    static std::int16_t Version[BASE_VERSION_WORDS];
    // "El archivo: " + file name + " no existe " when opening the company found a file
    // missing (Windows-1252, zero-terminated).
    static char ArchNoEnc[BASE_ARCH_NO_ENC];
};

// The unit's initialisation and finalisation entries: a counter of the loads of the
// unit, nothing more. The library calls them itself when it is loaded and unloaded.
namespace Classbase {
ERPBASE_API void Initialize();
ERPBASE_API void Finalize();
}  // namespace Classbase
