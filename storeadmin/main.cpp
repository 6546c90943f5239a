// StoreAdmin: the store administration program. Everything from the first check to
// the end of the process is the entry routine StartUp (storeadmin/shell/startup);
// no command-line argument is read.
#include "startup/StartUp.h"
#include "ui/Translations.h"
#include "ui/WidgetMessages.h"
#include "winqt/QtPaths.h"

#include <QApplication>

int main(int argc, char** argv) {
    sa::ui::preferSpanishDates();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("StoreAdmin"));
    sa::ui::installWidgetMessages();
    sa::ui::installSpanishTranslations(app);
    return static_cast<int>(sa::storeadmin::StartUp(sa::win::programFolder()).Ejecuta());
}
