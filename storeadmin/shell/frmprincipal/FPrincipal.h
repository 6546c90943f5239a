#pragma once
// TfrmPrincipal: StoreAdmin's main window, the widgets over MainWindowController
// (MainWindowController.h), which holds all of its behaviour.
//
// Layout, top to bottom: the main menu ("&Archivo", "&Procesos", "&Ir a", the active
// module frame's menu, "&Utilerías", "A&yuda"); the tool bar ("&Ir a..." with the
// modules' drop-down, open, new and close store, "Transmitir" with its drop-down,
// "Sincronizar con Varo", "Bloquear tienda"); the title band NetGradient1 with the
// active module's title; the page control pgTiendaActual (one page per module and the
// blank page of a locked store; shown only while a store is open); the status bar
// with four panels: the hint (40 %), ErpSync's and WebSync's status lines and
// "Usuario:" with the access key (20 % each).
//
// Each action of Actions.h is one widget action; a command goes to the controller,
// and every change of the controller's state is copied into the widgets. The module
// frames are made on first use, parented on their page (until a module has its own
// frame, a placeholder page says "No disponible en esta versión").
//
// The layout (position, size, state) and the tool bar's settings (list style,
// captions, visibility, button sizes, picture sizes) are kept per user in the
// registry through IniOut1: under "Software\Tolvane\StoreAdmin\Principal" and
// "...\General\TBar", read when the window is made and written when it goes, unless
// it is minimized then. Each module frame keeps its own tool bar (and the orders frame
// its state fonts) through its FrameSettings, read when the frame is made. The
// environment options (usuarios/FOpciones.h) change the bars through those settings
// and keep them when accepted. F1 opens the help of the window in front
// (ApplicationHelp.h); the window's own context is its active module's.
//
// On its first show the window takes slot 0 of the handle table and registers itself
// as window 1 of the process's message endpoint; its handler answers the restore
// command of a second start (InstanciaUnica.h) before anything else. Closing tells
// the companions to quit and closes the open store. The window is the central data
// module's MainWindowLink (through the controller).

#include "frmprincipal/MainWindowController.h"
#include "usuarios/FOpciones.h"

#include <QIcon>
#include <QMainWindow>

#include <array>
#include <memory>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace sa::ui {
class TIniOut;
class TNetGradient;
}  // namespace sa::ui

namespace sa::storeadmin {

class ApplicationHelp;
class FormServices;
class FrameSettings;

class TfrmPrincipal : public QMainWindow, public MainWindowLink, public EntornoVentana {
public:
    TfrmPrincipal(TdtmPrincipal& dtm, const QString& carpetaPrograma, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // MainWindowLink, handed to the controller.
    std::int64_t EnviaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                              std::int64_t lParam) override;
    void PublicaMensaje(std::uint32_t mensaje, std::uint64_t wParam, std::int64_t lParam) override;
    void PonTitulo(const QString& titulo) override;

    // EntornoVentana: the environment options on the tool bar (through its stored
    // settings IniOut1) and on the module frames' bars; a frame's page applies the
    // stored options to its bar each time it is shown.
    QToolBar* BarraEntorno(ModuloEntorno modulo) override;
    QTableView* ListaPedidos() override;
    void AplicaBarraEntorno(ModuloEntorno modulo, const OpcionesBarra& opciones,
                            bool iconos) override;
    // What IniOut1 keeps of the tool bar is stored with the options, and so are the
    // module frames' own settings (FrameSettings.h); bringing the stored options back
    // leaves the window's layout alone and shows each frame's settings again.
    void GuardaEntorno() override;
    void RecargaEntorno() override;

    // The window's message handler (window 1 of the process's endpoint).
    std::int64_t Mensaje(const sa::win::Message& mensaje);

    MainWindowController& Controlador() { return *m_controlador; }
    bool TiendaAbierta() const { return m_controlador->TiendaAbierta(); }
    QAction* Action(sa::storeadmin::Action accion) const;
    QLabel* Panel(int panel) const { return m_paneles.at(static_cast<std::size_t>(panel)); }
    QLabel* PanelUsuario() const { return Panel(3); }
    QStackedWidget* pgTiendaActual() const { return m_paginas; }
    sa::ui::TNetGradient* NetGradient1() const { return m_banda; }
    sa::ui::TIniOut* IniOut1() const { return m_iniOut; }
    QToolBar* ToolBar1() const { return m_barra; }
    // The user-reports items Reporte0 ... Reporte9.
    QAction* Reporte(int item) const { return m_reportes.at(static_cast<std::size_t>(item)); }
    QMenu* MenuReportes() const { return m_menuReportes; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void creaAcciones();
    void creaMenus();
    void creaBarra();
    void creaAjustes();
    void ajustaBarra();
    void cargaImagenes();
    StoreModule* creaModulo(Module modulo);
    FrameSettings* AjustesDe(ModuloEntorno modulo);
    void actualiza();
    void combinaMenu();
    void armaMenuIrA(StoreModule& modulo);
    void actualizaImportar();

    std::unique_ptr<FormServices> m_servicios;
    std::unique_ptr<ApplicationHelp> m_ayuda;
    std::unique_ptr<MainWindowController> m_controlador;
    std::array<QAction*, kNumAcciones> m_acciones{};
    std::array<QWidget*, 7> m_pestanas{};
    QMenu* m_menuProcesos = nullptr;
    QMenu* m_menuIrA = nullptr;
    QMenu* m_menuUtilerias = nullptr;
    QMenu* m_menuReportes = nullptr;
    QMenu* m_popModulos = nullptr;
    QMenu* m_popTransmitir = nullptr;
    QMenu* m_menuModulo = nullptr;  // MenuModulo: the frame menu merged now
    QAction* m_importarDe = nullptr;
    QToolButton* m_btnVerModulos = nullptr;
    QToolButton* m_btnProcesosMasivos = nullptr;
    QToolBar* m_barra = nullptr;
    std::array<QAction*, kNumReportesMenu> m_reportes{};
    QIcon m_iconoBloquear;
    QIcon m_iconoDesbloquear;
    sa::ui::TIniOut* m_iniOut = nullptr;
    // The tool bar's settings as the stored form knows them.
    bool m_barraLista = true;
    bool m_barraTextos = true;
    bool m_barraAjustada = true;
    int m_altoImagenN = 16, m_anchoImagenN = 16, m_altoImagenR = 16, m_anchoImagenR = 16;
    sa::ui::TNetGradient* m_banda = nullptr;
    QStackedWidget* m_paginas = nullptr;
    std::array<QLabel*, 4> m_paneles{};
    bool m_mostrada = false;
};

}  // namespace sa::storeadmin
