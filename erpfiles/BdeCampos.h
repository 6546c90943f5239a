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
// Converts the column into buffer (length + 1 bytes); true when converted.
bool bdeLeeCampo(sa::bde::Cursor& cursor, short column, short type, short length, short kind,
                 char* buffer);
// Puts value (the field's bytes followed by a zero) into the column: 0 when put, the
// engine's result, or -1 for a type without column form.
short bdeEscCampo(sa::bde::Cursor& cursor, short column, short type, short length, short kind,
                  char* value);

}  // namespace sa::erpfiles
