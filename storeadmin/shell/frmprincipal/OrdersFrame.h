#pragma once
// OrdersFrame: the orders frame (TfmePedidos, storeadmin/content/pedidos) as the main
// window's orders module: it lays itself into the orders page, answers StoreModule's
// calls with the frame's own routines, keeps its tool bar and its state fonts
// (FrameSettings.h), and opens, for "Ver Datos del Cliente ...", the customer's window
// (with the order rights 60 to 64) or, for a counter sale, the visitor's (with right
// 142 and the order rights 60 to 64), which embed an orders frame of their own.

#include "frmprincipal/FrameSettings.h"
#include "frmprincipal/StoreModule.h"
#include "pedidos/FePedidos.h"

#include <memory>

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
    FrameSettings* Ajustes() override { return m_ajustes.get(); }
    QMenu* Menu() override { return TfmePedidos::Menu(); }

private:
    std::unique_ptr<FrameSettings> m_ajustes;
};

}  // namespace sa::storeadmin
