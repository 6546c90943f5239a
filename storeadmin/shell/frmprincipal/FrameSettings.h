#pragma once
// FrameSettings: a module frame's own form settings as the main window keeps them per
// user in the registry (TIniOut, ui/IniOut.h): loaded when the main window makes the
// frame, saved when the environment options are accepted, loaded again when the
// options dialog closes (so that what it only showed goes back).
//
// Values, under "\Software\TOLVANE\StoreAdmin\<module>\TBar" (module "Pedidos",
// "Inventarios", "Clientes", "Vendedores", "Visitantes", "Zonas"):
//   AlineaTBar             labels beside the pictures (else under them)
//   MuestraCaptionToolBar  labels shown
//   VisibleTBar            the tool bar shown
//   TamanoTBar             the bar fits its buttons (always so here; kept for the options)
//   TamanoBoton<name>      per button of the module (settings/StoreAdminRegistry.h's
//                          BotonesModulo): the button fits its own label; the buttons that
//                          do not share the width of the widest of them
//   AltoImagen, AnchoImagen  the pictures' size: 16, or 28 for the large pictures
// and for the orders frame under "\Software\TOLVANE\StoreAdmin\Pedidos\Listado" the
// eleven fonts of the order states, FontNuevo ... FontRemParDev, through the frame's
// font choosers dlgNuevo ... dlgRemParDev, with which its grid draws the "Estatus"
// cells (usuarios/OpcionesEntorno.h).
//
// The buttons show the picture library's pictures (utils/Recursos.h) in the size the
// settings give; without the library they keep their labels and a size chosen changes
// nothing on screen, though it is kept. A button that has no picture always shows its
// label. The object lives as long as its frame, which it is given.

#include "usuarios/OpcionesEntorno.h"

#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QTableView;
class QToolBar;
class QToolButton;
class QWidget;

namespace sa::ui {
class TIniOut;
}

namespace sa::storeadmin {

class FrameSettings {
public:
    // `lista`: the orders grid whose "Estatus" cells the state fonts draw (orders only).
    FrameSettings(QWidget& frame, QToolBar& bar, ModuloEntorno modulo, QTableView* lista = nullptr);
    ~FrameSettings();
    FrameSettings(const FrameSettings&) = delete;
    FrameSettings& operator=(const FrameSettings&) = delete;

    void Load();
    void Save();
    sa::ui::TIniOut& IniOut() { return *m_iniOut; }

    // An environment option shown on the bar before it is kept; the pictures' size
    // only with `iconos`.
    void Aplica(const OpcionesBarra& opciones, bool iconos);
    // What the bar shows, as an environment option.
    OpcionesBarra Opciones() const;

    // The state fonts (orders only).
    const FuentesEstado& Fuentes() const { return m_fuentes; }
    void PonFuentes(const FuentesEstado& fuentes);

    // The values a frame not made yet keeps, from the environment options accepted
    // for its module (and for the orders, the state fonts).
    static void GrabaOpciones(ModuloEntorno modulo, const OpcionesBarra& opciones);
    static void GrabaFuentes(const FuentesEstado& fuentes);

private:
    struct Boton {
        QString valor;  // "Correo": the value is "TamanoBoton" + this
        std::vector<QToolButton*> botones;
        bool ajustado = true;
    };
    void creaBotones(ModuloEntorno modulo);
    void creaFuentes();
    void muestra();
    void cargaImagenes();

    QWidget& m_frame;
    QToolBar& m_bar;
    QTableView* m_lista = nullptr;
    sa::ui::TIniOut* m_iniOut = nullptr;
    std::vector<Boton> m_botones;
    bool m_alineada = true;  // labels beside the pictures
    bool m_textos = true;    // labels shown
    bool m_ajustada = true;  // the bar fits its buttons
    int m_alto = kIconosPequenos;
    int m_ancho = kIconosPequenos;
    FuentesEstado m_fuentes;
};

}  // namespace sa::storeadmin
