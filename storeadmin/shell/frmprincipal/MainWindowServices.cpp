#include "frmprincipal/MainWindowServices.h"

#include "messages/MessageService.h"

namespace sa::storeadmin {

// What the windows not built yet answer.

void MuestraNoDisponible() {
    ui::showInformation(QString::fromUtf8(kNoDisponible));
}

bool MainWindowServices::DatosTolvaneVaro(int) {
    MuestraNoDisponible();
    return false;
}

bool MainWindowServices::ActualizaDllsVaro(const QString&, const QString&) {
    return false;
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

bool MainWindowServices::VistaPreviaReporte(const QString&) {
    MuestraNoDisponible();
    return true;
}

void MainWindowServices::ImprimeReporte(const QString&) {
    MuestraNoDisponible();
}

}  // namespace sa::storeadmin
