#include "frmprincipal/FormServices.h"

#include "abretienda/FAbrirTn.h"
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

}  // namespace sa::storeadmin
