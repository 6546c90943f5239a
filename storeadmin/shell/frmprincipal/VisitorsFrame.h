#pragma once
// VisitorsFrame: the visitors frame (TfmeVisitantes, storeadmin/content/visitantes) as
// the main window's visitors module: it lays itself into the visitors page and
// answers StoreModule's calls with the frame's own routines.

#include "frmprincipal/FrameSettings.h"
#include "frmprincipal/StoreModule.h"
#include "visitantes/FVisitantes.h"

#include <memory>

namespace sa::storeadmin {

class VisitorsFrame : public TfmeVisitantes, public StoreModule {
public:
    VisitorsFrame(TdtmPrincipal& dtm, QWidget* pagina);

    void Inicia(int tienda) override { IniciarVisitantes(tienda); }
    void AsignaDerechos(const QList<bool>& derechos) override {
        TfmeVisitantes::AsignaDerechos(derechos);
    }
    void HabilitaAcciones() override { TfmeVisitantes::HabilitaAcciones(); }
    void EnfocaRejilla() override;
    void Refresca() override { TfmeVisitantes::Refresca(); }
    QWidget* Marco() override { return this; }
    FrameSettings* Ajustes() override { return m_ajustes.get(); }
    QMenu* Menu() override { return TfmeVisitantes::Menu(); }

private:
    std::unique_ptr<FrameSettings> m_ajustes;
};

}  // namespace sa::storeadmin
