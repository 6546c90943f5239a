// Qt's own dialogs speak Spanish once the program installed the translations: the file
// dialogs (their type column included, which Qt files under a renamed class) and the
// print preview, and a system that names no language reads months in Spanish.
#include "ui/Translations.h"

#include "testsupport/TestSupport.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

using sa::ui::installSpanishTranslations;

TEST(Translations, QtsDialogsAndTheMonthsSpeakSpanish) {
    const bool sinIdioma = QLocale::system().language() == QLocale::C;
    ASSERT_TRUE(installSpanishTranslations(*QCoreApplication::instance()));
    struct Texto {
        const char* contexto;
        const char* ingles;
        const char* espanol;
    };
    for (const Texto& t :
         {Texto{"QFileDialog", "Look in:", "Buscar en:"},
          Texto{"QAbstractFileIconProvider", "Folder", "Carpeta"},
          Texto{"QAbstractFileIconProvider", "Drive", "Unidad"},
          Texto{"QPrintPreviewDialog", "Print Preview", "Previsualizar impresión"}}) {
        SCOPED_TRACE(t.ingles);
        EXPECT_EQ(QCoreApplication::translate(t.contexto, t.ingles), QString::fromUtf8(t.espanol));
    }
    sa::test::TempDir carpeta("carpeta");
    EXPECT_EQ(QAbstractFileIconProvider().type(
                  QFileInfo(QString::fromStdString(carpeta.path().string()))),
              QStringLiteral("Carpeta"));
    if (sinIdioma) {
        EXPECT_EQ(QLocale().language(), QLocale::Spanish);
        EXPECT_EQ(QLocale().monthName(12, QLocale::ShortFormat).left(3).toLower(),
                  QStringLiteral("dic"));
    }
}

// Qt reads the system's locale for its dialogs' dates when the application is made:
// a system that names no language gets Spanish dates; a language the user chose stays.
TEST(Translations, DatesAreSpanishOnlyWhereTheSystemNamesNoLanguage) {
    struct Caso {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        const char* esperado;  // LC_TIME afterwards, nullptr: unset
    };
    for (const Caso& c : {Caso{nullptr, nullptr, "C.UTF-8", "es_MX.UTF-8"},
                          Caso{nullptr, nullptr, nullptr, "es_MX.UTF-8"},
                          Caso{nullptr, "C", "POSIX", "es_MX.UTF-8"},
                          Caso{nullptr, nullptr, "fr_FR.UTF-8", nullptr},
                          Caso{nullptr, "de_DE.UTF-8", "C", "de_DE.UTF-8"},
                          Caso{"C.UTF-8", nullptr, "C", nullptr}}) {
        SCOPED_TRACE(std::string(c.lang ? c.lang : "-") + "/" + (c.lcTime ? c.lcTime : "-"));
        const auto pon = [](const char* nombre, const char* valor) {
            if (valor)
                qputenv(nombre, valor);
            else
                qunsetenv(nombre);
        };
        pon("LC_ALL", c.lcAll);
        pon("LC_TIME", c.lcTime);
        pon("LANG", c.lang);
        sa::ui::preferSpanishDates();
        if (c.esperado)
            EXPECT_EQ(qgetenv("LC_TIME"), QByteArray(c.esperado));
        else
            EXPECT_FALSE(qEnvironmentVariableIsSet("LC_TIME"));
    }
}

// Every file dialog speaks one vocabulary, that of the program's own Open and Save
// dialogs ("Buscar en:", "Nombre:", "Tipo:", files are "archivos"): Qt's own dialogs
// too, whose catalogue says "Ver en:" and "Nombre de fichero:".
TEST(Translations, QtsFileDialogsUseTheProgramsWords) {
    ASSERT_TRUE(installSpanishTranslations(*QCoreApplication::instance()));
    struct Texto {
        const char* contexto;
        const char* ingles;
        const char* espanol;
    };
    for (const Texto& t :
         {Texto{"QFileDialog", "Look in:", "Buscar en:"},
          Texto{"QFileDialog", "File &name:", "&Nombre:"},
          Texto{"QFileDialog", "Files of type:", "Tipo:"},
          Texto{"QFileDialog", "File Folder", "Carpeta"},
          Texto{"QFileDialog", "Show &hidden files", "Mostrar los arc&hivos ocultos"},
          Texto{"QFileDialog", "All Files (*)", "Todos los archivos (*)"},
          Texto{"QFileDialog", "%1 already exists.\nDo you want to replace it?",
                "El archivo %1 ya existe.\n¿Desea reemplazarlo?"},
          Texto{"QFileSystemModel", "Invalid filename", "Nombre de archivo no válido"}}) {
        SCOPED_TRACE(t.ingles);
        EXPECT_EQ(QCoreApplication::translate(t.contexto, t.ingles), QString::fromUtf8(t.espanol));
    }
}
