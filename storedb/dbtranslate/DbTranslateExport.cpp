// libDbTranslate.so: the export that StoreAdmin loads from its program folder and
// calls at every start.
//
//   bool TraduceDatos(const char* programFolder)
//
// One zero-terminated UTF-8 text, the program folder (a trailing separator is
// allowed); the result is true when StoreAdmin may go on (see TraduceDatos.h). No
// exception leaves the library: an unexpected failure is written to the standard
// error stream and answers false.
#include "dbtranslate/TfrmTraduce.h"
#include "dbtranslate/TraduceDatos.h"

#include <cstdio>
#include <exception>

extern "C" __attribute__((visibility("default"))) bool TraduceDatos(const char* programFolder) {
    try {
        if (!programFolder)
            return false;
        return sa::dbtranslate::TraduceDatos(QString::fromUtf8(programFolder),
                                             sa::dbtranslate::MuestraVentanaTraduccion);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TraduceDatos: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "TraduceDatos: unknown failure\n");
    }
    return false;
}
