#pragma once
// Writes small tables in the earlier version's Paradox format (through pxlib), the
// input of the migration tests and of the demo's old installation.
//
// A table is the file <folder>/<name>.DB and, when it has memo or blob fields, its
// blob file <name>.MB. The first `camposLlave` fields form the primary key, as in the
// format itself (the rows must be given in key order). Texts are written as
// Windows-1252 bytes, the character set of the earlier version. Values by field type:
// Alpha and Memo a QString; Short, Long and AutoInc an integer; Number and Currency a
// double; Logical a bool; Date a QDate; Time a QTime; Timestamp a QDateTime. A null
// QVariant leaves the field blank. An existing file is replaced. (pxlib writes memos
// but no binary blobs, so the writer offers none.)

#include <QList>
#include <QString>
#include <QVariant>

#include <string>
#include <vector>

namespace sa::oldfixture {

// Paradox field types (the format's own numbers).
enum class TipoParadox : char {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
};

struct CampoParadox {
    std::string nombre;
    TipoParadox tipo = TipoParadox::Alpha;
    int longitud = 0;  // Alpha: characters; Memo: bytes kept in the record (11..240)
};

struct TablaParadox {
    QString nombre;  // file name without extension
    std::vector<CampoParadox> campos;
    int camposLlave = 0;
    QList<QVariantList> filas;
};

// Throws sa::Error when pxlib refuses the table or a value.
void EscribeTablaParadox(const QString& carpeta, const TablaParadox& tabla);

// The companions of a table that pxlib does not write, written byte by byte in the
// layouts the migration reads (dbtranslate/ValidacionesParadox.h and IndicesParadox.h):

// The validity checks of one field (numbered from 1): values of the field's type, a
// null QVariant for none; for a Date, Time or Timestamp field the text kHoy stands for
// "today" (the date of the day, the time of the moment).
inline constexpr const char* kHoy = "HOY";
struct ValidacionParadox {
    int campo = 0;
    bool requerido = false;
    QVariant minimo{};
    QVariant maximo{};
    QVariant defecto{};
};
// <folder>/<name>.VAL with one entry per check, in the order given.
void EscribeValidaciones(const QString& carpeta, const TablaParadox& tabla,
                         const std::vector<ValidacionParadox>& validaciones);

// A secondary index over the fields numbered `campos` (from 1).
struct IndiceParadox {
    QString nombre{};  // an index over several fields
    std::vector<int> campos{};
    bool descendente = false;
};
// The header of the index file, without entries: <name>.X<hh> (one field, hh its
// number in hexadecimal) or <name>.XG<n> (several fields, n given).
void EscribeIndiceSecundario(const QString& carpeta, const TablaParadox& tabla,
                             const IndiceParadox& indice, int n = 0);

}  // namespace sa::oldfixture
