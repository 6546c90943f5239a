// ErpSync: the ERP synchronizer that runs beside StoreAdmin in the notification area.
// Everything from the first check to the end of the process is the entry routine
// (sincronizador/InicioSincronizador.h); no command-line argument is read.
#include "sincronizador/InicioSincronizador.h"
#include "sincronizador/InterfazErp.h"
#include "ui/Translations.h"
#include "ui/WidgetMessages.h"
#include "winqt/QtPaths.h"

#include <QApplication>

int main(int argc, char** argv) {
    sa::ui::preferSpanishDates();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ErpSync"));
    sa::ui::installWidgetMessages();
    sa::ui::installSpanishTranslations(app);
    // The ERP interface object: StoreAdmin's, with STOREADMIN.Ini beside the program.
    const QString carpeta = sa::win::programFolder();
    const auto ini = std::filesystem::path(carpeta.toStdString()) / "STOREADMIN.Ini";
    return static_cast<int>(
        sa::erpsync::InicioSincronizador(carpeta, sa::erpsync::creaInterfazErp(ini)).Ejecuta());
}
