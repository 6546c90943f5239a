// The small helpers: key filters, the number parser, the last path element and the
// removal of lock files.
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "utils/DefinesMerc.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace sa::storeadmin;

// The filter judges the text that the key would leave, not the key alone. An EditState is the
// text, the caret or selection start, and the selection length. Backspace in {"a1b", 1, 0} would
// leave "1b", so it is refused; in {"abc", 1, 0} it leaves "bc" and passes. A field left empty is
// accepted.
TEST(KeyFilters, AnAccessKeyNeverStartsWithADigit) {
    struct Caso {
        const char* quien;
        QChar tecla;
        EditState edicion;
        bool pasa;
    } casos[] = {
        {"digit first", u'7', {"", 0, 0}, false},
        {"letter first", u'a', {"", 0, 0}, true},
        {"dash first", u'-', {"", 0, 0}, true},
        {"underscore first", u'_', {"", 0, 0}, true},
        {"digit after a letter", u'7', {"a", 1, 0}, true},
        {"digit over a selection from the start", u'7', {"ab", 0, 2}, false},
        {"accented letter", u'ñ', {"a", 1, 0}, false},
        {"blank", u' ', {"a", 1, 0}, false},
        {"backspace bringing a digit first", kRetroceso, {"a1b", 1, 0}, false},
        {"backspace bringing a letter first", kRetroceso, {"abc", 1, 0}, true},
        {"backspace of a selection before a digit", kRetroceso, {"ab1", 0, 2}, false},
        {"backspace of everything", kRetroceso, {"ab", 0, 2}, true},
        {"backspace further on", kRetroceso, {"a1b", 2, 0}, true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FiltraTeclaClave(c.tecla, c.edicion), c.pasa) << c.quien;
}

// Here a digit may be typed into an empty field, unlike with the access key filter, yet Backspace
// is still refused when a digit would come first: {"a1", 1, 0} would leave "1".
TEST(KeyFilters, AlphanumericKeysAndDeleteFollowTheSameFirstCharacterRule) {
    EXPECT_TRUE(FiltraTeclaAlfanumerica(u'7', {"", 0, 0}));
    EXPECT_TRUE(FiltraTeclaAlfanumerica(u'Z', {"", 0, 0}));
    EXPECT_FALSE(FiltraTeclaAlfanumerica(u'.', {"", 0, 0}));
    EXPECT_FALSE(FiltraTeclaAlfanumerica(kRetroceso, {"a1", 1, 0}));

    // Delete takes the character after the caret, or the selection: {"a1", 0, 0} would leave "1"
    // and is refused, while {"ab1", 0, 0} leaves "b1" and passes.
    EXPECT_FALSE(FiltraSuprimirClave(kTeclaSuprimir, {"a1", 0, 0}));
    EXPECT_TRUE(FiltraSuprimirClave(kTeclaSuprimir, {"ab1", 0, 0}));
    EXPECT_FALSE(FiltraSuprimirClave(kTeclaSuprimir, {"ab1", 0, 2}));
    EXPECT_TRUE(FiltraSuprimirClave(kTeclaSuprimir, {"a1", 1, 0}));
    EXPECT_TRUE(FiltraSuprimirClave(kTeclaSuprimir, {"a", 0, 0}));
    // A key code other than kTeclaSuprimir passes, even on the text where Delete itself is
    // refused.
    EXPECT_TRUE(FiltraSuprimirClave(65, {"a1", 0, 0}));
}

// Spanish writes decimals with a comma, so a parser that followed the default locale would misread
// "12.5" in the first round.
TEST(NumberText, UsesThePointAsDecimalSeparatorUnderEveryLocale) {
    const QLocale antes;
    for (const QLocale& local : {QLocale(QLocale::Spanish, QLocale::Spain), QLocale::c()}) {
        QLocale::setDefault(local);
        EXPECT_DOUBLE_EQ(ConvierteTextoAFlotante(QStringLiteral("12.5")), 12.5);
        EXPECT_DOUBLE_EQ(ConvierteTextoAFlotante(QStringLiteral("-3")), -3.0);
        EXPECT_THROW(ConvierteTextoAFlotante(QStringLiteral("1.2.3")), ConversionError);
        EXPECT_THROW(ConvierteTextoAFlotante(QStringLiteral("doce")), ConversionError);
        EXPECT_THROW(ConvierteTextoAFlotante(QString()), ConversionError);
    }
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // later.
    QLocale::setDefault(antes);
}

TEST(PathText, TheNameIsWhatFollowsTheLastSlash) {
    EXPECT_EQ(ExtraeNombreDeRuta(QStringLiteral("Imagenes/foto.jpg")), QStringLiteral("foto.jpg"));
    EXPECT_EQ(ExtraeNombreDeRuta(QStringLiteral("a/b/c.gif")), QStringLiteral("c.gif"));
    EXPECT_EQ(ExtraeNombreDeRuta(QStringLiteral("foto.jpg")), QStringLiteral("foto.jpg"));
    // A path that ends in a slash has no name. A null QString equals an empty one, so either
    // result passes.
    EXPECT_EQ(ExtraeNombreDeRuta(QStringLiteral("Imagenes/")), QString());
}

// What counts is the last extension, whatever its case: "tablas.locks" and "d.lck.txt" stay.
TEST(LockFiles, OnlyTheEngineLockFilesAreDeletedAndNothingIsShown) {
    sa::ui::ScriptedMessages boxes;
    sa::test::TempDir dir("locks");
    for (const char* f : {"a.LCK", "b.net", "c.txt", "tablas.locks", "d.lck.txt"})
        sa::test::writeFile(dir / f, "x");
    BorraArchivosBloqueo(QString::fromStdString(dir.path().string()));
    EXPECT_EQ(sa::test::listTree(dir.path()),
              (std::vector<std::string>{"c.txt", "d.lck.txt", "tablas.locks"}));
    // The second call finds no lock files left, and this must be as silent as deleting them.
    BorraArchivosBloqueo(QString::fromStdString(dir.path().string()));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(DireccionWebTienda, AStoresAddressIsItsServerOnTheWebOrNoneBeforeItsFirstConnection) {
    const struct {
        const char* servidor;
        const char* direccion;
    } casos[] = {
        {"www.tradevo.com/mitienda", "http://www.tradevo.com/mitienda"},
        {" www.tradevo.com/mitienda ", "http://www.tradevo.com/mitienda"},
        {"0", ""},
        {"", ""},
        {"  ", ""},
        // The web store simulated in a folder of the installation.
        {"/inst/web/demo", "file:///inst/web/demo"},
        {"/inst/web//demo/", "file:///inst/web/demo"},
    };
    // Blanks around the server are dropped, and "0" counts as no server. A server that starts with
    // a slash becomes a file address, with doubled and trailing slashes removed.
    for (const auto& c : casos)
        EXPECT_EQ(DireccionWebTienda(QString::fromUtf8(c.servidor)), QString::fromUtf8(c.direccion))
            << c.servidor;
}
