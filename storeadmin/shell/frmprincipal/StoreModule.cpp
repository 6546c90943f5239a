#include "frmprincipal/StoreModule.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace sa::storeadmin {

void StoreModule::HabilitaMenu(bool habilitado, int items) {
    QMenu* menu = Menu();
    if (!menu)
        return;
    const QList<QAction*> acciones = menu->actions();
    for (int i = 0; i < items && i < acciones.size(); ++i)
        acciones[i]->setEnabled(habilitado);
}

void StoreModule::Bloquea(bool bloqueada) {
    m_bloqueado = bloqueada;
    QWidget* marco = Marco();
    if (!marco)
        return;
    if (!m_candado) {
        // A disabled group keeps each of its actions disabled, also against the
        // action's own setEnabled(true), and refuses their triggers; enabled again, it
        // gives each the state last asked of it.
        m_candado = new QActionGroup(marco);
        m_candado->setObjectName(QStringLiteral("candadoTienda"));
        m_candado->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    }
    if (bloqueada)
        for (QAction* accion : marco->findChildren<QAction*>())
            // A submenu's own item stays, so the frame's menu can still be looked at.
            if (!accion->menu() && !accion->actionGroup())
                m_candado->addAction(accion);
    m_candado->setEnabled(!bloqueada);
}

}  // namespace sa::storeadmin
