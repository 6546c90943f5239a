/*
 * Reads the service's settings from the program folder's ini file and builds the affiliate page's
 * address from the home page.
 */
#include "frmprincipal/ServiceAddresses.h"

#include "settings/StoreAdminIni.h"

namespace sa::storeadmin {
namespace {

const QString kSeccionServicio = QStringLiteral("SERVICIO");

}  // namespace

QString ServiceAddresses::afiliados() const {
    // Drops every trailing slash, so a base ending in two still meets the path with just one.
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
    d.nombre = ini.ini()
                   .readString(kSeccionServicio, QStringLiteral("NOMBRE"),
                               QString::fromLatin1(kNombrePredeterminado))
                   .trimmed();
    // A NOMBRE of spaces only is empty once trimmed, so the default name is applied here too.
    if (d.nombre.isEmpty())
        d.nombre = QString::fromLatin1(kNombrePredeterminado);
    return d;
}

}  // namespace sa::storeadmin
