#include "mkinstall/Installation.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <sys/stat.h>

namespace fs = std::filesystem;
using sa::test::TempDir;

namespace {

ino_t inodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool reports(const sa::install::Report& report, const std::string& line) {
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
}

}  // namespace

TEST(InstallationHelp, TheCompiledHelpComesWithTheProgramsAndAMissingOneIsNamed) {
    TempDir build("build"), inst("inst");
    sa::test::writeFile(build / "bin/StoreAdmin", "binary");
    sa::test::writeFile(build / "bin/merc15.qch", "compiled help");
    sa::test::writeFile(build / "data/help/merc15/portada.htm", "<h1>Portada</h1>");
    sa::test::writeFile(build / "data/help/Editor/660.htm", "<h1>Editor</h1>");
    const sa::install::Options options{inst.path(), build / "bin", build / "data"};
    const sa::install::Report report = sa::install::buildInstallation(options);
    EXPECT_EQ(inodeOf(inst / "bin/merc15.qch"), inodeOf(build / "bin/merc15.qch"));
    EXPECT_TRUE(reports(report, "bin/merc15.qch: compiled help"));
    EXPECT_TRUE(
        reports(report, "bin/Editor.qch: missing (the build compiles it: target help_files)"));
    // The pages themselves are no longer installed.
    EXPECT_FALSE(fs::exists(inst / "bin/help"));
}

TEST(InstallationHelp, ShipsTheCompiledMainHelp) {
    TempDir inst("inst");
    sa::install::buildInstallation(
        {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir()});
    ASSERT_TRUE(fs::is_regular_file(inst / "bin/merc15.qch"));
    // Qt's compiled help is an SQLite database.
    EXPECT_EQ(sa::test::readFile(inst / "bin/merc15.qch").substr(0, 16),
              std::string("SQLite format 3\0", 16));
}

namespace {

// The text of a help page with the system's own texts it quotes («...») left out: a
// page may quote the box that an option this version lacks shows, but never says in
// its own words that a window or action is missing.
std::string ownWords(const std::string& page) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = page.find("«", at);
        out += page.substr(at, open == std::string::npos ? std::string::npos : open - at);
        if (open == std::string::npos)
            return out;
        const std::size_t close = page.find("»", open);
        if (close == std::string::npos)
            return out;
        at = close + std::string("»").size();
    }
}

}  // namespace

// Every window and action the help documents is built: no page says one is not
// available in this version, and the names of menu options are shown as the user
// reads them, without the accelerator's "&".
TEST(InstallationHelp, NoPageSaysAWindowOrActionIsUnavailableOrShowsAnAccelerator) {
    const fs::path help = sa::install::defaultDataDir() / "help";
    const char* const unavailable[] = {"disponible en esta versión", "disponibles en esta versión",
                                       "no existe en esta versión", "no existen en esta versión",
                                       "no forma parte del sistema", "no forman parte del sistema",
                                       "aún no está disponible", "todavía no está disponible"};
    int pages = 0;
    for (const auto& entry : fs::recursive_directory_iterator(help)) {
        if (entry.path().extension() != ".htm")
            continue;
        ++pages;
        SCOPED_TRACE(entry.path().string());
        const std::string page = sa::test::readFile(entry.path());
        std::string own = ownWords(page);
        std::transform(own.begin(), own.end(), own.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const char* phrase : unavailable)
            EXPECT_EQ(own.find(phrase), std::string::npos) << phrase;
        for (std::size_t open = page.find("«"); open != std::string::npos;
             open = page.find("«", open + 1)) {
            const std::string quoted = page.substr(open, page.find("»", open) - open);
            const std::size_t amp = quoted.find("&amp;");
            // "&" before a letter marks an accelerator; an "&" on its own is a character.
            EXPECT_FALSE(amp != std::string::npos && amp + 5 < quoted.size() &&
                         std::isalpha(static_cast<unsigned char>(quoted[amp + 5])))
                << "an accelerator in " << quoted;
        }
    }
    EXPECT_GT(pages, 50);
}
