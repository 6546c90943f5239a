// Launcher: the program the suite's shortcuts start instead of the product. It takes
// no arguments; everything is its start-up routine (launcher/LauncherStartUp.h), and
// it ends when that returns.
#include "launcher/HiloSplash.h"
#include "launcher/LauncherStartUp.h"
#include "ui/Translations.h"
#include "ui/WidgetMessages.h"
#include "winqt/QtPaths.h"

#include <QApplication>

int main(int argc, char** argv) {
    sa::ui::preferSpanishDates();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Launcher"));
    sa::ui::installWidgetMessages();
    sa::ui::installSpanishTranslations(app);
    sa::launcher::LauncherStartUp startUp(sa::win::programFolder(), [](const QString& texto) {
        sa::launcher::HiloSplash hilo;
        hilo.setTexto(texto);
        hilo.runAndWait();
    });
    startUp.Ejecuta();
    return 0;
}
