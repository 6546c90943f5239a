#include "mkinstall/Installation.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using sa::test::TempDir;

namespace {

ino_t inodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(InstallationHelp, CopiesTheShippedHelpAndOnlyWhatIsMissingOrChanged) {
    TempDir build("build"), inst("inst");
    sa::test::writeFile(build / "bin/StoreAdmin", "binary");
    sa::test::writeFile(build / "data/help/merc15/portada.htm", "<h1>Portada</h1>");
    sa::test::writeFile(build / "data/help/merc15/Grabar como cliente.htm", "<h1>Grabar</h1>");
    sa::test::writeFile(build / "data/help/Editor/660.htm", "<h1>Editor</h1>");
    const sa::install::Options options{inst.path(), build / "bin", build / "data"};
    sa::install::buildInstallation(options);
    EXPECT_EQ(sa::test::listTree(inst / "bin/help"),
              (std::vector<std::string>{"Editor/", "Editor/660.htm", "merc15/",
                                        "merc15/Grabar como cliente.htm", "merc15/portada.htm"}));
    EXPECT_EQ(sa::test::readFile(inst / "bin/help/merc15/Grabar como cliente.htm"),
              "<h1>Grabar</h1>");

    // A second build copies nothing: every installed file stays the same file.
    const ino_t portada = inodeOf(inst / "bin/help/merc15/portada.htm");
    sa::install::Report again = sa::install::buildInstallation(options);
    EXPECT_EQ(inodeOf(inst / "bin/help/merc15/portada.htm"), portada);
    EXPECT_NE(
        std::find(again.lines.begin(), again.lines.end(), "bin/help/: 0 of 3 help files copied"),
        again.lines.end());

    // A changed shipped page and a page missing from the installation are copied; a
    // page the data no longer has stays.
    sa::test::writeFile(build / "data/help/merc15/portada.htm", "<h1>Portada nueva</h1>");
    fs::remove(inst / "bin/help/Editor/660.htm");
    sa::test::writeFile(inst / "bin/help/merc15/viejo.htm", "<h1>Viejo</h1>");
    const ino_t cliente = inodeOf(inst / "bin/help/merc15/Grabar como cliente.htm");
    sa::install::buildInstallation(options);
    EXPECT_EQ(sa::test::readFile(inst / "bin/help/merc15/portada.htm"), "<h1>Portada nueva</h1>");
    EXPECT_TRUE(fs::is_regular_file(inst / "bin/help/Editor/660.htm"));
    EXPECT_TRUE(fs::is_regular_file(inst / "bin/help/merc15/viejo.htm"));
    EXPECT_EQ(inodeOf(inst / "bin/help/merc15/Grabar como cliente.htm"), cliente);
}

TEST(InstallationHelp, ShipsTheHelpPagesOfTheMainHelpFile) {
    TempDir build("build"), inst("inst");
    sa::test::writeFile(build / "bin/StoreAdmin", "binary");
    sa::install::buildInstallation({inst.path(), build / "bin", sa::install::defaultDataDir()});
    for (const char* page : {"portada.htm", "index.htm", "indice.htm", "busqueda.htm", "42.htm",
                             "162.htm", "Grabar como cliente.htm", "Tradevo.htm"})
        EXPECT_TRUE(fs::is_regular_file(inst / "bin/help/merc15" / page)) << page;
}
