#include "frmprincipal/ServiceAddresses.h"

#include "settings/StoreAdminIni.h"

#include <QUrl>

namespace sa::storeadmin {
namespace {

const QString kSeccionServicio = QStringLiteral("SERVICIO");

}  // namespace

QString ServiceAddresses::afiliados() const {
    QString base = pagina;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/pls/sec/acceso.home_afil");
}

ServiceAddresses ServiceAddresses::Lee(const QString& carpetaPrograma) {
    StoreAdminIni ini(carpetaPrograma);
    ServiceAddresses d;
    d.pagina = ini.PaginaServicio();
    d.tiendaEjemplo = ini.TiendaEjemplo();
    d.nombre =
        ini.ini().readString(kSeccionServicio, QStringLiteral("NOMBRE"), QUrl(d.pagina).host());
    return d;
}

}  // namespace sa::storeadmin
