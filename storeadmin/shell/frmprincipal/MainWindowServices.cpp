#include "frmprincipal/MainWindowServices.h"

#include "messages/MessageService.h"
#include "principal/ArchEmp.h"

namespace sa::storeadmin {

// What the windows not built yet answer.

void MuestraNoDisponible() {
    ui::showNotAvailable();
}

bool MainWindowServices::DatosTolvaneVaro(int) {
    MuestraNoDisponible();
    return false;
}

bool MainWindowServices::ActualizaDllsVaro(const QString& dirExeVaro, const QString& version) {
    // A missing package is reported by the routine itself; any other failure reaches
    // the caller, which shows it.
    sa::storeadmin::ActualizaDllsVaro(dirExeVaro.toStdString(), version.toStdString());
    return true;
}

bool MainWindowServices::AsistenteDisponible() const {
    return false;
}

WizardResult MainWindowServices::NuevaTienda(bool, int) {
    MuestraNoDisponible();
    return {};
}

int MainWindowServices::Clasificacion(int, std::int64_t, const QList<bool>&) {
    MuestraNoDisponible();
    return 0;
}

void MainWindowServices::Busqueda(int, sa::win::WindowHandle) {
    MuestraNoDisponible();
}

void MainWindowServices::MuestraVentana(ModalWindow) {
    MuestraNoDisponible();
}

bool MainWindowServices::ImportacionInventarioDisponible() const {
    return false;
}

bool MainWindowServices::VistaPreviaReporte(const QString&) {
    MuestraNoDisponible();
    return true;
}

void MainWindowServices::ImprimeReporte(const QString&) {
    MuestraNoDisponible();
}

}  // namespace sa::storeadmin
