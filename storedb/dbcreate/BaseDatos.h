#pragma once
// Creation of a store's databases from the data dictionary (what DbCreate does).
//
// `TdmBaseDatos` keeps the two sessions of a creation: "Diccionario15", which reads
// the dictionary in the stores registry's folder, and "Tiendas15", which creates
// the new tables; their private folders are StoreAdmin/PrivDir/Diccionario and
// StoreAdmin/PrivDir/Nueva under the user's temporary folder. Nothing outlives one
// creation.
//
// Every table of the definition is created in one transaction: either all of them
// exist afterwards or none does, and a target that already holds any of them is left
// as it was. A database file that the creation itself made is removed again when the
// creation fails.

#include "dbcreate/Diccionario.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace sa::dbcreate {

class TdmBaseDatos {
public:
    TdmBaseDatos();
    ~TdmBaseDatos();
    TdmBaseDatos(const TdmBaseDatos&) = delete;
    TdmBaseDatos& operator=(const TdmBaseDatos&) = delete;

    // Makes the private folders when missing ("No se pudo crear el directorio
    // temporal." when it cannot), starts both sessions and opens the dictionary in
    // `dictionaryFolder`.
    void ConectaDiccionario(const QString& dictionaryFolder);
    // Creates every table of `alias` in the database of `targetFolder`, which must
    // exist; returns the names of the tables created.
    QStringList CreaTablas(const QString& alias, const QString& targetFolder);

private:
    std::unique_ptr<tabledb::Session> m_diccionario15;
    std::unique_ptr<tabledb::Session> m_tiendas15;
    std::unique_ptr<tabledb::Database> m_bdDiccionario15;
};

// The whole creation as the export runs it. Folders may be given in the callers'
// form: backslashes stand for slashes and a trailing separator is dropped. Throws
// with a message that names what is wrong.
QStringList createDatabaseOf(const QString& dictionaryFolder, const QString& alias,
                             const QString& targetFolder);

// A folder given by a caller, in this system's form.
QString callerFolder(const QString& folder);

}  // namespace sa::dbcreate
