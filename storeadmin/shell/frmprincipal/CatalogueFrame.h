#pragma once
// CatalogueFrame: the catalogue frame (TfmeMostrador, storeadmin/content/catalogo) as
// the main window's inventory module: it lays itself into the inventory page and
// answers StoreModule's calls with the frame's own routines. Its "Clasificar..." opens
// the automatic categorization (storeadmin/content/categoriza), which sits above the
// frame because it shows its result in a catalogue frame of its own.

#include "catalogo/FMostrador.h"
#include "frmprincipal/FrameSettings.h"
#include "frmprincipal/StoreModule.h"

#include <memory>

namespace sa::storeadmin {

class CatalogueFrame : public TfmeMostrador, public StoreModule {
public:
    CatalogueFrame(TdtmPrincipal& dtm, QWidget* pagina);

    void Inicia(int tienda) override { IniciarMostrador(tienda); }
    void AsignaDerechos(const QList<bool>& derechos) override {
        TfmeMostrador::AsignaDerechos(derechos);
    }
    void HabilitaAcciones() override { TfmeMostrador::HabilitaAcciones(); }
    void EnfocaRejilla() override;
    void Refresca() override { Restaurar(); }
    QWidget* Marco() override { return this; }
    FrameSettings* Ajustes() override { return m_ajustes.get(); }
    QMenu* Menu() override { return TfmeMostrador::Menu(); }
    QMenu* MenuIrA() override { return TfmeMostrador::MenuIrA(); }
    QAction* AccionImportar() override { return TfmeMostrador::AccionImportar(); }

protected:
    int Clasificar(bool recategorizar) override;

private:
    std::unique_ptr<FrameSettings> m_ajustes;
};

}  // namespace sa::storeadmin
