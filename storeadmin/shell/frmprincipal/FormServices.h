#pragma once
// FormServices: the dialogs that the main window TfrmPrincipal shows itself (the
// open-store dialog TfrmAbrirTienda, the login TfrmAcceso, the ERP directories
// dialog TfrmDatosTolvaneVaro and the about box TfrmAcercaDe), behind the services
// interface of its controller; the other windows answer as MainWindowServices says.

#include "frmprincipal/MainWindowServices.h"

#include <optional>

class QWidget;

namespace sa::storeadmin {

class MainWindowController;
class TdtmPrincipal;

class FormServices : public MainWindowServices {
public:
    FormServices(TdtmPrincipal& dtm, QWidget& ventana) : m_dtm(dtm), m_ventana(ventana) {}
    void PonControlador(MainWindowController* controlador) { m_controlador = controlador; }

    std::optional<int> AbrirTienda() override;
    std::optional<QString> Acceso(sa::tabledb::Table& usuarios, int tienda,
                                  LoginMode modo) override;
    // The ERP directories dialog TfrmDatosTolvaneVaro for `tienda`.
    bool DatosTolvaneVaro(int tienda) override;
    // The about box; the other windows answer as MainWindowServices says.
    void MuestraVentana(ModalWindow ventana) override;
    // The new-store wizard TfrmWNuevaTienda; the translation of version-1.0 stores
    // answers as MainWindowServices says.
    bool AsistenteDisponible() const override { return true; }
    // The catalogue's inventory import exists: a store without products is asked for it.
    bool ImportacionInventarioDisponible() const override { return true; }
    WizardResult NuevaTienda(bool traducir, int tiendaATraducir) override;
    // The categorization dialog TfrmHacerClasificacion for WM_CLASIFICAR_INVENTARIO (the
    // new-store wizard's tasks): a non-zero `parametro` starts from the saved settings.
    int Clasificacion(int tienda, std::int64_t parametro, const QList<bool>& derechos) override;
    // The user reports: their preview TVistaPrevia (non-modal, one at a time) and their
    // printing, over the open store.
    bool VistaPreviaReporte(const QString& formato) override;
    void TiendaCambiada() override;
    void ImprimeReporte(const QString& formato) override;

private:
    TdtmPrincipal& m_dtm;
    QWidget& m_ventana;
    MainWindowController* m_controlador = nullptr;
};

}  // namespace sa::storeadmin
