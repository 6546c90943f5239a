#include "frmprincipal/VisitorsFrame.h"

#include <QLayout>
#include <QTableView>

namespace sa::storeadmin {

VisitorsFrame::VisitorsFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeVisitantes(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
}

void VisitorsFrame::EnfocaRejilla() {
    Rejilla()->setFocus();
}

}  // namespace sa::storeadmin
