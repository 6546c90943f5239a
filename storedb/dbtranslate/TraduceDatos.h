#pragma once
// DbTranslate: the one-time migration of an earlier version's stores into the current
// database format, which StoreAdmin asks for at every start before anything else.
//
// The product's install key (root and path named by SuiteConfig.Ini in the program
// folder) holds `CambiaFormatoBD`: "0" once the migration is done or was not needed,
// "1" while it is pending or failed. TraduceDatos:
//   1. opens that key without creating it; when it does not exist: the error box
//      "No existe información del registro.", result false, nothing written;
//   2. `CambiaFormatoBD` "0": result true at once;
//   3. otherwise, when the earlier version's registry table Tiendas/Tiendas.db (any
//      case) lies in the program folder there is something to migrate, and the result
//      is the migration's; the same when an earlier run left stores for a later start
//      (TiendasPorTraducir) and the folder of one of them is found again; else the
//      result is true;
//   4. `CambiaFormatoBD` := "0" when the result is true and no store is left for a
//      later start, else "1".
// The migration itself is the modal window "Traducción de datos" (TfrmTraduce.h over
// TraduccionDatos.h), handed in by the caller so that this part needs no widgets: it
// answers whether the migration succeeded. Once it has, the old files carry the
// suffix ".migrado", so a lost value finds nothing to migrate.
//
// Boxes go through the message service. The export of libDbTranslate.so is
// DbTranslateExport.cpp.

#include <QString>

#include <functional>

namespace sa::dbtranslate {

// Runs the migration for a program folder; true when it succeeded.
using VentanaTraduccion = std::function<bool(const QString& programFolder)>;

// `programFolder` may end in "/" or "\" (or not).
bool TraduceDatos(const QString& programFolder, const VentanaTraduccion& ventana);

}  // namespace sa::dbtranslate
