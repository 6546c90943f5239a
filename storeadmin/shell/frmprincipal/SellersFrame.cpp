#include "frmprincipal/SellersFrame.h"

#include <QLayout>
#include <QTableView>

namespace sa::storeadmin {

SellersFrame::SellersFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeVendedores(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
}

void SellersFrame::EnfocaRejilla() {
    Rejilla()->setFocus();
}

}  // namespace sa::storeadmin
