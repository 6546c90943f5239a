#pragma once
// The hosted service's addresses, as STOREADMIN.Ini's section "SERVICIO" gives them
// (the main window's service and web-store items open them), and the name the items
// are captioned with.

#include <QString>

namespace sa::storeadmin {

// The service's name as the system's own texts call it ("hospedada en Tradevo"), which
// the menus show unless NOMBRE names it otherwise: its address is no caption.
inline constexpr const char* kNombrePredeterminado = "Tradevo";

struct ServiceAddresses {
    QString pagina;             // PAGINA: the service's home page
    QString tiendaEjemplo;      // TIENDAEJEMPLO: the example store's address
    QString nombre;             // NOMBRE: the service's name (menu captions)
    QString afiliados() const;  // the affiliate access page under `pagina`
    static ServiceAddresses Lee(const QString& carpetaPrograma);
};

}  // namespace sa::storeadmin
