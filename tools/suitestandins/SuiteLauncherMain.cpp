// SuiteLauncher (stand-in): see suitestandins/SuiteStandIn.h.
#include "messages/MessageService.h"
#include "suitestandins/SuiteStandIn.h"
#include "ui/WidgetMessages.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace {

// A desktop to show a box on.
bool hayPantalla() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* valor = std::getenv(variable); valor && *valor)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    // The Launcher's hand-over ("@") reads the answer file; the product's menu item
    // started the update service for the user, who is told what came of it.
    const bool usuario = !argumentos.value(0).endsWith(u'@') && hayPantalla();
    std::unique_ptr<QCoreApplication> app;
    if (usuario) {
        app = std::make_unique<QApplication>(argc, argv);
        sa::ui::installWidgetMessages();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    int numero = 1;
    const int estado = sa::standin::suiteLauncher(argumentos, &numero);
    if (usuario && !argumentos.value(0).isEmpty())
        sa::ui::showMessage({sa::ui::MessageKind::Information, sa::standin::kUpdateServiceCaption,
                             sa::standin::updateServiceText(numero)});
    return estado;
}
