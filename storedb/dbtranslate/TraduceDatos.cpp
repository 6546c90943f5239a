#include "dbtranslate/TraduceDatos.h"

#include "messages/MessageService.h"
#include "settings/StoreAdminRegistry.h"
#include "winqt/QtPaths.h"

#include <QFileInfo>

namespace sa::dbtranslate {
namespace {

// The earlier version's stores registry, whose presence means there is something
// to migrate.
bool hayTiendasAnteriores(const QString& programFolder) {
    const QString tabla =
        sa::win::resolvedNoCase(programFolder + QStringLiteral("/Tiendas/Tiendas.db"));
    return QFileInfo(tabla).isFile();
}

}  // namespace

bool TraduceDatos(const QString& programFolder, const VentanaTraduccion& ventana) {
    const QString carpeta = sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(programFolder));
    sa::storeadmin::InstallKey registro(carpeta);
    if (!registro.Existe()) {
        sa::ui::showError(QStringLiteral("No existe información del registro."));
        return false;
    }
    if (registro.CambiaFormatoBD() == QStringLiteral("0"))
        return true;
    const bool resultado = hayTiendasAnteriores(carpeta) ? (ventana && ventana(carpeta)) : true;
    registro.SetCambiaFormatoBD(resultado ? QStringLiteral("0") : QStringLiteral("1"));
    return resultado;
}

}  // namespace sa::dbtranslate
