#include "startup/StartUp.h"

#include "changelog/MBitacora.h"
#include "frmprincipal/FPrincipal.h"
#include "interfaz/Interfaz.h"
#include "ipc/SharedRecords.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MEliminacion.h"
#include "principal/MPrincipal.h"
#include "startup/FInicio.h"
#include "startup/InstanciaUnica.h"
#include "startup/Traduccion.h"
#include "startup/VerificaBDE.h"
#include "winipc/NamedMutex.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace sa::storeadmin {

StartUp::StartUp(const QString& carpetaPrograma) : m_carpetaPrograma(carpetaPrograma) {}

StartUpResult StartUp::Ejecuta() {
    if (!VerificaBDE()) {
        sa::ui::showMessage({sa::ui::MessageKind::Error, kCaptionSinBDE, kTextoSinBDE});
        return StartUpResult::NoArranca;
    }
    try {
        ActivaLocalShare();
    } catch (const std::exception&) {
        // The switch has no effect on our engine; a registry that cannot be written
        // does not stop the start.
    }

    sa::win::NamedMutex mutex(kMercaloMutex);
    try {
        if (!mutex.tryLock()) {
            ActivaPrimeraInstancia();
            return StartUpResult::Normal;
        }
    } catch (const std::exception&) {
        return StartUpResult::NoArranca;
    }

    std::unique_ptr<sa::win::MessageEndpoint> endpoint;
    try {
        endpoint = std::make_unique<sa::win::MessageEndpoint>();
    } catch (const std::exception& e) {
        sa::ui::showError(sa::ui::boxText(e));
        return StartUpResult::NoArranca;
    }

    if (!LlamaTraduceDatos(m_carpetaPrograma))
        return StartUpResult::SinTraduccion;

    QPointer<TfrmInicio> inicio = new TfrmInicio(m_carpetaPrograma);
    inicio->MuestraYPinta();

    std::unique_ptr<TdtmPrincipal> dtmPrincipal;
    std::unique_ptr<TfrmPrincipal> frmPrincipal;
    std::unique_ptr<sa::changelog::TdtmBitacora> dtmBitacora;
    std::unique_ptr<TdtmEliminar> dtmEliminar;
    try {
        dtmPrincipal = std::make_unique<TdtmPrincipal>(m_carpetaPrograma);
        frmPrincipal = std::make_unique<TfrmPrincipal>(*dtmPrincipal, m_carpetaPrograma);
        dtmBitacora = std::make_unique<sa::changelog::TdtmBitacora>();
        dtmEliminar = std::make_unique<TdtmEliminar>();
    } catch (const std::exception& e) {
        // The data module's own texts (PrincipalError) are shown as they are.
        if (inicio)
            inicio->close();
        sa::ui::showError(sa::ui::boxText(e));
        return StartUpResult::NoArranca;
    }
    dtmPrincipal->PonVentanaPrincipal(frmPrincipal.get());
    dtmPrincipal->PonBitacora(dtmBitacora.get());
    dtmPrincipal->PonEliminar(dtmEliminar.get());

    if (inicio)
        inicio->close();
    // The window comes up in the state its stored layout gave it.
    frmPrincipal->show();
    QApplication::exec();

    dtmPrincipal->PonVentanaPrincipal(nullptr);
    frmPrincipal.reset();
    // The ERP connection ends before the program's static objects go: the link library
    // is still whole here.
    LiberaInterfaz();
    dtmPrincipal.reset();
    dtmBitacora.reset();
    dtmEliminar.reset();
    endpoint.reset();
    mutex.unlock();
    return StartUpResult::Normal;
}

}  // namespace sa::storeadmin
