#pragma once
// The validity checks of an old table: its file "<name>.VAL", which pxlib does not
// read, read here for the migration (CopiaValidaciones).
//
// Layout (little-endian; values inside as a record holds them, TablaParadox.h):
//   header, 0x35 bytes: change count at 0x00, the file's version at 0x01 (0x09 to
//     0x0C are read), the number of checked fields at 0x02, the footer's offset
//     (32 bits) at 0x09;
//   body, from 0x35, one entry per checked field: the field's number at +0x00 (a
//     number of the footer's list), the picture's size at +0x01, four 32-bit
//     indicators, non-zero when the entry holds that item: a lookup table at +0x04,
//     the minimum at +0x0C, the maximum at +0x10, the default at +0x14, the picture
//     at +0x18 (the low word of a minimum, maximum or default indicator is 2 when the
//     value means "today" or "now"; its bytes are there all the same); the required
//     flag at +0x1C (non-zero: a value is required); from +0x1D the items present, in
//     the indicators' order: the lookup (0x50 bytes, the lookup table's name in its
//     first 0x1A), the minimum, the maximum and the default (each as many bytes as the
//     field takes in a record), the picture (a zero-ended text of the picture's size,
//     the zero counted or not);
//   footer: the number of fields (16 bits) and 4 bytes, the fields' numbers (16 bits
//     each, in field order; a removed field leaves a gap), then the type and the size
//     in bytes of each field (a byte each, as in the table's header), the table's
//     name and the fields' names.
// The footer must describe the table's own fields (their number, types and sizes),
// every entry name a field of the footer once and lie before the footer; anything
// else refuses the file (TablaIlegible, naming the table). Field names are not read:
// a field is known by its place.
//
// The values become texts in the forms the table database takes them
// (tabledb/Definitions.h, checkValue): Alpha the text; Short, Long the decimal
// number; Logical "True" or "False"; Number and BCD the number with "."; Date
// "YYYY-MM-DD"; Time "HH:MM", with ":SS" when there are seconds or milliseconds and
// ".zzz" when there are milliseconds; Timestamp the date, a blank and the time; "today"
// and "now" CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP by type. The
// values of Currency, Bytes, blob and automatic fields are not carried over, nor
// pictures and lookups (the table database has neither).

#include "dbtranslate/TablaParadox.h"

#include <QList>
#include <QString>

namespace sa::dbtranslate {

struct ValidacionCampo {
    QString campo;  // the field's name in the old table
    bool requerido = false;
    QString minimo{};
    QString maximo{};
    QString defecto{};
};

// The checks of the table whose fields are `campos`, from `archivo`; `tabla` names the
// table in a refusal.
QList<ValidacionCampo> LeeValidaciones(const QString& archivo, const QList<CampoParadox>& campos,
                                       const QString& tabla);

// The ".VAL" file of the table file `tablaArchivo` ("Clientes.DB"), in any case;
// empty when the table has none.
QString ArchivoValidaciones(const QString& tablaArchivo);

}  // namespace sa::dbtranslate
