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
// A damaged file gives sa::Error, never a read outside the file's data: the fixed
// header is checked before pxlib sees it (record size, header and block sizes, the
// blocks within the file, the rows within the blocks, the field count), each field's
// length against its type, and the fields must fill the record exactly. BCD values
// are decoded here, whatever the locale's decimal separator.

#include "tabledb/Definitions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace sa::dbtranslate {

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
