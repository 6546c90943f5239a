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

// The file dialogs in one vocabulary, the one of the program's own Open and Save dialogs
// (SRDlgs.h: "Buscar en:", "Nombre:", "Tipo:", "archivo"): Qt's catalogue says "Ver en:",
// "Nombre de fichero:" and mixes "fichero" with "archivo", and names a folder's type
// "Nueva carpeta". Installed after the catalogue, so that these win.
class FileDialogWords : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (!context || !sourceText)
            return {};
        for (const Word& w : kWords)
            if (qstrcmp(context, w.context) == 0 && qstrcmp(sourceText, w.english) == 0)
                return QString::fromUtf8(w.spanish);
        return {};
    }

    struct Word {
        const char* context;
        const char* english;
        const char* spanish;
    };
    static constexpr Word kWords[] = {
        {"QFileDialog", "Look in:", "Buscar en:"},
        {"QFileDialog", "File &name:", "&Nombre:"},
        {"QFileDialog", "Files of type:", "Tipo:"},
        {"QFileDialog", "Show &hidden files", "Mostrar los arc&hivos ocultos"},
        {"QFileDialog", "All Files (*)", "Todos los archivos (*)"},
        {"QFileDialog", "File Folder", "Carpeta"},
        {"QFileDialog", "Go to the parent directory", "Ir al directorio superior"},
        {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
         "El archivo %1 ya existe.\n¿Desea reemplazarlo?"},
        {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
         "%1\nArchivo no encontrado.\nVerifique que el nombre del archivo es correcto."},
        {"QFileSystemModel", "Invalid filename", "Nombre de archivo no válido"},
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
    const bool instalado = install(app, QStringLiteral("qtbase"));
    QCoreApplication::installTranslator(new FileDialogWords(&app));
    return instalado;
}

}  // namespace sa::ui
