#include "frmprincipal/StoreModule.h"

#include <QAction>
#include <QMenu>

namespace sa::storeadmin {

void StoreModule::HabilitaMenu(bool habilitado, int items) {
    QMenu* menu = Menu();
    if (!menu)
        return;
    const QList<QAction*> acciones = menu->actions();
    for (int i = 0; i < items && i < acciones.size(); ++i)
        acciones[i]->setEnabled(habilitado);
}

}  // namespace sa::storeadmin
