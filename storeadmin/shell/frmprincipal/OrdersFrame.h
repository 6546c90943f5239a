#pragma once
// OrdersFrame: the orders frame (TfmePedidos, storeadmin/content/pedidos) as the main
// window's orders module: it lays itself into the orders page and answers
// StoreModule's calls with the frame's own routines.

#include "frmprincipal/StoreModule.h"
#include "pedidos/FePedidos.h"

namespace sa::storeadmin {

class OrdersFrame : public TfmePedidos, public StoreModule {
public:
    OrdersFrame(TdtmPrincipal& dtm, QWidget* pagina);

    void Inicia(int tienda) override { IniciarPedidos(tienda); }
    void AsignaDerechos(const QList<bool>& derechos) override {
        TfmePedidos::AsignaDerechos(derechos);
    }
    void HabilitaAcciones() override { TfmePedidos::HabilitaAcciones(); }
    void EnfocaRejilla() override;
    void Refresca() override { TfmePedidos::Refresca(); }
    void AsignaModo(int modo, const QString& clave) override;
    void CierraTablas() override { TfmePedidos::CierraTablas(); }
    QWidget* Marco() override { return this; }
    QMenu* Menu() override { return TfmePedidos::Menu(); }
};

}  // namespace sa::storeadmin
