/*
 * Runs the program from the engine check to the end of the event loop, with a Salida value for
 * every way out. The cheap checks come before the data modules and the main window, so a refused
 * start has little to undo. The window holds a reference to the central data module and the module
 * gets a plain pointer back, so the two must be linked after both exist and unlinked before either
 * goes.
 */
#include "Inicio.h"

#include "FInicio.h"
#include "FPrincipal.h"
#include "InstanciaUnica.h"
#include "MBitacora.h"
#include "MEliminacion.h"
#include "MPrincipal.h"
#include "MessageService.h"
#include "NamedMutex.h"
#include "SharedRecords.h"
#include "Traduccion.h"
#include "VerificaBDE.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace sa::storeadmin {

Inicio::Inicio(const QString& carpetaPrograma) : m_carpetaPrograma(carpetaPrograma) {}

Salida Inicio::Ejecuta() {
    if (!VerificaBDE()) {
        sa::ui::showMessage({sa::ui::MessageKind::Error, kCaptionSinBDE, kTextoSinBDE});
        return Salida::NoArranca;
    }
    try {
        ActivaLocalShare();
    } catch (const std::exception&) {
        // The switch has no effect on our engine; a registry that cannot be written
        // does not stop the start.
    }

    // Declared ahead of the endpoint, the modules and the window, so on an early return it is
    // destroyed after them.
    sa::win::NamedMutex mutex(kMercaloMutex);
    try {
        if (!mutex.tryLock()) {
            // The result is not looked at: a second start ends as Normal even when no window could
            // be reached.
            ActivaPrimeraInstancia();
            return Salida::Normal;
        }
    } catch (const std::exception&) {
        return Salida::NoArranca;
    }

    std::unique_ptr<sa::win::MessageEndpoint> endpoint;
    try {
        endpoint = std::make_unique<sa::win::MessageEndpoint>();
    } catch (const std::exception& e) {
        sa::ui::showError(QString::fromUtf8(e.what()));
        return Salida::NoArranca;
    }

    if (!LlamaTraduceDatos(m_carpetaPrograma))
        return Salida::SinTraduccion;

    // The splash deletes itself on close and the QPointer then turns null, hence the test before
    // each close below.
    QPointer<TfrmInicio> inicio = new TfrmInicio(m_carpetaPrograma);
    inicio->MuestraYPinta();

    // The module is declared before the window, so a return from a catch block destroys the window
    // while the module it refers to still exists.
    std::unique_ptr<TdtmPrincipal> dtmPrincipal;
    std::unique_ptr<TfrmPrincipal> frmPrincipal;
    std::unique_ptr<sa::changelog::TdtmBitacora> dtmBitacora;
    std::unique_ptr<TdtmEliminar> dtmEliminar;
    try {
        dtmPrincipal = std::make_unique<TdtmPrincipal>(m_carpetaPrograma);
        frmPrincipal = std::make_unique<TfrmPrincipal>(*dtmPrincipal, m_carpetaPrograma);
        dtmBitacora = std::make_unique<sa::changelog::TdtmBitacora>();
        dtmEliminar = std::make_unique<TdtmEliminar>();
    } catch (const ErrorPrincipal& e) {
        if (inicio)
            inicio->close();
        sa::ui::showError(e.Mensaje());
        return Salida::NoArranca;
    } catch (const std::exception& e) {
        if (inicio)
            inicio->close();
        sa::ui::showError(QString::fromUtf8(e.what()));
        return Salida::NoArranca;
    }
    dtmPrincipal->PonVentanaPrincipal(frmPrincipal.get());
    dtmPrincipal->PonBitacora(dtmBitacora.get());
    dtmPrincipal->PonEliminar(dtmEliminar.get());

    if (inicio)
        inicio->close();
    // The window comes up in the state its stored layout gave it.
    frmPrincipal->show();
    QApplication::exec();

    // Clearing the pointer first keeps the module from calling a window that is being destroyed.
    dtmPrincipal->PonVentanaPrincipal(nullptr);
    frmPrincipal.reset();
    dtmPrincipal.reset();
    dtmBitacora.reset();
    dtmEliminar.reset();
    endpoint.reset();
    // Unlocking last keeps another start from passing tryLock while this one is still closing
    // down.
    mutex.unlock();
    return Salida::Normal;
}

}  // namespace sa::storeadmin
