/*
 * Writes a reinstalled store's row into the registry's TIENDAS table and answers which store
 * numbers are taken, free or next. The caller passes an open registry to each function, and that
 * database is the only state they share. A reinstall copies fields from the row in a separate
 * database file, which is deleted once the row is posted. The free-number search relies on the
 * registry lookup and also on the folders on disk. The counter in CONTROL is read and written
 * separately, so the search neither consults nor advances it.
 */
#include "respaldo/Respaldo.h"

#include "tabledb/TableDb.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFile>

namespace sa::storeadmin {

namespace {

const QString kTiendas = QStringLiteral("TIENDAS");

}  // namespace

Registration RegistraTiendaReinstalada(tabledb::Database& registry, const QString& copyFile,
                                       int key, const QString& folder, bool keepControlFlag) {
    Registration result;
    // When the file or table is missing, or no row qualifies below, the result goes back without
    // registered being set and the copy file stays on disk.
    if (!QFile::exists(copyFile) || !registry.tableExists(kTiendas))
        return result;
    {
        tabledb::Session session(QStringLiteral("Reinstalar"));
        tabledb::Database db = tabledb::Database::openFile(session, copyFile);
        tabledb::Table copy(db, kTiendas);
        copy.open();
        bool found = false;
        // The loop stops with the cursor on the first row whose TRADUCIDO sorts after "0" as text,
        // so "1" qualifies while "0" and an empty value do not. The field copying below reads from
        // that same row, so the cursor must not move in between.
        for (bool more = copy.first(); more && !copy.eof(); more = copy.next())
            if (copy.field(QStringLiteral("TRADUCIDO")).asString() > QStringLiteral("0")) {
                found = true;
                break;
            }
        if (!found)
            return result;

        tabledb::Table tiendas(registry, kTiendas);
        tiendas.open();
        tiendas.setIndexName(QString());
        if (tiendas.findKey({key})) {
            tiendas.edit();
        } else {
            tiendas.append();
            tiendas.setValue(QStringLiteral("CVE_TIENDA"), key);
        }
        // Read before the loop, because the loop overwrites this field.
        const bool flag = tiendas.field(QStringLiteral("ENRESTAURACION")).asBoolean();
        for (int i = 0; i < tiendas.fieldCount(); ++i) {
            tabledb::Field field = tiendas.field(i);
            const QString name = field.name().toUpper();
            // Fields the copy lacks keep what the row already holds; this test comes before the
            // special cases, so it applies to them too.
            if (!copy.hasField(field.name()))
                continue;
            if (name == QStringLiteral("DIR_LOCAL"))
                field.setString(folder);
            else if (name == QStringLiteral("CVE_TIENDA"))
                field.setInteger(key);
            else if (name == QStringLiteral("ENDESCARGA"))
                field.setBoolean(false);
            else if (name == QStringLiteral("ENRESTAURACION"))
                field.setBoolean(keepControlFlag && flag);
            else
                field.setValue(copy.field(field.name()).value());
        }
        // Set after the loop so that the copy's own MOV value cannot replace it.
        if (tiendas.hasField(QStringLiteral("MOV")))
            tiendas.setValue(QStringLiteral("MOV"), QStringLiteral("*"));
        tiendas.post();
        result.registered = true;
        result.missingAffiliateKey =
            tiendas.field(QStringLiteral("PUERTO")).asInteger() == 11001 &&
            tiendas.field(QStringLiteral("CVE_ASOCIADO")).asString().trimmed().isEmpty();
    }
    // Runs after the inner block ends, when the session, database and table on this file have been
    // destroyed.
    QFile::remove(copyFile);
    return result;
}

RegisteredStore FindRegisteredStore(tabledb::Database& registry, int key) {
    RegisteredStore store;
    tabledb::Table tiendas(registry, kTiendas);
    tiendas.open();
    tiendas.setIndexName(QString());
    // A negative key is never looked up and counts as not registered.
    if (key >= 0 && tiendas.findKey({key})) {
        store.exists = true;
        // As the main window reads it to open the store.
        store.folder = sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(
            tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed()));
        store.name = tiendas.field(QStringLiteral("NOMBRE_TIENDA")).asString();
    }
    return store;
}

// Creates the folder as well as choosing the number, so a second call with the same start moves on
// to another one. With from = 3, an existing Tienda3 folder and store 4 registered, the result is
// 5 and firstFolderTaken is true.
NewStore FreeStoreNumber(tabledb::Database& registry, const QString& registryFolder, int from) {
    NewStore store;
    const QDir parent(registryFolder);
    const auto folderOf = [&](int n) { return parent.filePath(QStringLiteral("Tienda%1").arg(n)); };
    store.firstFolderTaken = QFileInfo::exists(folderOf(from));
    // Numbers below 1 are never handed out, though firstFolderTaken still reports on the number as
    // given.
    int n = std::max(from, 1);
    while (QFileInfo::exists(folderOf(n)) || FindRegisteredStore(registry, n).exists)
        ++n;
    store.key = n;
    store.folder = folderOf(n);
    if (!parent.mkpath(store.folder))
        throw BackupError(BackupFailure::Failed, QStringLiteral("No se pudo crear el directorio.") +
                                                     QDir::toNativeSeparators(registryFolder));
    return store;
}

int NextStoreNumber(tabledb::Database& registry) {
    tabledb::Table control(registry, QStringLiteral("CONTROL"));
    control.open();
    // An empty CONTROL table means numbering starts at 1.
    if (!control.first())
        return 1;
    return static_cast<int>(control.field(QStringLiteral("CONTROLTIENDA")).asInteger());
}

void SetNextStoreNumber(tabledb::Database& registry, int next) {
    tabledb::Table control(registry, QStringLiteral("CONTROL"));
    control.open();
    // Reuses the first row when there is one, so repeated calls do not add rows.
    if (control.first()) {
        control.edit();
    } else {
        control.append();
    }
    control.setValue(QStringLiteral("CONTROLTIENDA"), next);
    control.post();
}

}  // namespace sa::storeadmin
