#include "frmprincipal/ZonesFrame.h"

#include <QLayout>
#include <QTreeView>

namespace sa::storeadmin {

ZonesFrame::ZonesFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeZonas(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
}

void ZonesFrame::EnfocaRejilla() {
    Arbol()->setFocus();
}

}  // namespace sa::storeadmin
