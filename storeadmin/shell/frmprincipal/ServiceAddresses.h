#pragma once
// The hosted service's addresses, as STOREADMIN.Ini's section "SERVICIO" gives them
// (the main window's service and web-store items open them).

#include <QString>

namespace sa::storeadmin {

struct ServiceAddresses {
    QString pagina;             // PAGINA: the service's home page
    QString tiendaEjemplo;      // TIENDAEJEMPLO: the example store's address
    QString nombre;             // NOMBRE: the service's web name (a menu caption)
    QString afiliados() const;  // the affiliate access page under `pagina`
    static ServiceAddresses Lee(const QString& carpetaPrograma);
};

}  // namespace sa::storeadmin
