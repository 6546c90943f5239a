#include "frmprincipal/CatalogueFrame.h"

#include "categoriza/FHacerClasificacion.h"

#include <QLayout>
#include <QToolBar>
#include <QTreeView>

namespace sa::storeadmin {

CatalogueFrame::CatalogueFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeMostrador(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
    // The tool bar as this user left it.
    m_ajustes = std::make_unique<FrameSettings>(*this, *Barra(), ModuloEntorno::Inventario);
    m_ajustes->Load();
}

void CatalogueFrame::EnfocaRejilla() {
    // The catalogue starts on its tree, the pane that decides what the grid shows.
    Arbol()->setFocus();
    Enfoca(Panel::Arbol);
}

int CatalogueFrame::Clasificar(bool recategorizar) {
    return TfrmHacerClasificacion::Clasifica(Principal(), Tienda(), recategorizar, Derechos(),
                                             this);
}

}  // namespace sa::storeadmin
