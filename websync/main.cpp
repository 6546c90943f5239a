// WebSync: the web transmission companion that runs beside StoreAdmin in the
// notification area. Everything from the first check to the end of the process is the
// entry routine (transmisor/InicioTransmisor.h); no command-line argument is read.
#include "transmisor/InicioTransmisor.h"
#include "ui/Translations.h"
#include "ui/WidgetMessages.h"
#include "winqt/QtPaths.h"

#include <QApplication>

int main(int argc, char** argv) {
    sa::ui::preferSpanishDates();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WebSync"));
    sa::ui::installWidgetMessages();
    sa::ui::installSpanishTranslations(app);
    return static_cast<int>(sa::websync::InicioTransmisor(sa::win::programFolder()).Ejecuta());
}
