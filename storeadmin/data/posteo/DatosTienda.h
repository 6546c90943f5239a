#pragma once
// What the postings read of a store's row in the stores registry (TIENDAS), and the
// errors they share.

#include <QString>

#include <string>

#include "error/Error.h"

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

// Another station holds or has already posted what this one was about to post.
class EUsuarioRed : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// A posting that cannot go on for a reason of ours (English text; the callers show
// the system's text for a failed posting).
class PosteoError : public sa::Error {
public:
    using sa::Error::Error;
};

namespace posteo {
inline constexpr const char* kRegistroBloqueado =
    "El registro se encuentra bloqueado por otro usuario en la red.";
}

struct TiendaVaro {
    int numero = 0;
    short empresa = 0;         // NUM_EMPRESA
    std::string dirExeVaro;    // DIR_EXEVARO
    std::string dirBdVaro;     // DIR_BDVARO
    bool secPedidos = false;   // SEC_PEDIDOS
    bool tiendaEnPed = false;  // TIENDAENPED
    bool venPedCli = false;    // VENPEDCLI
    bool venPedVis = false;    // VENPEDVIS
    QString cveVendedor;       // CVE_VENDEDOR
    QString cveFlete;          // CVE_FLETE
    QString cveMoneda;         // CVE_MONEDA
};

// The store's row of TIENDAS (opened when closed); PosteoError when it is missing.
TiendaVaro LeeTiendaVaro(sa::tabledb::Table& tiendas, int numero);

// The system's rule for a key: the trimmed text, as UTF-8.
std::string Recorta(const QString& texto);

}  // namespace sa::storeadmin
