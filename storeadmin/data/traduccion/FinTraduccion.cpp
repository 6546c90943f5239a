/*
 * Takes one store out of the 1.0 registry table and, separately, has TiendaIni restore its mode;
 * the two functions share no state.
 */
#include "traduccion/FinTraduccion.h"

#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>

namespace sa::storeadmin {

bool BorraTiendaDe10(const QString& carpeta10, int numero) {
    const QString registro =
        sa::win::resolvedNoCase(QDir(carpeta10).filePath(QStringLiteral("Tiendas")));
    // A folder without the database file ends here, before a temp folder or session is created.
    if (!QFileInfo(QDir(registro).filePath(QString::fromLatin1(tabledb::Database::kFileName)))
             .isFile())
        return false;
    const QString privada =
        QDir(QDir::tempPath()).filePath(QStringLiteral("StoreAdmin/BorraTiendaEn10"));
    // Creates missing parents too and accepts an existing folder, so repeated runs can reuse it.
    QDir().mkpath(privada);
    tabledb::Session sesion(QStringLiteral("BorradTienda"), privada);
    tabledb::Database base(sesion, registro);
    if (!base.tableExists(QStringLiteral("Tiendas")))
        return false;
    tabledb::Table tiendas(base, QStringLiteral("Tiendas"));
    tiendas.open();
    if (!tiendas.locate(QStringLiteral("CVE_TIENDA"), {numero}))
        return false;
    // Takes no key: it relies on the locate above having found the row.
    tiendas.deleteRecord();
    return true;
}

bool RestableceModoAutomatico(const QString& carpetaTienda) {
    return TiendaIni(carpetaTienda).AplicaCambiar();
}

}  // namespace sa::storeadmin
