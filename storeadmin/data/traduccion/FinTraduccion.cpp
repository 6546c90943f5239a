#include "traduccion/FinTraduccion.h"

#include "tabledb/TableDb.h"
#include "win/IniFile.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>

namespace sa::storeadmin {

bool BorraTiendaDe10(const QString& carpeta10, int numero) {
    const QString registro =
        sa::win::resolvedNoCase(QDir(carpeta10).filePath(QStringLiteral("Tiendas")));
    if (!QFileInfo(QDir(registro).filePath(QString::fromLatin1(tabledb::Database::kFileName)))
             .isFile())
        return false;
    const QString privada =
        QDir(QDir::tempPath()).filePath(QStringLiteral("StoreAdmin/BorraTiendaEn10"));
    QDir().mkpath(privada);
    tabledb::Session sesion(QStringLiteral("BorradTienda"), privada);
    tabledb::Database base(sesion, registro);
    if (!base.tableExists(QStringLiteral("Tiendas")))
        return false;
    tabledb::Table tiendas(base, QStringLiteral("Tiendas"));
    tiendas.open();
    if (!tiendas.locate(QStringLiteral("CVE_TIENDA"), {numero}))
        return false;
    tiendas.deleteRecord();
    return true;
}

bool RestableceModoAutomatico(const QString& carpetaTienda) {
    sa::win::IniFile ini(sa::win::toStdString(
        sa::win::resolvedNoCase(QDir(carpetaTienda).filePath(QStringLiteral("Tienda.ini")))));
    const char* kTray = "TRAY_Mercalo_Varo";
    if (!ini.readBool(kTray, "CAMBIAR", false))
        return false;
    ini.writeBool(kTray, "Manual", false);
    ini.writeBool(kTray, "Auto", true);
    ini.deleteKey(kTray, "CAMBIAR");
    return true;
}

}  // namespace sa::storeadmin
