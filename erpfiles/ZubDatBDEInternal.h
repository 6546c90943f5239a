#pragma once
// What the four files of ZubDatBDE share (ZubDatBDE.cpp: opening and databases;
// ZubDatBDERegistro.cpp: record reading and writing; ZubDatBDEQuery.cpp: filters,
// sort orders and statements; ZubDatBDECrea.cpp: creation and restructuring): the
// open-mode bits, the extra column of the tables made here, and the small rules on
// type codes and table names. Not part of the library's interface.

#include <string>

#include "bde/BdeEngine.h"
#include "erpfiles/BdeCampos.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubErr.h"

namespace sa::erpfiles::bdetabla {

inline constexpr int kCreateBits = 0x0300;
inline constexpr short kRestauraFailed = 9990;
// The column that keeps a record's own bytes beside its fields' columns.
inline constexpr const char* kRawColumn = "REG_ERP";
// The table level of the dBASE tables made here.
inline constexpr int kDbaseLevel = 5;
// How often an open deletes another program's Paradox control files and tries again.
inline constexpr int kLockFileAttempts = 3;

inline int normalMode(int mode) {
    return mode == ZUB_MODE_SHARED_RW || mode == ZUB_MODE_CREATE || mode == ZUB_MODE_SHARED_RO ||
                   mode == ZUB_MODE_EXCLUSIVE
               ? mode
               : ZUB_MODE_SHARED_RW;
}

inline bool isNumeric(short type) {
    return (type >= 4 && type <= 14) || type == 22 || type == 30 || type == 32 || type == 35 ||
           type == 36;
}

// The engine column made for a field; false for a type without column form.
inline bool columnFor(const ZubCampo& field, sa::bde::FieldDesc& column, bool capMemo) {
    return sa::erpfiles::bdeColumna(field.nombre, field.tipo, field.longitud, capMemo, column);
}

inline bool isTextType(short t) {
    return t == 1 || (t >= 15 && t <= 17) || t == 34 || t == 2 || (t >= 18 && t <= 21) || t == 23 ||
           t == 24 || t == 31 || t == 33;
}

inline std::string withoutOwner(const std::string& table) {
    std::size_t point = table.find('.');
    return point == std::string::npos ? table : table.substr(point + 1);
}

inline short causeOf(short result) {
    if (result == 0x2403 || result == 0x2B02)
        return ZUB_ERR_OPEN_DENIED;
    if (result == 0x2405 || result == 0x2B05)
        return ZUB_ERR_OPEN_MISSING;
    return ZUB_ERR_OPEN_MODE;
}

}  // namespace sa::erpfiles::bdetabla
