#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace sa::ui {

namespace {

bool install(QCoreApplication& app, const QString& catalogue) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Spanish), catalogue, QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace

bool installSpanishTranslations(QCoreApplication& app) {
    // The help window's search and index widgets are Qt's help library's own.
    install(app, QStringLiteral("qt_help"));
    return install(app, QStringLiteral("qtbase"));
}

}  // namespace sa::ui
