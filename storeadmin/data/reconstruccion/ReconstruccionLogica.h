#pragma once
// The dictionary-driven creation and rebuild of store tables that the store opening
// runs: the opening check of one table (ReconstruccionLogicaExterna) and the creation
// of a missing table from the data dictionary (CreaTablaDiccionario).
//
// Definitions. A table's definition comes from the data dictionary in the stores
// registry's database: the DATABASE row of the definition ("Ventas15Tiendas" for a
// store, "WEBEnviar" for its transmission tables), the TABLAS row whose NOMBRE equals
// the table's name without regard to case, its CAMPOS rows in order and its INDICES
// rows. A field's type is TIPO - 1; its size is LONGITUD for String (TIPO 2), Blob
// (16) and Memo (17) and none for every other type.
//
// The opening check. A table of the current layout is left alone; any other is
// rebuilt: a new table "<name>_New" is created from the dictionary, every record is
// copied field by field (a field keeps its value when the old table has a field of
// that name and the same type, or when an automatic key becomes an Integer; other
// fields stay empty; a record none of whose fields can be copied is not carried), and
// then, in one transaction, an earlier old copy "_OLD<name>" is dropped, the table
// becomes "_OLD<name>" and the new table takes its name. A rebuild that fails leaves
// the table as it was; a "<name>_New" left by such a rebuild is replaced by the next.
// CONSECUTIVOS is always current: when the store lacks it and the model package lies
// beside the program, the package is unpacked into the store folder.
//
// Messages go through the message service with the system's texts; errors that the
// check does not report itself (a damaged model package, a folder without database
// while the package is unpacked) are thrown to the store opening.

#include "tabledb/TableDb.h"

#include <QString>
#include <QStringList>

namespace sa::storeadmin {

inline constexpr const char* kAliasTienda = "Ventas15Tiendas";
inline constexpr const char* kAliasEnvio = "WEBEnviar";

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
    void reconstruye(const QString& carpeta, const QString& tabla);
    tabledb::Session& m_sesion;
    tabledb::Database& m_registro;
    QString m_paqueteModelo;
};

}  // namespace sa::storeadmin
