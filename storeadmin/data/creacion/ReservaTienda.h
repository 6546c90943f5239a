#pragma once
// The new-store wizard's work before the creation: reserving the store's number and
// folder, the template's informative texts copied for editing, and the checks of the
// wizard's pages.
//
// Reservation. The registry's CONTROL row is held in edit for the whole reservation,
// so two stations never take the same number: CONTROLTIENDA is the first candidate,
// a number whose folder <program folder>/Tiendas/Tienda<n> is on disk (a leftover) or
// that a TIENDAS row already has is passed over, and CONTROLTIENDA becomes the number
// taken plus one when the folder is ready. A failure cancels the edit (the counter
// keeps its value) and deletes the folder it made.

#include "error/Error.h"

#include <QString>
#include <QStringList>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

class TdtmPrincipal;
class TInterfaz;

// A page check that failed; the text is the one the standard error box shows.
class TiendaNuevaError : public sa::UserError {
public:
    explicit TiendaNuevaError(const QString& mensaje) : sa::UserError(mensaje.toStdString()) {}
    QString Mensaje() const { return QString::fromStdString(what()); }
};

struct TiendaReservada {
    int numero = -1;
    QString carpeta;
};

// Times the CONTROL row is tried again while another station holds it.
inline constexpr int kReintentosControl = 9;

// Reserves the next store number and its folder with its sub-folders, the program's
// pictures and the informative texts of template `plantilla` (none when empty).
TiendaReservada ReservaTienda(TdtmPrincipal& principal, const QString& plantilla);

// Copies the eleven informative texts (and, translating, the four texts of version
// 1.0 stores) from `origen` into `destino`, made when missing; a text missing in
// `origen` is skipped, one in `destino` replaced.
void CopiaTextosQuienesSomos(const QString& origen, const QString& destino, bool traduccion);

// Page 2's currency list from the ERP's currencies: "<number>.- <name>" per record
// (the record's first two characters and the twenty that follow, trimmed), only the
// first one for a company that keeps one currency. A failure of the read warns "No
// existen registros en el catálogo de monedas" and answers what was read.
QStringList ListaMonedasVaro(TInterfaz& interfaz, bool multimoneda);

// Page 1: the ERP program and data folders.
void VerificaRutasVaro(const QString& dirExeVaro, const QString& dirBdVaro);
// Page 2: name, e-mail, business kind and the affiliate key, unique among `tiendas`
// (the registry's TIENDAS, open) without regard to case.
void VerificaDatosTienda(const QString& nombre, const QString& correo, const QString& giro,
                         const QString& afiliado, bool traduccion, tabledb::Table& tiendas);

}  // namespace sa::storeadmin
