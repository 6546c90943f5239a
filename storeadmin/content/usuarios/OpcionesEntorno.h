#pragma once
// The environment options: how each toolbar of StoreAdmin's main window and of its
// six module frames is shown, and the font in which the orders list shows each order
// state. They are kept per user under the user's key (settings/StoreAdminRegistry.h),
// "<module>\OpEntorno" with module "General" for the main window:
//   ChecaConfTBar      the toolbar is shown (boolean, default true)
//   ItemCmbIcono       0 "Iconos grandes" (28 pixels), 1 "Iconos pequeños" (16; default)
//   ItemCmbTexto       0 "Mostrar etiquetas", 1 "Texto selectivo a la derecha" (default),
//                      2 "Sin etiquetas"
//   HabilitaEtiqIc, HabilitaEtiqTxt, HabilitaCmbIc, HabilitaCmbtxt
//                      the dialog's labels and lists enabled (they follow ChecaConfTBar)
// and under "Pedidos\OpEntorno" the eleven state fonts Font<state> in the form-settings
// text of a font with its colour ("1|clWindowText|-11|MS Sans Serif|fpDefault|8|[]").
//
// Applying the options to a toolbar: ChecaConfTBar shows or hides it; the text option
// puts labels under the icons, beside them, or leaves icons only (a button without a
// picture always keeps its label); the icon size is
// applied only where the picture library is present (the pictures come in those two
// sizes), so without it a choice is kept but changes nothing on screen. A value that
// cannot be read gives its default.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <array>

class QTableView;
class QToolBar;

namespace sa::storeadmin {

// The pages of the options dialog, in the order of its list.
enum class ModuloEntorno { General, Pedidos, Inventario, Clientes, Vendedores, Visitantes, Zonas };
inline constexpr int kNumModulosEntorno = 7;

enum class TextoBarra { Etiquetas = 0, SelectivoDerecha = 1, SinEtiquetas = 2 };
inline constexpr int kIconosGrandes = 28;
inline constexpr int kIconosPequenos = 16;

struct OpcionesBarra {
    bool visible = true;
    int icono = 1;  // 0 large, 1 small
    int texto = 1;  // TextoBarra
    int TamanoIcono() const { return icono == 0 ? kIconosGrandes : kIconosPequenos; }
    bool operator==(const OpcionesBarra&) const = default;
};

// The registry name of a module ("General", "Pedidos", "Inventarios", ...).
QString NombreModuloEntorno(ModuloEntorno modulo);
OpcionesBarra LeeOpcionesBarra(ModuloEntorno modulo);
void GrabaOpcionesBarra(ModuloEntorno modulo, const OpcionesBarra& opciones);

// Shows `opciones` on `barra`: visibility, label mode and, when `iconos`, the size.
void AplicaOpcionesBarra(QToolBar& barra, const OpcionesBarra& opciones, bool iconos);
// Whether the picture library is there (icon sizes apply only then).
bool HayImagenes();

// The order states, in the order of the dialog's grid, with their font choosers and
// stored value names, and the state's text as the orders list shows it (the stores
// registry's PEDIDOESTAT), by which the list finds a row's font.
struct EstadoPedido {
    const char* nombre;    // "Nuevo", "Cancelado", ...
    const char* selector;  // dlgNuevo, ...
    const char* valor;     // FontNuevo, ...
    const char* texto;     // "Nuevo", ..., "Remi_Fact", ...
};
const std::array<EstadoPedido, 11>& EstadosPedido();

struct FuenteEstado {
    QFont fuente;
    QColor color;
    bool operator==(const FuenteEstado&) const = default;
};
using FuentesEstado = std::array<FuenteEstado, 11>;

FuentesEstado LeeFuentesEstado();
void GrabaFuentesEstado(const FuentesEstado& fuentes);
// The form-settings text of a font and back. The stored default
// ("1|clWindowText|-11|MS Sans Serif|fpDefault|8|[]", the original forms' own font)
// and a text that does not convert give the program's font in the text colour.
QString TextoFuente(const FuenteEstado& f);
FuenteEstado FuenteDeTexto(const QString& texto);

// Draws the orders list's "Estatus" column (found by its header) with each state's
// font and colour (the state's text compared without regard to case; other texts as
// they are; a selected cell keeps the selection's text colour), and redraws the list.
// The drawing stays with the view.
void AplicaFuentesEstado(QTableView& lista, const FuentesEstado& fuentes);

}  // namespace sa::storeadmin
