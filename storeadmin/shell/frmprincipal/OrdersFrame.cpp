/*
 * Places the orders list in its page, restores the look this user saved and installs two callbacks
 * that open a modal customer or visitor window. Each callback builds its data object from the
 * store the calling frame works on, narrows that frame's rights and shows a failure in an error
 * box. Mode and key changes go straight on to the base frame.
 */
#include "frmprincipal/OrdersFrame.h"

#include "clientes/ClientesData.h"
#include "clientes/FClientesDetalle.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "visitantes/FVisitantesDetalle.h"
#include "visitantes/VisitantesData.h"

#include <QLayout>
#include <QTableView>

namespace sa::storeadmin {

OrdersFrame::OrdersFrame(TdtmPrincipal& dtm, QWidget* pagina) : TfmePedidos(dtm, pagina) {
    if (auto* capaPagina = pagina ? pagina->layout() : nullptr)
        capaPagina->addWidget(this);
    // The tool bar and the state fonts as this user left them.
    m_ajustes = std::make_unique<FrameSettings>(*this, *Barra(), ModuloEntorno::Pedidos, Rejilla());
    m_ajustes->Load();

    // Only dtm is captured, by reference, so it must outlive this callback; the frame to act on
    // comes as an argument. A frame without order data opens nothing and says nothing.
    abreCliente = [&dtm](TfmePedidos& marco, const QString& cliente) {
        PedidosData* d = marco.Datos();
        if (!d)
            return;
        try {
            ClientesData datos(d->Registro(), d->Tienda(), d->NumTienda());
            // The customer's own orders: rights 60, 61, 62, 63 and 64; from there it
            // opens neither customers nor visitors, nor mails.
            const DerechosPedidos r = marco.Derechos();
            // The flags are positional: the fifth to seventh and the ninth are false, so eliminar
            // must stay eighth.
            const DerechosPedidos pedidos{r.detalle, r.pagos, r.grabar,   r.cancelar, false,
                                          false,     false,   r.eliminar, false};
            TfrmClientesDetalle ventana(datos, {cliente}, 0, TfrmClientesDetalle::kModoUnico,
                                        pedidos, TfmePedidos::FuenteDe(dtm), &marco);
            // Blocks until the window closes; datos is declared before the window, so it is
            // destroyed after it.
            ventana.exec();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    };
    abreVisitante = [&dtm](TfmePedidos& marco, const QString& visitante) {
        PedidosData* d = marco.Datos();
        if (!d)
            return;
        try {
            VisitantesData datos(d->Registro(), d->Tienda(), d->NumTienda());
            // Rights 142, 60, 61, 62, 63 and 64: the visitor's "Grabar en Varo" follows
            // 142; its orders frame takes the order rights, in the frame's order.
            const DerechosPedidos r = marco.Derechos();
            const QList<bool> pedidos{r.detalle, r.pagos, r.grabar,   r.cancelar, false,
                                      false,     false,   r.eliminar, false};
            TfrmVisitantesDetalle ventana(datos, visitante, TfmePedidos::FuenteDe(dtm), pedidos,
                                          r.grabarVisitante, &marco);
            ventana.exec();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    };
}

// The mode is set before the key. The cast does no range check, so modo must already be a
// ModoPedidos value.
void OrdersFrame::AsignaModo(int modo, const QString& clave) {
    TfmePedidos::AsignaModo(static_cast<ModoPedidos>(modo));
    AsignaClave(clave);
}

void OrdersFrame::EnfocaRejilla() {
    Rejilla()->setFocus();
}

}  // namespace sa::storeadmin
