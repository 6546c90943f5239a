// libDbCreate.so: the exports that StoreAdmin loads by name when it creates a store.
//
//   int CrearBaseDeDatosDel(const char* dictionaryFolder, const char* alias,
//                           const char* targetFolder)
//   const char* DbCreateLastError(void)
//
// CrearBaseDeDatosDel takes three zero-terminated UTF-8 texts: the folder of the data
// dictionary (the stores registry), the database definition to build
// ("Ventas15Tiendas" or "WEBEnviar"), and the target folder (a trailing separator is
// allowed). It answers 1 when every table of the definition was created, 0 when none
// was (the target is left as it was). No exception leaves the library: the reason of
// a failure is kept for DbCreateLastError, which answers it as UTF-8 text, or an
// empty text after a call that succeeded. The text belongs to the calling thread and
// stays valid until its next call of CrearBaseDeDatosDel; a caller copies it before it
// unloads the library.
#include "dbcreate/BaseDatos.h"

#include <exception>
#include <string>

namespace {

constexpr const char* kUnknown = "Error desconocido al crear la base de datos.";

thread_local std::string t_lastError;
// What DbCreateLastError answers: t_lastError, or kUnknown when the reason could not
// be kept (an empty reason would read as success).
thread_local const char* t_reason = "";

void remember(const char* reason) noexcept {
    t_reason = kUnknown;
    if (!reason || !*reason)
        return;
    try {
        t_lastError = reason;
        t_reason = t_lastError.c_str();
    } catch (...) {
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int CrearBaseDeDatosDel(
    const char* dictionaryFolder, const char* alias, const char* targetFolder) {
    t_reason = "";
    try {
        if (!dictionaryFolder || !alias || !targetFolder)
            throw sa::dbcreate::DbCreateError(
                QStringLiteral("Falta la carpeta del diccionario, el alias o la carpeta destino."));
        sa::dbcreate::createDatabaseOf(QString::fromUtf8(dictionaryFolder),
                                       QString::fromUtf8(alias), QString::fromUtf8(targetFolder));
        return 1;
    } catch (const std::exception& e) {
        remember(e.what());
    } catch (...) {
        remember(kUnknown);
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) const char* DbCreateLastError() {
    return t_reason;
}
