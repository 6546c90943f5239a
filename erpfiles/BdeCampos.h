#pragma once
// Inside ErpFiles: the conversion of one ERP record field to and from a column of the
// database engine, by the field's type code, shared by the engine tables and their
// control tables (ZubDatBDE.h, ArchControl.h).

namespace sa::bde {
class Cursor;
}

namespace sa::erpfiles {

// True for a type code that has a column form.
bool bdeTieneColumna(short type);
// Converts the column into buffer (length + 1 bytes); true when converted.
bool bdeLeeCampo(sa::bde::Cursor& cursor, short column, short type, short length, short kind,
                 char* buffer);
// Puts value (the field's bytes followed by a zero) into the column: 0 when put, the
// engine's result, or -1 for a type without column form.
short bdeEscCampo(sa::bde::Cursor& cursor, short column, short type, short length, short kind,
                  char* value);

}  // namespace sa::erpfiles
