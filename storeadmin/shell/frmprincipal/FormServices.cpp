/*
 * Runs the main window's dialogs for its controller and turns the way they end into plain results:
 * an empty optional, false, 0 or a default WizardResult when nothing came of them. The dialogs
 * built here live on the stack over m_ventana and run with exec(), so the call returns after its
 * dialog has closed and the answer is read before the object goes. The report editor is reached
 * through static calls instead, so that TiendaCambiada can find it again later. PonControlador
 * must have been called before AbrirTienda; the zones refresh and the wizard's link are skipped
 * while there is no controller.
 */
#include "frmprincipal/FormServices.h"

#include "abretienda/FAbrirTn.h"
#include "asistente/FWTienda.h"
#include "categoriza/FHacerClasificacion.h"
#include "configuracion/FConfiguracion.h"
#include "controlarchivos/FControlArchivos.h"
#include "empresaerp/FAcercaDe.h"
#include "empresaerp/FDatosTolvaneVaro.h"
#include "frmprincipal/MainWindowController.h"
#include "ipc/Messages.h"
#include "login/FAcceso.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "reportes/FEditorReportes.h"
#include "reportes/FReporte.h"
#include "reportes/UserReports.h"
#include "tareas/FmeDecidirTarea.h"
#include "usuarios/FOpciones.h"
#include "usuarios/VentanasUsuarios.h"
#include "windowutils/WindowUtils.h"

#include <QApplication>

namespace sa::storeadmin {

std::optional<int> FormServices::AbrirTienda() {
    TfrmAbrirTienda dialogo(m_dtm, *m_controlador, *this, &m_ventana);
    CentraSobreVentana(dialogo, &m_ventana);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.Seleccion();
}

// The caller gets either a non-empty user or nothing: a dialog accepted with an empty user counts
// as no login. The mode is set before exec(), and a mode other than NuevaTienda leaves the dialog
// as it was built.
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

// A chain of tests in which a handled window returns at once. What is left at the end goes to the
// base class, except AcercaDe, whose dialog closes the function.
void FormServices::MuestraVentana(ModalWindow ventana) {
    if (ventana == ModalWindow::ControlArchivos) {
        // The dialog takes the database by reference, so a null pointer has to be stopped here,
        // with a message and no window.
        if (!m_dtm.BDStoreAdmin()) {
            ui::showError(QStringLiteral("Error en apertura de la tabla TIENDAS."));
            return;
        }
        TfrmControlArchivos control(*m_dtm.BDStoreAdmin(), m_dtm.CarpetaPrograma(),
                                    m_dtm.TiendaActual(), &m_ventana);
        CentraSobreVentana(control, &m_ventana);
        control.exec();
        return;
    }
    if (ventana == ModalWindow::Configuracion) {
        // What the dialog changed reaches the zones frame through WM_REFRESCAR_ZONAS.
        TfrmConfiguracion::Ejecuta(m_dtm, &m_ventana, [this] {
            if (m_controlador)
                m_controlador->EnviaMensaje(WM_REFRESCAR_ZONAS, 0, 0);
        });
        return;
    }
    if (ventana == ModalWindow::ReportesUsuario) {
        TfrmReporte reportes(m_dtm, &m_ventana);
        CentraSobreVentana(reportes, &m_ventana);
        reportes.exec();
        return;
    }
    if (ventana == ModalWindow::EditorReportes) {
        TfrmEditorReportes::Muestra(m_dtm);
        return;
    }
    if (ventana == ModalWindow::Usuarios) {
        MuestraControlUsuarios(m_dtm, m_ventana);
        return;
    }
    if (ventana == ModalWindow::CambiarContrasena) {
        MuestraCambioContrasena(m_dtm, m_ventana);
        return;
    }
    // m_ventana is known here as a plain QWidget, while the options need its EntornoVentana side.
    // Over a window without that side, Opciones falls through to the base class's answer.
    if (auto* entorno = dynamic_cast<EntornoVentana*>(&m_ventana);
        entorno && ventana == ModalWindow::Opciones) {
        MuestraOpcionesEntorno(*entorno, m_ventana);
        return;
    }
    if (ventana != ModalWindow::AcercaDe) {
        MainWindowServices::MuestraVentana(ventana);
        return;
    }
    TfrmAcercaDe acercaDe(m_dtm.CarpetaPrograma(), &m_ventana);
    CentraSobreVentana(acercaDe, &m_ventana);
    acercaDe.exec();
}

WizardResult FormServices::NuevaTienda(bool traducir, int tiendaATraducir) {
    TfrmWNuevaTienda asistente(m_dtm, &m_ventana);
    if (traducir) {
        // The version-1.0 store registered by the open-store dialog.
        try {
            // The translation is set before the wizard is shown. If it throws, the user sees the
            // message and the caller gets the same default result as for a cancelled wizard.
            asistente.PonTraduccion(tiendaATraducir);
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
            return {};
        }
    }
    CentraSobreVentana(asistente, &m_ventana);
    // WebSync's transmission result reaches the wizard's tasks page through this window.
    if (m_controlador)
        for (QWidget* hijo : asistente.findChildren<QWidget*>())
            if (auto* tareas = dynamic_cast<TfmeDecidirTarea*>(hijo))
                m_controlador->VentanaAsistente = tareas->Ventana();
    asistente.exec();
    // The wizard and its tasks page are destroyed on return, so the controller must not keep their
    // window handle after exec().
    if (m_controlador)
        m_controlador->VentanaAsistente = 0;
    // A negative key means that no store was made: -1 gives the default result, while 0 gives
    // {true, 0}.
    if (asistente.Cancelada() || asistente.CreadaClave() < 0)
        return {};
    return {true, asistente.CreadaClave()};
}

int FormServices::Clasificacion(int tienda, std::int64_t parametro, const QList<bool>& derechos) {
    // One inventory manager at a time among the stations (the catalogue frame holds
    // the lock already when it asks; the wizard's task does not).
    const InventoryLockScope bloqueo(m_dtm);
    // The 0 returned without the lock equals QDialog::Rejected, so the caller sees it as a
    // cancelled dialog. bloqueo is declared before the dialog and therefore outlives it.
    if (!bloqueo.Tomado())
        return 0;
    // Over the wizard when it asks, so that the dialog is not hidden behind it.
    QWidget* padre = QApplication::activeModalWidget();
    TfrmHacerClasificacion dialogo(m_dtm, padre ? padre : &m_ventana);
    CentraSobreVentana(dialogo, padre ? padre : &m_ventana);
    dialogo.AsignaDerechos(derechos);
    dialogo.IniciarClasificacion(tienda, parametro != 0);
    return dialogo.exec();
}

void FormServices::TiendaCambiada() {
    // The open designer follows the store.
    if (TfrmEditorReportes* editor = TfrmEditorReportes::Abierto())
        editor->SigueTienda();
}

bool FormServices::VistaPreviaReporte(const QString& formato) {
    return UserReports(m_dtm).VistaPrevia(formato);
}

// Unlike the preview, which hands its result to the caller, a failed printing is reported to the
// user here because the method returns nothing.
void FormServices::ImprimeReporte(const QString& formato) {
    if (!UserReports(m_dtm).Imprime(formato, &m_ventana))
        ui::showError(QStringLiteral("No es posible visualizar el reporte."));
}

}  // namespace sa::storeadmin
