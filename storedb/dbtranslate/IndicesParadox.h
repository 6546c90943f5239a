#pragma once
// The secondary indexes of an old table: its files "<name>.Xhh" (an index over one
// field) and "<name>.XGh" (an index over several), which pxlib does not read. Only
// their headers are read: the migration builds each index anew over the new table.
// The companions ".Yhh"/".YGh" index those files and are not needed.
//
// An index file has the layout of a table file (TablaParadox.h): its records are the
// index's fields followed by the table's key fields and a Short "Hint". Header
// (little-endian): record size at 0x00, header size at 0x02, the file's kind at 0x04
// (3 or 5 an index over one field, 6 or 8 over several), block size in KiB at 0x05,
// blocks at 0x0C, the indexed field's number at 0x15 (an index over one field), the
// number of fields at 0x21, the file's version at 0x39, the direction at 0x55 (0x11:
// descending), then the type and size of each field (2 bytes each) from 0x78 (0x58
// for files of version 3, version numbers 3 and 4), a 4-byte pointer, a 4-byte
// pointer per field, the table's name (79 bytes; 261 from version 7, number 0x0C),
// the fields' names (zero-ended), one 16-bit number per field whose first ones are
// the numbers (from 1) of the indexed fields in the table, the sort order's name and
// the index's name (zero-ended texts). An index over one field takes the field's name.
// A header that does not fit its file or does not agree with the table (the indexed
// fields, their types) refuses the table (TablaIlegible, naming the index file).

#include "dbtranslate/Definiciones.h"
#include "dbtranslate/TablaParadox.h"

#include <QList>
#include <QString>

namespace sa::dbtranslate {

// The index files of the table file `tablaArchivo` ("Clientes.DB"), sorted by name.
QStringList ArchivosIndices(const QString& tablaArchivo);

// The index that `archivo` holds over the table whose fields are `campos` and whose
// key has `camposLlave` fields; `tabla` names the table in a refusal.
IndiceOrigen LeeIndiceSecundario(const QString& archivo, const QList<CampoParadox>& campos,
                                 int camposLlave, const QString& tabla);

}  // namespace sa::dbtranslate
