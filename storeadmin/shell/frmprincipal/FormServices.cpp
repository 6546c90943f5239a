#include "frmprincipal/FormServices.h"

#include "abretienda/FAbrirTn.h"
#include "asistente/FWTienda.h"
#include "empresaerp/FAcercaDe.h"
#include "empresaerp/FDatosTolvaneVaro.h"
#include "frmprincipal/MainWindowController.h"
#include "login/FAcceso.h"
#include "windowutils/WindowUtils.h"

namespace sa::storeadmin {

std::optional<int> FormServices::AbrirTienda() {
    TfrmAbrirTienda dialogo(m_dtm, *m_controlador, *this, &m_ventana);
    CentraSobreVentana(dialogo, &m_ventana);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.Seleccion();
}

std::optional<QString> FormServices::Acceso(sa::tabledb::Table& usuarios, int tienda,
                                            LoginMode modo) {
    TfrmAcceso acceso(usuarios, tienda, &m_ventana);
    if (modo == LoginMode::NuevaTienda)
        acceso.SetModo(QString::fromLatin1(kModoNuevaTienda));
    CentraSobreVentana(acceso, &m_ventana);
    if (acceso.exec() != QDialog::Accepted || acceso.Usuario().isEmpty())
        return std::nullopt;
    return acceso.Usuario();
}

bool FormServices::DatosTolvaneVaro(int tienda) {
    TfrmDatosTolvaneVaro dialogo(m_dtm, tienda, &m_ventana);
    CentraSobreVentana(dialogo, &m_ventana);
    return dialogo.exec() == QDialog::Accepted;
}

void FormServices::MuestraVentana(ModalWindow ventana) {
    if (ventana != ModalWindow::AcercaDe) {
        MainWindowServices::MuestraVentana(ventana);
        return;
    }
    TfrmAcercaDe acercaDe(&m_ventana);
    CentraSobreVentana(acercaDe, &m_ventana);
    acercaDe.exec();
}

WizardResult FormServices::NuevaTienda(bool traducir, int tiendaATraducir) {
    if (traducir)
        return MainWindowServices::NuevaTienda(traducir, tiendaATraducir);
    TfrmWNuevaTienda asistente(m_dtm, &m_ventana);
    CentraSobreVentana(asistente, &m_ventana);
    asistente.exec();
    if (asistente.Cancelada() || asistente.CreadaClave() < 0)
        return {};
    return {true, asistente.CreadaClave()};
}

}  // namespace sa::storeadmin
