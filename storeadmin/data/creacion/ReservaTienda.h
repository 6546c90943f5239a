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
//
// Translation of a version-1.0 store n. Its new folder is <program folder>/Tiendas/
// Tienda<n>, made afresh; the 1.0 store is <1.0 folder>/Tiendas/Tienda<n>, the 1.0
// folder being STOREADMIN.Ini [TOLVANE_VARO] VENTAS10 (default the program folder).
// When both are the same folder (a 1.0 installation migrated in place) the 1.0 store
// is first renamed Tienda<n>.v10 beside it and read from there; undoing the folder
// renames it back. The 1.0 store's files are never deleted.

#include "error/Error.h"

#include <QString>
#include <QStringList>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

class TdtmPrincipal;
class TInterfaz;

// The field of the wizard's pages that a check refused (the wizard focuses it).
enum class CampoNuevaTienda { Ninguno, DirExeVaro, DirBdVaro, Nombre, Correo, Giro, Afiliado };

// A page check that failed; the text is the one the standard error box shows.
class TiendaNuevaError : public sa::UserError {
public:
    explicit TiendaNuevaError(const QString& mensaje,
                              CampoNuevaTienda campo = CampoNuevaTienda::Ninguno)
        : sa::UserError(mensaje.toStdString()), m_campo(campo) {}
    QString Mensaje() const { return QString::fromStdString(what()); }
    CampoNuevaTienda Campo() const { return m_campo; }

private:
    CampoNuevaTienda m_campo;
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

// The 1.0 installation folder (VENTAS10, default the program folder) and a store's
// folder in it.
QString Carpeta10(TdtmPrincipal& principal);
QString CarpetaTienda10(TdtmPrincipal& principal, int numero);
// TIENDAS has store `numero` registered from version 1.0 and not translated.
bool EsTiendaPorTraducir(TdtmPrincipal& principal, int numero);

struct CarpetaTraduccion {
    int numero = -1;
    QString carpeta;        // the new store's folder
    QString tienda10;       // where the 1.0 store is read from
    bool apartada = false;  // the 1.0 store was renamed aside (see above)
};
inline constexpr const char* kSufijoApartada10 = ".v10";

// Page 2's first Next in translation: the new folder with its sub-folders, the 1.0
// store's pictures and its informative texts (for editing). A failure undoes it.
CarpetaTraduccion PreparaCarpetaTraduccion(TdtmPrincipal& principal, int numero);
// Deletes the new folder and puts a 1.0 store renamed aside back in its place.
void DeshaceCarpetaTraduccion(TdtmPrincipal& principal, const CarpetaTraduccion& carpeta);
// After a translation that did not finish: the 1.0 store back in its folder (when it
// was renamed aside and the new folder is gone) and the row's DIR_LOCAL pointing at it.
void DevuelveTienda10(TdtmPrincipal& principal, int numero);

}  // namespace sa::storeadmin
