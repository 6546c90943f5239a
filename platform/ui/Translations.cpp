#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <utility>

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

// Texts that Qt's own classes file under a context the Spanish catalogue knows by
// another name (the class was renamed after the catalogue was made): without this the
// help search that finds nothing, and the file dialogs' type column ("Folder"), speak
// English. A text the catalogue does not hold under the old name either has ours.
class RenamedContexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (!context || !sourceText)
            return {};
        for (const auto& [renamed, catalogued] : kRenamed) {
            if (qstrcmp(context, renamed) != 0)
                continue;
            QString catalogue =
                QCoreApplication::translate(catalogued, sourceText, disambiguation, n);
            if (catalogue == QLatin1String(sourceText) && disambiguation)
                catalogue = QCoreApplication::translate(catalogued, sourceText, nullptr, n);
            if (catalogue != QLatin1String(sourceText))
                return catalogue;
        }
        for (const auto& [english, spanish] : kOwn)
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(spanish);
        return {};
    }

    static constexpr std::pair<const char*, const char*> kRenamed[] = {
        {"QResultWidget", "QCLuceneResultWidget"},
        {"QAbstractFileIconProvider", "QFileDialog"},
    };
    static constexpr std::pair<const char*, const char*> kOwn[] = {
        {"Your search did not match any documents.",
         "Su búsqueda no encontró resultados en ninguno de los documentos."},
        {"(The reason for this might be that the documentation is still being indexed.)",
         "(Puede deberse a que la documentación aún se está indexando.)"},
    };
};

}  // namespace

namespace {

bool nombraIdioma(const QByteArray& valor) {
    return !valor.isEmpty() && valor != "C" && valor != "POSIX" && !valor.startsWith("C.");
}

}  // namespace

void preferSpanishDates() {
    // The locale of dates is LC_ALL's, else LC_TIME's, else LANG's; Qt reads it once,
    // when the application is made, for its own dialogs (the file dialog's dates).
    if (qEnvironmentVariableIsSet("LC_ALL") || nombraIdioma(qgetenv("LC_TIME")) ||
        nombraIdioma(qgetenv("LANG")))
        return;
    qputenv("LC_TIME", "es_MX.UTF-8");
}

bool installSpanishTranslations(QCoreApplication& app) {
    // The help window's search and index widgets are Qt's help library's own.
    // A system that names no language (the C locale) shows dates, months and numbers as
    // the system's Spanish-speaking users read them, in Qt's dialogs and in ours.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    install(app, QStringLiteral("qt_help"));
    QCoreApplication::installTranslator(new RenamedContexts(&app));
    return install(app, QStringLiteral("qtbase"));
}

}  // namespace sa::ui
