#include "frmprincipal/OrdersFrame.h"

#include <QLayout>
#include <QTableView>

namespace sa::storeadmin {

OrdersFrame::OrdersFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmePedidos(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
}

void OrdersFrame::AsignaModo(int modo, const QString& clave) {
    TfmePedidos::AsignaModo(static_cast<ModoPedidos>(modo));
    AsignaClave(clave);
}

void OrdersFrame::EnfocaRejilla() {
    Rejilla()->setFocus();
}

}  // namespace sa::storeadmin
