/*
 * Puts the sellers list in its page, restores its tool bar and gives its grid the keyboard focus
 * on request.
 */
#include "frmprincipal/SellersFrame.h"

#include <QLayout>
#include <QTableView>
#include <QToolBar>

namespace sa::storeadmin {

SellersFrame::SellersFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeVendedores(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
    // The tool bar as this user left it.
    m_ajustes =
        std::make_unique<FrameSettings>(*this, *findChild<QToolBar*>(), ModuloEntorno::Vendedores);
    // Needs the tool bar that the base constructor made, found above as a child of this frame.
    m_ajustes->Load();
}

void SellersFrame::EnfocaRejilla() {
    Rejilla()->setFocus();
}

}  // namespace sa::storeadmin
