#pragma once
// One table of the earlier version's format (a Paradox file "<name>.DB", its memos and
// blobs in "<name>.MB"), read through pxlib for the migration.
//
// pxlib reads the file's header, field list, primary key (the first fields of the
// record, as many as the header says) and the raw records; the values are taken from
// each record's bytes with pxlib's field decoders. Memo and blob values are read here
// from the record's blob pointer and the blob file (pxlib's own blob reader cannot be
// trusted with those files). Texts come as Windows-1252 bytes and are given back as
// Unicode. Secondary indexes (.Xnn/.Ynn) and validity checks (.VAL) are kept in files
// pxlib does not read; only the primary key is reported.
//
// A table that cannot be read is refused before pxlib sees it, with TablaIlegible
// naming the table, never a read outside the file's data nor a walk without end: the
// fixed header is checked (record size, header and block sizes, the blocks within the
// file, the rows within the blocks, the field count), an encrypted table (the
// encryption code of its header, at 0x25 for tables of version 3, at 0x5C from
// version 4 on) is refused as such, and the chain of data blocks is walked from the
// first one: every block within the file, none twice, the rows of each within its
// block, and as many rows in all as the header says. Then each field's length is
// checked against its type, and the fields must fill the record exactly. BCD values
// are decoded here, whatever the locale's decimal separator.

#include "error/Error.h"
#include "tabledb/Definitions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace sa::dbtranslate {

// An old table (or one of its files) that cannot be migrated. The text is the
// system's own, naming the table; the detail says what is wrong with the file.
class TablaIlegible : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// "La tabla X está dañada; no puede traducirse." with `detalle`.
[[noreturn]] void TablaDanada(const QString& tabla, const QString& detalle);

struct CampoParadox {
    QString nombre;
    int tipo = 0;      // the format's type number (pxlib's pxf* values)
    int longitud = 0;  // bytes in the record
    int decimales = 0;
    tabledb::FieldType tipoDestino = tabledb::FieldType::Unknown;
    int tamanoDestino = 0;  // characters, bytes or decimals as the table database counts them
};

class TablaParadox {
public:
    // Opens `archivo` for reading; throws sa::Error when pxlib cannot read it.
    explicit TablaParadox(const QString& archivo);
    ~TablaParadox();
    TablaParadox(const TablaParadox&) = delete;
    TablaParadox& operator=(const TablaParadox&) = delete;

    const QList<CampoParadox>& campos() const { return m_campos; }
    int camposLlave() const { return m_camposLlave; }
    int registros() const;
    // The values of record `numero` (0-based), one per field: QString, qint64, double,
    // bool, QDate, QTime, QDateTime, QByteArray, or a null QVariant for a blank field.
    QVariantList registro(int numero);

    // The tables of a folder: its "*.DB" files (any case), sorted by name.
    static QStringList tablasDeCarpeta(const QString& carpeta);

    // The value of a field of fixed layout from its bytes in a record (or a validity
    // check): an Alpha as its text up to the first NUL, the numbers, dates, times and
    // logicals decoded; a blank (all bytes zero) or a blob or Bytes field gives a
    // null QVariant.
    static QVariant valorFijo(const CampoParadox& campo, const unsigned char* datos);

private:
    QVariant valor(int campo, char* datos);
    QByteArray blob(const char* datos, int longitud);

    struct Estado;
    std::unique_ptr<Estado> m_estado;
    QList<CampoParadox> m_campos;
    QList<int> m_desplazamientos;
    int m_camposLlave = 0;
};

}  // namespace sa::dbtranslate
