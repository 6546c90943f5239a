#pragma once
// StoreModule: what StoreAdmin's main window asks of a module frame (orders,
// catalogue, customers, visitors, zones, sellers). The window creates a frame the
// first time its module is entered, through the factory it is given, and keeps it
// until the window goes; the factory's frame is owned by the window's widgets (it is
// parented on its page), never by the controller. Each time the module is entered the
// window re-applies the frame's menu, its title, its rights and its start on the open
// store (MainWindowController::EntraModulo).
//
// The widget side (the frame itself, its menu, its "Ir a ..." submenu and its import
// action) is only used by the form; a frame that has none answers nullptr.

#include "frmprincipal/Actions.h"

#include <QActionGroup>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace sa::storeadmin {

class FrameSettings;

class StoreModule {
public:
    virtual ~StoreModule() = default;

    // The frame's start on the open store (IniciarPedidos, IniciarMostrador, ...).
    virtual void Inicia(int tienda) = 0;
    // The rights flags of the module's table (Actions.h), in that order.
    virtual void AsignaDerechos(const QList<bool>& derechos) = 0;
    virtual void HabilitaAcciones() = 0;
    virtual void EnfocaRejilla() = 0;
    // Data of the frame's kind changed elsewhere (WM_DATOS_CAMBIADOS; for the zones
    // frame WM_REFRESCAR_ZONAS): reread the open datasets and redraw.
    virtual void Refresca() = 0;
    // Orders frame only: the list's mode and person key, and closing its tables
    // before the store database goes.
    virtual void AsignaModo(int /*modo*/, const QString& /*clave*/) {}
    virtual void CierraTablas() {}
    // The first `items` items of the frame's menu enabled or disabled (the store lock
    // disables them; unlocking enables them again).
    virtual void HabilitaMenu(bool habilitado, int items);
    // The store lock: while `bloqueada`, none of the frame's own actions is enabled or
    // runs, whatever menu, tool button or shortcut reaches it, and the frame's own
    // enabling (run on every change of selection) cannot turn one on. Unlocking gives
    // each action the state the frame last set. Actions the frame made since the last
    // lock are taken in at the next.
    void Bloquea(bool bloqueada);
    bool Bloqueado() const { return m_bloqueado; }

    virtual QWidget* Marco() = 0;
    // The frame's own settings (its tool bar and, for the orders, the state fonts);
    // none for a frame that keeps none.
    virtual FrameSettings* Ajustes() { return nullptr; }
    virtual QMenu* Menu() { return nullptr; }
    virtual QMenu* MenuIrA() { return nullptr; }
    virtual QAction* AccionImportar() { return nullptr; }

private:
    // Holds the frame's actions while the store is locked; owned by the frame.
    QPointer<QActionGroup> m_candado;
    bool m_bloqueado = false;
};

// Makes the frame of a module (nullptr: the module has none).
using ModuleFactory = std::function<StoreModule*(Module)>;

// The orders frame's mode that lists every order.
inline constexpr int kModoTodosLosPedidos = 2;

}  // namespace sa::storeadmin
