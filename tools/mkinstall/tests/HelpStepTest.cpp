#include "mkinstall/Installation.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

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
