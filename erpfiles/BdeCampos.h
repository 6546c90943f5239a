#pragma once
// Inside ErpFiles: the conversion of one ERP record field to and from a column of the
// database engine, by the field's type code, shared by the engine tables and their
// control tables (ZubDatBDE.h, ArchControl.h).

#include "bde/BdeEngine.h"

namespace sa::erpfiles {

// True for a type code that has a column form.
bool bdeTieneColumna(short type);
// The engine column made for a field (named like it): texts of the field length,
// dates and date-times as timestamps, codes 4-7 as 16-bit and 35-36 as 32-bit
// integers, floats, memos of the field length (240 at most with capMemo); false for
// a type code without column form.
bool bdeColumna(const char* name, short type, short length, bool capMemo,
                sa::bde::FieldDesc& column);
// How a table keeps its fields, by its driver kind and table level: dBASE keeps every
// integer of codes 4-7 as a number (a float), and those of codes 35-36 too below table
// level 7; Oracle keeps all of them as numbers; dBASE dates are dates without time.
struct BdeReglas {
    short kind = 3;
    int level = 0;
    // An all-zero text goes to Oracle as blanks (data tables; not control tables).
    bool oracleBlanks = false;
    bool smallAsFloat() const { return kind == 4 || kind == 6; }
    bool largeAsFloat() const { return (kind == 4 && level < 7) || kind == 6; }
};

// The engine's question during an open, whose dBASE table's production index file is
// missing: "Falta archivo .MDX, regenere sus índices" is shown, and the table opens
// detached from its indexes for an exclusive open (mode 0x8012), else the open fails.
// Registered for its lifetime.
class BdePreguntaIndice {
public:
    explicit BdePreguntaIndice(int mode);
    ~BdePreguntaIndice();
    BdePreguntaIndice(const BdePreguntaIndice&) = delete;
    BdePreguntaIndice& operator=(const BdePreguntaIndice&) = delete;
};

// Converts the column into buffer (length + 1 bytes); true when converted.
bool bdeLeeCampo(sa::bde::Cursor& cursor, short column, short type, short length,
                 const BdeReglas& rules, char* buffer);
// Puts value (the field's bytes followed by a zero) into the column: 0 when put, the
// engine's result, or -1 for a type without column form.
short bdeEscCampo(sa::bde::Cursor& cursor, short column, short type, short length,
                  const BdeReglas& rules, char* value);

}  // namespace sa::erpfiles
