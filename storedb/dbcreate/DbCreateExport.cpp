// libDbCreate.so: the export that StoreAdmin loads by name when it creates a store.
//
//   void CrearBaseDeDatosDel(const char* dictionaryFolder, const char* alias,
//                            const char* targetFolder)
//
// Three zero-terminated UTF-8 texts: the folder of the data dictionary (the stores
// registry), the database definition to build ("Ventas15Tiendas" or "WEBEnviar"),
// and the target folder (a trailing separator is allowed). There is no result; no
// exception leaves the library: a failure is written to the standard error stream
// and the target is left as it was.
#include "BaseDatos.h"

#include <cstdio>
#include <exception>

extern "C" __attribute__((visibility("default"))) void CrearBaseDeDatosDel(
    const char* dictionaryFolder, const char* alias, const char* targetFolder) {
    try {
        if (!dictionaryFolder || !alias || !targetFolder)
            throw sa::dbcreate::DbCreateError(QStringLiteral("a folder or the alias is missing"));
        sa::dbcreate::createDatabaseOf(QString::fromUtf8(dictionaryFolder),
                                       QString::fromUtf8(alias), QString::fromUtf8(targetFolder));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "CrearBaseDeDatosDel: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "CrearBaseDeDatosDel: unknown failure\n");
    }
}
