#pragma once
// FormServices: the dialogs that the main window TfrmPrincipal shows itself (the
// open-store dialog TfrmAbrirTienda and the login TfrmAcceso), behind the services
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

private:
    TdtmPrincipal& m_dtm;
    QWidget& m_ventana;
    MainWindowController* m_controlador = nullptr;
};

}  // namespace sa::storeadmin
