// The informative texts' files: the entity form against bytes worked out by hand, the
// file created when missing, names found in any case, one way of saving whatever path
// saves, and the list of changed files in Tienda.ini.
#include "textos/TextosInformativos.h"

#include "settings/TiendaIni.h"
#include "testsupport/TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

using namespace sa::storeadmin;
namespace fs = std::filesystem;
using sa::test::readFile;
using sa::test::TempDir;
using sa::test::writeFile;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A temporary store folder with an empty texts folder. The paths are built from dir, so dir has to
// stay the first member.
struct Carpetas {
    TempDir dir{"textos"};
    fs::path tienda = dir.path() / "Tienda3";
    fs::path textos = tienda / "Plantillas";
    Carpetas() { fs::create_directories(textos); }
    TextosInformativos textosInformativos() const { return {q(tienda), q(textos)}; }
};

}  // namespace

TEST(TextosInformativos, FileBytesBecomeTheEditedTextWithLettersAndPlainLineBreaks) {
    // "Qui&eacute;nes somos\r\nA&ntilde;o\r\n" by hand: two lines, two entities.
    const QByteArray archivo("Qui&eacute;nes somos\r\nA&ntilde;o\r\n");
    EXPECT_EQ(TextoDeArchivo(archivo), QStringLiteral("Quiénes somos\nAño"));
}

TEST(TextosInformativos, EditedTextBecomesEntitiesAndCrLfEndedLines) {
    // The first case is the exact reverse of the test above. The empty text still gives one CR LF,
    // the same bytes that Carga writes for a missing file.
    const struct {
        QString texto;
        QByteArray archivo;
    } casos[] = {
        {QStringLiteral("Quiénes somos\nAño"), "Qui&eacute;nes somos\r\nA&ntilde;o\r\n"},
        {QStringLiteral("ÁÉÍÓÚ áíú Ññ"),
         "&Aacute;&Eacute;&Iacute;&Oacute;&Uacute; &aacute;&iacute;&uacute; &Ntilde;&ntilde;\r\n"},
        {QString(), "\r\n"},
        // A letter without entity keeps its 1252 byte.
        {QStringLiteral("ü"), QByteArray("\xFC\r\n")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ArchivoDeTexto(c.texto), c.archivo) << c.texto.toStdString();
}

TEST(TextosInformativos, AMissingFileIsCreatedAsOneEmptyLineAndGivesAnEmptyText) {
    Carpetas c;
    const TextosInformativos t = c.textosInformativos();
    EXPECT_EQ(t.Carga(0), QString());
    // The file agrees with the empty text returned: loading "\r\n" removes its only line break and
    // leaves nothing.
    EXPECT_EQ(readFile(c.textos / "ConfirmTexto.html"), "\r\n");
}

TEST(TextosInformativos, AFileIsFoundWhateverTheCaseOfItsName) {
    Carpetas c;
    // The table spells this name "ConfirmTexto.html"; only the case differs.
    writeFile(c.textos / "confirmtexto.html", "Gracias\r\n");
    const TextosInformativos t = c.textosInformativos();
    EXPECT_EQ(t.Ruta(0), q(c.textos / "confirmtexto.html"));
    EXPECT_EQ(t.Carga(0), QStringLiteral("Gracias"));
    // Loading must not create a second file under the table's spelling. The check needs a file
    // system that tells case apart, where the two names are different files.
    EXPECT_FALSE(fs::exists(c.textos / "ConfirmTexto.html"));
}

TEST(TextosInformativos, SavingALoadedTextAgainGivesTheSameFile) {
    Carpetas c;
    const std::string original = "<p>Qui&eacute;nes</p>\r\n<p>somos</p>\r\n";
    writeFile(c.textos / "EsqQSomos.html", original);
    const TextosInformativos t = c.textosInformativos();
    // Repeating the round shows any drift: if loading kept the final line break, each save would
    // add a line, and the two lines would be five after three rounds.
    for (int vez = 0; vez < 3; ++vez) {
        t.Guarda(5, t.Carga(5));
        EXPECT_EQ(readFile(c.textos / "EsqQSomos.html"), original) << "save " << vez + 1;
    }
}

TEST(TextosInformativos, EachSaveListsTheFileInTiendaIniAndCancelForgetsTheList) {
    Carpetas c;
    const TextosInformativos t = c.textosInformativos();
    // Saved in the order 2, 3, 1, so the expected list shows that names are appended as they are
    // saved, not sorted by entry, and that a repeated name is kept.
    t.Guarda(2, QStringLiteral("uno"));
    t.Guarda(3, QStringLiteral("dos"));  // the same file as entry 2
    t.Guarda(1, QStringLiteral("tres"));
    EXPECT_EQ(TiendaIni(q(c.tienda)).QuienesSomos(),
              (QStringList{"CambioTexto.html", "CambioTexto.html", "Mensaje.html"}));
    t.Cancela();
    EXPECT_TRUE(TiendaIni(q(c.tienda)).QuienesSomos().isEmpty());
    // The text saved before the cancel is still there: only the list is cleared.
    EXPECT_EQ(readFile(c.textos / "Mensaje.html"), "tres\r\n");
}

TEST(TextosInformativos, AFailedWriteThrowsAndLeavesFileAndListAsTheyWere) {
    Carpetas c;
    // A folder where the file should be: no write can replace it (also as root).
    fs::create_directories(c.textos / "Mensaje.html" / "dentro");
    const TextosInformativos t = c.textosInformativos();
    EXPECT_THROW(t.Guarda(1, QStringLiteral("después")), sa::UserError);
    EXPECT_TRUE(fs::is_directory(c.textos / "Mensaje.html" / "dentro"));
    // The list stays empty because the write throws before Guarda gets to Tienda.ini.
    EXPECT_TRUE(TiendaIni(q(c.tienda)).QuienesSomos().isEmpty());
}

TEST(TextosInformativos, TheFoldersOfAStoreAndOfTheWizard) {
    EXPECT_EQ(CarpetaTextosTienda(QStringLiteral("/x/Tiendas/Tienda3")),
              QStringLiteral("/x/Tiendas/Tienda3/Plantillas/"));
    EXPECT_EQ(CarpetaTextosAsistente(QStringLiteral("\\x\\Tiendas\\Tienda3\\")),
              QStringLiteral("/x/Tiendas/Tienda3/Plantillas/QuienesSomos/"));
}
