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

// The help window's search results are written by a class that Qt's help library
// renamed, while the Spanish catalogue still files their texts under the old name:
// without this the search that finds nothing says so in English. Texts the catalogue
// does not hold have ours.
class ResultTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (!context || qstrcmp(context, kRenamed) != 0 || !sourceText)
            return {};
        const QString catalogue =
            QCoreApplication::translate(kCatalogued, sourceText, disambiguation, n);
        if (catalogue != QLatin1String(sourceText))
            return catalogue;
        for (const auto& [english, spanish] : kOwn)
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(spanish);
        return {};
    }

    static constexpr const char* kRenamed = "QResultWidget";
    static constexpr const char* kCatalogued = "QCLuceneResultWidget";
    static constexpr std::pair<const char*, const char*> kOwn[] = {
        {"Your search did not match any documents.",
         "Su búsqueda no encontró resultados en ninguno de los documentos."},
        {"(The reason for this might be that the documentation is still being indexed.)",
         "(Puede deberse a que la documentación aún se está indexando.)"},
    };
};

}  // namespace

bool installSpanishTranslations(QCoreApplication& app) {
    // The help window's search and index widgets are Qt's help library's own.
    install(app, QStringLiteral("qt_help"));
    QCoreApplication::installTranslator(new ResultTexts(&app));
    return install(app, QStringLiteral("qtbase"));
}

}  // namespace sa::ui
