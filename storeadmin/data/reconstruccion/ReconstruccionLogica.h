#pragma once
// The dictionary-driven creation and rebuild of store tables: the logical rebuild of
// one table (ReconstruccionLogica), which file control's logical verification and the
// store opening share, the opening check of one table (ReconstruccionLogicaExterna)
// and the creation of a missing table from the data dictionary (CreaTablaDiccionario).
//
// Definitions. A table's definition comes from the data dictionary in the stores
// registry's database: the DATABASE row of the definition ("Ventas15Tiendas" for a
// store, "WEBEnviar" for its transmission tables), the TABLAS row whose NOMBRE equals
// the table's name without regard to case, its CAMPOS rows in order and its INDICES
// rows. A field's type is TIPO - 1; its size is LONGITUD for String (TIPO 2), Blob
// (16) and Memo (17) and none for every other type.
//
// The rebuild. The table is opened exclusively; the work table "Cabezas_-_" (the old
// and new type and size of each field, held exclusively while the rebuild runs) and
// the new table "<name>_New" are made from the dictionary, replacing any left by an
// earlier rebuild; every record is copied field by field (a field keeps its value
// when the old table has a field of that name and the same type, or when an automatic
// key becomes an Integer; other fields stay empty; a record none of whose fields can
// be copied is not carried); then, in one transaction, the work table and an earlier
// old copy "_OLD<name>" are dropped, the table becomes "_OLD<name>" and the new table
// takes its name. A field whose type changed and a text longer than its new size are
// counted per field (the old copy keeps their values), so a caller can report them.
// How it is written is the caller's choice: in one transaction, for file control,
// which holds the store alone, so that a rebuild that fails or whose process ends
// half-way leaves nothing behind; or with the rows committed in batches, for the
// store opening, where other stations may be writing the store and no write
// transaction may keep them waiting long (a rebuild stopped half-way may then leave
// the work table and the new table, which the next rebuild replaces). Either way the
// table itself is as it was until the last transaction commits.
//
// The opening check. A table of the current layout is left alone; any other is
// rebuilt in batches. CONSECUTIVOS is always current: when the store lacks it and the
// model package lies beside the program, the package is unpacked into the store
// folder.
//
// The rebuild shows no message: its outcome says what happened and each caller tells
// it in its own words. The opening check's messages go through the message service
// with the system's texts; errors that the check does not report itself (a damaged
// model package, a folder without database while the package is unpacked) are thrown
// to the store opening.

#include "tabledb/TableDb.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace sa::storeadmin {

inline constexpr const char* kAliasTienda = "Ventas15Tiendas";
inline constexpr const char* kAliasEnvio = "WEBEnviar";
// The rebuild's work table in the store folder.
inline constexpr const char* kTablaCabezas = "Cabezas_-_";

// How a rebuild writes (see above).
enum class EscrituraReconstruccion {
    UnaTransaccion,  // all or nothing: nobody else has the store
    PorLotes,        // rows committed in batches: other stations may write the store
};

struct ResultadoReconstruccion {
    enum class Estado {
        Hecha,
        SinDefinicion,    // the dictionary has no definition of the store's database
        TablaNoAbierta,   // the store or the table could not be opened exclusively
        TrabajoNoCreado,  // the work table could not be made (e.g. held by another station)
        Fallida,          // the new table, the copy or the final swap failed
    };
    // What one field of the new table could not take over as it was.
    struct Perdida {
        QString campo;
        int tamano = 0;            // the new size
        long long vaciados = 0;    // values left out because the field changed type
        long long recortados = 0;  // texts longer than the new size
    };

    Estado estado = Estado::Fallida;
    QString tablaVieja;             // "_OLD<name>", where the old values stay
    std::vector<Perdida> perdidas;  // in the order of the new fields

    // One line per loss of the table `tabla`, for a warning or a details list.
    QStringList Avisos(const QString& tabla) const;
};

// The tables the store opening checks, in that order.
QStringList TablasVerificadasAlAbrir();

// Whether a table has the current layout (names compared in upper case; a table not
// in the opening check's list never has).
bool EsTablaActual(const tabledb::TableDef& tabla);

class TReconstruccionLogica {
public:
    // `sesion` opens the store folders; `registro` is the stores registry's database,
    // which holds the data dictionary; `paqueteModelo` the path of TModelo.pqt.
    TReconstruccionLogica(tabledb::Session& sesion, tabledb::Database& registro,
                          const QString& paqueteModelo);

    // Rebuilds `tabla` of the store in `carpeta` from the dictionary (see above);
    // `progreso` in per cent of the rows copied. A missing definition and the table
    // database's errors in the store end in the outcome (errors reading the dictionary
    // are thrown); a rebuild that does not end as Hecha leaves the table as it was.
    ResultadoReconstruccion ReconstruccionLogica(const QString& carpeta, const QString& tabla,
                                                 EscrituraReconstruccion escritura,
                                                 const tabledb::Progress& progreso = {});

    // The opening check and upgrade of one table of the store in `carpeta`.
    void ReconstruccionLogicaExterna(const QString& carpeta, const QString& tabla);

    // Creates `tabla` from the dictionary's definition `alias` in the database of
    // `carpeta`, which must exist. Throws tabledb errors (a table without fields in the
    // dictionary is refused by the table database).
    void CreaTablaDiccionario(const QString& carpeta, const QString& tabla,
                              const QString& alias = QString::fromLatin1(kAliasTienda));

    // The definition of `tabla` in the dictionary's definition `alias`, named `nombre`
    // (the table's own name when empty); throws NotFoundError when the dictionary has
    // no DATABASE row for the alias.
    tabledb::TableDef DefinicionDiccionario(const QString& alias, const QString& tabla,
                                            const QString& nombre = QString());

private:
    tabledb::Session& m_sesion;
    tabledb::Database& m_registro;
    QString m_paqueteModelo;
};

}  // namespace sa::storeadmin
