/*
 * Puts the zones tree in its page and restores the tool bar this user last had.
 */
#include "frmprincipal/ZonesFrame.h"

#include <QLayout>
#include <QToolBar>
#include <QTreeView>

namespace sa::storeadmin {

ZonesFrame::ZonesFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeZonas(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
    // The tool bar as this user left it.
    m_ajustes =
        std::make_unique<FrameSettings>(*this, *findChild<QToolBar*>(), ModuloEntorno::Zonas);
    m_ajustes->Load();
}

// The interface speaks of a grid, but in this frame the tree view takes the keyboard focus.
void ZonesFrame::EnfocaRejilla() {
    Arbol()->setFocus();
}

}  // namespace sa::storeadmin
