#pragma once
// SellersFrame: the sellers frame (TfmeVendedores, storeadmin/content/vendedores) as
// the main window's sellers module: it lays itself into the sellers page, answers
// StoreModule's calls with the frame's own routines and hands the main window its
// import action.

#include "frmprincipal/FrameSettings.h"
#include "frmprincipal/StoreModule.h"
#include "vendedores/FVendedores.h"

#include <memory>

namespace sa::storeadmin {

class SellersFrame : public TfmeVendedores, public StoreModule {
public:
    SellersFrame(TdtmPrincipal& dtm, QWidget* pagina);

    void Inicia(int tienda) override { IniciarVendedores(tienda); }
    void AsignaDerechos(const QList<bool>& derechos) override {
        TfmeVendedores::AsignaDerechos(derechos);
    }
    void HabilitaAcciones() override { TfmeVendedores::HabilitaAcciones(); }
    void EnfocaRejilla() override;
    void Refresca() override { TfmeVendedores::Refresca(); }
    QWidget* Marco() override { return this; }
    FrameSettings* Ajustes() override { return m_ajustes.get(); }
    QMenu* Menu() override { return TfmeVendedores::Menu(); }
    QAction* AccionImportar() override { return TfmeVendedores::AccionImportar(); }

private:
    std::unique_ptr<FrameSettings> m_ajustes;
};

}  // namespace sa::storeadmin
