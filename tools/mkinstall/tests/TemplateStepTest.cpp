// The design templates put beside the programs.
#include "mkinstall/Installation.h"
#include "mkinstall/TemplateStep.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using sa::test::TempDir;

namespace {

// Tests work on their own temporary data and installation folders. bin exists before the step
// runs, but bin/Plantillas does not, so a test can tell whether the step made it.
struct Templates : ::testing::Test {
    TempDir data{"data"};
    TempDir inst{"inst"};
    sa::install::Options options() const { return {inst.path(), inst / "build-bin", data.path()}; }
    void SetUp() override { fs::create_directories(inst / "bin"); }
    // Uses a new Report for each call, so the lines returned belong to that run alone. An empty
    // result means the step had nothing to tell.
    std::vector<std::string> install() {
        sa::install::Report report;
        sa::install::installTemplates(options(), report);
        return report.lines;
    }
};

}  // namespace

TEST_F(Templates, EachShippedTemplateIsCopiedWithItsFiles) {
    // estilo.ini is what makes the folder a template. The file in img lies one level down, to show
    // that subfolders are copied too.
    sa::test::writeFile(data / "plantillas/00070/estilo.ini", "[Estilo]\nDescripcion=Uno\n");
    sa::test::writeFile(data / "plantillas/00070/preliminar.gif", "GIF89a");
    sa::test::writeFile(data / "plantillas/00070/img/fondo.gif", "GIF89a");
    // Not a template: no description file.
    sa::test::writeFile(data / "plantillas/borrador/preliminar.gif", "GIF89a");
    // One line for the whole template, however many files it has, and none for the folder that was
    // passed over.
    EXPECT_EQ(install(), std::vector<std::string>{"bin/Plantillas/00070: design template"});
    EXPECT_EQ(sa::test::readFile(inst / "bin/Plantillas/00070/estilo.ini"),
              "[Estilo]\nDescripcion=Uno\n");
    EXPECT_EQ(sa::test::readFile(inst / "bin/Plantillas/00070/img/fondo.gif"), "GIF89a");
    EXPECT_FALSE(fs::exists(inst / "bin/Plantillas/borrador"));
    // Copies: the installed files are the installation's own.
    EXPECT_FALSE(fs::equivalent(inst / "bin/Plantillas/00070/estilo.ini",
                                data / "plantillas/00070/estilo.ini"));
    // Nothing left aside.
    std::vector<std::string> nombres;
    // Listing the whole folder catches a leftover under whatever name, not just an expected one.
    // The iterator gives no fixed order, which does not matter with one entry; with a second
    // template the names would need sorting before the comparison.
    for (const auto& e : fs::directory_iterator(inst / "bin/Plantillas"))
        nombres.push_back(e.path().filename().string());
    EXPECT_EQ(nombres, std::vector<std::string>{"00070"});
}

TEST_F(Templates, ATemplateThatIsThereAlreadyIsKept) {
    sa::test::writeFile(data / "plantillas/00070/estilo.ini", "shipped");
    sa::test::writeFile(inst / "bin/Plantillas/00070/estilo.ini", "adapted");
    // A template that is kept gives no line, unlike the report and zone scheme steps, which do
    // mention what they keep.
    EXPECT_TRUE(install().empty());
    EXPECT_EQ(sa::test::readFile(inst / "bin/Plantillas/00070/estilo.ini"), "adapted");
}

TEST_F(Templates, NothingHappensWhenTheDataShipsNoTemplates) {
    EXPECT_TRUE(install().empty());
    EXPECT_FALSE(fs::exists(inst / "bin/Plantillas"));
}

// The template the project ships: what StoreAdmin's template list needs of it.
TEST(ShippedTemplates, TheExampleStoresTemplateHasItsDescriptionPreviewAndTexts) {
    // Looks straight at the project's data folder; no installation is built and the fixture is not
    // used.
    const fs::path t = sa::install::defaultDataDir() / "plantillas/00070";
    for (const char* f :
         {"estilo.ini", "preliminar.gif", "asunto.txt", "body.txt", "cambiotexto.html",
          "confirmtexto.html", "correotexto.html", "EsqQSomos.html", "EsqServicios.html",
          "mensaje.html", "olvidotexto.html", "subject.txt", "txtCorreo.txt"})
        EXPECT_TRUE(fs::is_regular_file(t / f)) << f;
    // These six bytes are the signature of a GIF file, so an empty file or another image format
    // under this name fails. A GIF87a file would fail as well.
    EXPECT_EQ(sa::test::readFile(t / "preliminar.gif").substr(0, 6), "GIF89a");
}
