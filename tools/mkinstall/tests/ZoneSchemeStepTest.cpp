// The predefined zone schemes put beside the programs.
#include "mkinstall/Installation.h"
#include "mkinstall/ZoneSchemeStep.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using sa::test::TempDir;

namespace {

// Same arrangement as for the other steps that copy data: temporary folders for each test, with
// only bin made beforehand, since the scheme file goes directly into it.
struct ZoneSchemes : ::testing::Test {
    TempDir data{"data"};
    TempDir inst{"inst"};
    sa::install::Options options() const { return {inst.path(), inst / "build-bin", data.path()}; }
    void SetUp() override { fs::create_directories(inst / "bin"); }
};

}  // namespace

TEST_F(ZoneSchemes, TheShippedFileIsCopiedBesideThePrograms) {
    sa::test::writeFile(data / "zonas/ESQUEMAS.INI", "[ZONASCLASIFICACION]\nEsquemas=0\n");
    sa::install::Report report;
    sa::install::installZoneSchemes(options(), report);
    // The whole text is compared, line ends included, so the file has to arrive unchanged.
    EXPECT_EQ(sa::test::readFile(inst / "bin/ESQUEMAS.INI"), "[ZONASCLASIFICACION]\nEsquemas=0\n");
    EXPECT_EQ(report.lines, std::vector<std::string>{"bin/ESQUEMAS.INI: zone schemes"});
    // A copy: changing the installed file leaves the shipped one as it is.
    EXPECT_FALSE(fs::equivalent(inst / "bin/ESQUEMAS.INI", data / "zonas/ESQUEMAS.INI"));
    // No file with the .mkinstall-new suffix may stay beside the finished one.
    EXPECT_FALSE(fs::exists(inst / "bin/ESQUEMAS.INI.mkinstall-new"));
}

TEST_F(ZoneSchemes, AFileTheAdministratorChangedIsKept) {
    sa::test::writeFile(data / "zonas/ESQUEMAS.INI", "shipped");
    // Different text from the shipped file, so an overwrite would show in the comparison below.
    sa::test::writeFile(inst / "bin/ESQUEMAS.INI", "changed");
    sa::install::Report report;
    sa::install::installZoneSchemes(options(), report);
    EXPECT_EQ(sa::test::readFile(inst / "bin/ESQUEMAS.INI"), "changed");
    // Keeping the file is reported, so the line tells this case apart from data that ships no
    // schemes, where the report stays empty.
    EXPECT_EQ(report.lines, std::vector<std::string>{"bin/ESQUEMAS.INI: kept"});
}

// The data folder exists but has no zonas folder in it; the step must take that as nothing to do,
// not as an error.
TEST_F(ZoneSchemes, NothingHappensWhenTheDataShipsNoSchemes) {
    sa::install::Report report;
    sa::install::installZoneSchemes(options(), report);
    EXPECT_FALSE(fs::exists(inst / "bin/ESQUEMAS.INI"));
    EXPECT_TRUE(report.lines.empty());
}
