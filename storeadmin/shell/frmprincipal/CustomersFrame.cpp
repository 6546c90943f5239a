#include "frmprincipal/CustomersFrame.h"

#include <QLayout>
#include <QTableView>

namespace sa::storeadmin {

CustomersFrame::CustomersFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmeClientes(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
}

void CustomersFrame::EnfocaRejilla() {
    Rejilla()->setFocus();
}

}  // namespace sa::storeadmin
