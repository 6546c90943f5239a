#include "mkinstall/Installation.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using sa::test::TempDir;

TEST(InstallationErp, HoldsTheErpProgramAndCompanyOneAndIsWrittenOnlyOnce) {
    TempDir build("build"), inst("inst");
    sa::test::writeFile(build / "bin/StoreAdmin", "binary");
    sa::install::buildInstallation({inst.path(), build / "bin", build / "data"});
    for (const char* file :
         {"erp/ErpWin.exe", "erp/ErpWin.01", "erp/datos01/CLIE.D01", "erp/datos01/CLIE1.X01"})
        EXPECT_TRUE(fs::is_regular_file(inst / file)) << file;

    // What a user changed in the ERP stays when the installation is built again.
    sa::test::writeFile(inst / "erp/ErpWin.01", "[CLIE]\r\ntipo=TOLVANE\r\nruta=/otra\r\n");
    auto before = sa::test::listTree(inst / "erp");
    // Contents are compared apart from the tree: the library test below expects an equal listTree
    // even after a library's content changed, so the list alone would not show a rewritten
    // customer file.
    auto customers = sa::test::readFile(inst / "erp/datos01/CLIE.D01");
    sa::install::buildInstallation({inst.path(), build / "bin", build / "data"});
    EXPECT_EQ(sa::test::listTree(inst / "erp"), before);
    EXPECT_EQ(sa::test::readFile(inst / "erp/ErpWin.01"),
              "[CLIE]\r\ntipo=TOLVANE\r\nruta=/otra\r\n");
    EXPECT_EQ(sa::test::readFile(inst / "erp/datos01/CLIE.D01"), customers);
}

TEST(InstallationErp, HoldsTheErpLibrariesOfTheBuildAndReplacesOnlyThoseThatChanged) {
    TempDir build("build"), inst("inst");
    const char* libraries[] = {"libErpFiles.so", "libErpBase.so", "libErpProc.so",
                               "libErpLibShared.so", "libErpEnv.so"};
    for (const char* name : libraries)
        sa::test::writeFile(build / "bin" / name, std::string("ELF of ") + name);
    sa::install::buildInstallation({inst.path(), build / "bin", build / "data"});
    for (const char* name : libraries) {
        EXPECT_EQ(sa::test::readFile(inst / "erp" / name), std::string("ELF of ") + name) << name;
        EXPECT_TRUE(fs::equivalent(inst / "erp" / name, build / "bin" / name)) << "hard-linked";
    }
    EXPECT_FALSE(fs::exists(inst / "erp/libErpLink.so")) << "not in this build";

    auto before = sa::test::listTree(inst / "erp");
    sa::install::buildInstallation({inst.path(), build / "bin", build / "data"});
    EXPECT_EQ(sa::test::listTree(inst / "erp"), before);

    // A rebuilt library is a new file: the installation gets it, by rename.
    sa::test::writeFile(build / "bin/libErpProc.so.new", "ELF rebuilt");
    // Writing into libErpProc.so in place could also change the installed file through the hard
    // link, and the check would pass without the build doing anything.
    fs::rename(build / "bin/libErpProc.so.new", build / "bin/libErpProc.so");
    sa::install::buildInstallation({inst.path(), build / "bin", build / "data"});
    EXPECT_EQ(sa::test::readFile(inst / "erp/libErpProc.so"), "ELF rebuilt");
    EXPECT_EQ(sa::test::listTree(inst / "erp"), before);
}
