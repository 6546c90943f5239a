// StoreAdmin: the store administration program. Everything from the first check to
// the end of the process is the entry routine Inicio (storeadmin/shell/startup);
// no command-line argument is read.
#include "Inicio.h"
#include "QtPaths.h"
#include "Translations.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("StoreAdmin"));
    sa::ui::installSpanishTranslations(app);
    return static_cast<int>(sa::storeadmin::Inicio(sa::win::programFolder()).Ejecuta());
}
