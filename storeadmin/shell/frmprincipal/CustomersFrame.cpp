/*
 * Adds the customers frame to its page's layout, then loads its stored tool-bar settings; a null
 * page, or one without a layout, only skips the placement.
 */
#include "frmprincipal/CustomersFrame.h"

#include <QLayout>
#include <QTableView>
#include <QToolBar>

namespace sa::storeadmin {

CustomersFrame::CustomersFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeClientes(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
    // The tool bar as this user left it.
    m_ajustes =
        std::make_unique<FrameSettings>(*this, *findChild<QToolBar*>(), ModuloEntorno::Clientes);
    m_ajustes->Load();
}

void CustomersFrame::EnfocaRejilla() {
    Rejilla()->setFocus();
}

}  // namespace sa::storeadmin
