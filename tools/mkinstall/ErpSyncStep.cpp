/*
 * Reports whether the synchronizer program reached bin/, then walks the store folders and seeds
 * each empty ERPSYNC table. It must run after the programs are placed, since it only looks for the
 * program and does not put it there.
 */
#include "mkinstall/ErpSyncStep.h"

#include "tabledb/TableDb.h"

#include <QString>

#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {

namespace {

// Writes the ten rows when the store's table exists and is empty; true when it did.
bool seedStore(const fs::path& store) {
    sa::tabledb::Session session(QStringLiteral("mkinstall-erpsync"));
    sa::tabledb::Database db(session, QString::fromStdString(store.string()));
    if (!db.tableExists(QStringLiteral("ERPSYNC")))
        return false;
    sa::tabledb::Table table(db, QStringLiteral("ERPSYNC"));
    table.open();
    if (!table.isEmpty())
        return false;
    // The ten rows go in as one transaction. A partial set would make the table non-empty, and the
    // isEmpty test above would then keep later builds from completing it.
    sa::tabledb::Transaction transaction(db);
    for (int archivo : kArchivosErpSync) {
        table.append();
        table.setValue(QStringLiteral("ARCHIVO"), archivo);
        table.setValue(QStringLiteral("USUARIO"), QString());
        table.post();
    }
    transaction.commit();
    return true;
}

}  // namespace

void installErpSync(const Options& o, Report& report) {
    const fs::path program = o.target / "bin" / "ErpSync";
    report.lines.push_back(fs::is_regular_file(program)
                               ? std::string("bin/ErpSync: the ERP synchronizer")
                               : std::string("bin/ErpSync: not in this build"));
    const fs::path stores = o.target / "bin" / "Tiendas";
    std::error_code ec;
    // With the error code, a Tiendas folder that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(stores, ec)) {
        // Only a folder holding tablas.sqlite is taken for a store, so other entries are never
        // opened as databases.
        if (!entry.is_directory() || !fs::is_regular_file(entry.path() / "tablas.sqlite"))
            continue;
        try {
            if (seedStore(entry.path()))
                report.lines.push_back("bin/Tiendas/" + entry.path().filename().string() +
                                       ": the ten ErpSync.dat rows");
        } catch (const std::exception& e) {
            throw InstallError("cannot write ErpSync.dat of " + entry.path().string() + ": " +
                               e.what());
        }
    }
}

}  // namespace sa::install
