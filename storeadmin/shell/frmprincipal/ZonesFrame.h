#pragma once
// ZonesFrame: the zones frame (TfmeZonas, storeadmin/content/zonas) as the main
// window's shipments and taxes module: it lays itself into the module's page and
// answers StoreModule's calls with the frame's own routines.

#include "frmprincipal/FrameSettings.h"
#include "frmprincipal/StoreModule.h"
#include "zonas/FZonas.h"

#include <memory>

namespace sa::storeadmin {

class ZonesFrame : public TfmeZonas, public StoreModule {
public:
    ZonesFrame(TdtmPrincipal& dtm, QWidget* pagina);

    void Inicia(int tienda) override { IniciarZonas(tienda); }
    void AsignaDerechos(const QList<bool>& derechos) override {
        TfmeZonas::AsignaDerechos(derechos);
    }
    void HabilitaAcciones() override { TfmeZonas::HabilitaAcciones(); }
    void EnfocaRejilla() override;
    void Refresca() override { Recarga(ZonaActual()); }
    QWidget* Marco() override { return this; }
    FrameSettings* Ajustes() override { return m_ajustes.get(); }
    QMenu* Menu() override { return TfmeZonas::Menu(); }

private:
    std::unique_ptr<FrameSettings> m_ajustes;
};

}  // namespace sa::storeadmin
