#pragma once
// CustomersFrame: the customers frame (TfmeClientes, storeadmin/content/clientes) as the
// main window's customers module: it lays itself into the module's page and answers
// StoreModule's calls with the frame's own routines.

#include "clientes/FClientes.h"
#include "frmprincipal/FrameSettings.h"
#include "frmprincipal/StoreModule.h"

#include <memory>

namespace sa::storeadmin {

class CustomersFrame : public TfmeClientes, public StoreModule {
public:
    CustomersFrame(TdtmPrincipal& dtm, QWidget* pagina);

    void Inicia(int tienda) override { IniciarClientes(tienda); }
    void AsignaDerechos(const QList<bool>& derechos) override {
        TfmeClientes::AsignaDerechos(derechos);
    }
    void HabilitaAcciones() override { TfmeClientes::HabilitaAcciones(); }
    void EnfocaRejilla() override;
    void Refresca() override { TfmeClientes::Refresca(); }
    QWidget* Marco() override { return this; }
    FrameSettings* Ajustes() override { return m_ajustes.get(); }
    QMenu* Menu() override { return TfmeClientes::Menu(); }
    QAction* AccionImportar() override { return TfmeClientes::AccionImportar(); }

private:
    std::unique_ptr<FrameSettings> m_ajustes;
};

}  // namespace sa::storeadmin
