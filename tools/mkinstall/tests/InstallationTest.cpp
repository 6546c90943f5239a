/*
 * Builds installations in temporary folders and checks the result from outside: inodes for hard
 * links, mode bits for sharing, tree lists for repeated builds and exceptions for refused folders.
 * The Installation tests call buildInstallation in process, with programs and options from
 * FakeBuild. The MkinstallProgram tests run the real executable through the shell and look at its
 * exit status, its output and the files it leaves. Each test has its own target folder, so none
 * depends on another having run.
 */
#include "mkinstall/Installation.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>

namespace fs = std::filesystem;
using sa::install::InstallError;
using sa::install::Options;
using sa::test::TempDir;

namespace {

// Uses lstat, so a symlink reports its own type and not that of its target; the walk over the
// shared folders then counts it neither as a folder nor as a file. On failure the test is marked
// failed and the zeroed struct gives mode 0.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

// Sets the process's umask for a scope.
class ScopedUmask {
public:
    // umask() sets the new mask and returns the old one, so one call both applies and saves.
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    // A copy would restore the mask a second time when it is destroyed.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

// Uses stat, which follows symlinks: a symlink to a program would show the program's own inode.
// That is why the layout test also asks is_symlink before it takes equal inodes as proof of a hard
// link.
ino_t inodeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

// A small stand-in for build/bin: two programs, a library and a benchmark.
struct FakeBuild {
    // Must stay before bin: members are initialized in declaration order and bin is built from
    // dir.
    TempDir dir{"build"};
    fs::path bin = dir / "bin";
    FakeBuild() {
        for (const char* name : {"StoreAdmin", "libDbCreate.so", "WebSync", "bench_tabledb"})
            sa::test::writeFile(bin / name, std::string("binary of ") + name);
    }
    // The data folder named here is not created by FakeBuild; a test that needs the shipped data
    // sets dataDir itself.
    Options options(const fs::path& target) const { return {target, bin, dir / "data", false}; }
};

}  // namespace

TEST(Installation, HasTheLayoutAndLinksEveryProgramButBenchmarks) {
    FakeBuild build;
    TempDir inst("inst");
    sa::install::buildInstallation(build.options(inst.path()));

    for (const char* sub : {"bin", "bin/Tiendas", "erp", "web", "registry"})
        EXPECT_TRUE(fs::is_directory(inst / sub)) << sub;
    EXPECT_TRUE(fs::is_regular_file(inst / ".installation"));
    for (const char* name : {"StoreAdmin", "libDbCreate.so", "WebSync"}) {
        ASSERT_TRUE(fs::is_regular_file(inst / "bin" / name)) << name;
        EXPECT_FALSE(fs::is_symlink(inst / "bin" / name)) << "a symlink moves the program folder";
        EXPECT_EQ(inodeOf(inst / "bin" / name), inodeOf(build.bin / name)) << name;
    }
    // The fake build does hold bench_tabledb, so its absence shows that it was left out on
    // purpose.
    EXPECT_FALSE(fs::exists(inst / "bin" / "bench_tabledb"));
}

TEST(Installation, BuiltTwiceInTheSameFolderIsTheSame) {
    FakeBuild build;
    TempDir inst("inst");
    sa::install::buildInstallation(build.options(inst.path()));
    auto first = sa::test::listTree(inst.path());
    auto report = sa::install::buildInstallation(build.options(inst.path()));
    EXPECT_EQ(sa::test::listTree(inst.path()), first);
    // The second build may report other things, but no line may start with "created". rfind with
    // position 0 matches only at the start: "created x" gives 0, any other line gives npos.
    for (const auto& line : report.lines)
        EXPECT_EQ(line.rfind("created", 0), std::string::npos) << line;
}

TEST(Installation, RebuildReplacesAChangedProgramAndKeepsUserData) {
    FakeBuild build;
    TempDir inst("inst");
    sa::install::buildInstallation(build.options(inst.path()));
    sa::test::writeFile(inst / "bin/Tiendas/user-data", "kept");

    // A rebuilt program is a new file in build/bin; the old inode stays untouched.
    fs::remove(build.bin / "WebSync");
    // Without the removal above, this write could go through the hard link into the installed
    // program, and the check would pass without a rebuild.
    sa::test::writeFile(build.bin / "WebSync", "new binary");
    sa::install::buildInstallation(build.options(inst.path()));

    EXPECT_EQ(sa::test::readFile(inst / "bin/WebSync"), "new binary");
    EXPECT_EQ(sa::test::readFile(inst / "bin/Tiendas/user-data"), "kept");
}

TEST(Installation, FreshWipesOnlyAnInstallation) {
    FakeBuild build;
    TempDir inst("inst");
    sa::install::buildInstallation(build.options(inst.path()));
    sa::test::writeFile(inst / "bin/Tiendas/user-data", "gone");
    Options fresh = build.options(inst.path());
    // The wipe is allowed because the first build made this folder an installation; the next test
    // tries the same flag on a folder that is not one.
    fresh.fresh = true;
    sa::install::buildInstallation(fresh);
    EXPECT_FALSE(fs::exists(inst / "bin/Tiendas/user-data"));
    EXPECT_TRUE(fs::is_regular_file(inst / "bin/StoreAdmin"));
}

TEST(Installation, RefusesFoldersItMustNotTouch) {
    FakeBuild build;
    TempDir other("other");
    sa::test::writeFile(other / "precious.txt", "keep me");

    Options o = build.options(other.path());
    o.fresh = true;
    EXPECT_THROW(sa::install::buildInstallation(o), InstallError);
    // Comparing the whole list shows both that the file was not wiped and that nothing was added
    // before the refusal.
    EXPECT_EQ(sa::test::listTree(other.path()), std::vector<std::string>{"precious.txt"});

    // A target inside the build's own bin folder is refused, and before the folder is created.
    EXPECT_THROW(sa::install::buildInstallation(build.options(build.bin / "inst")), InstallError);
    EXPECT_FALSE(fs::exists(build.bin / "inst"));

    Options missing = build.options(other / "inst");
    missing.binDir = other / "no-such-bin";
    EXPECT_THROW(sa::install::buildInstallation(missing), InstallError);
}

TEST(Installation, SharedFoldersAreSetgidAndEverythingInThemIsGroupWritable) {
    FakeBuild build;
    TempDir inst("inst");
    Options o = build.options(inst.path());
    o.dataDir = sa::install::defaultDataDir();  // the registry, the example store
    {
        // A mask of 022 takes group write from newly made entries: a file asked for with 0666
        // becomes 0644 and a folder asked for with 0777 becomes 0755. The bits checked below must
        // therefore be set by the installation itself, whatever mask the tests are run with.
        ScopedUmask mask(022);
        sa::install::buildInstallation(o);
    }
    // Files the installation writes and that stations write into, present in any case.
    for (const char* file : {"bin/Tiendas/tablas.sqlite", "bin/Tiendas/TiendaEjemplo/tablas.sqlite",
                             "bin/Tiendas/TiendaEjemplo/Envio/tablas.sqlite"})
        EXPECT_TRUE(fs::is_regular_file(inst / file)) << file;
    EXPECT_FALSE(fs::is_empty(inst / "erp/datos01"));

    int folders = 0;
    int files = 0;
    for (const char* shared : {"bin/Tiendas", "erp/datos01", "web"}) {
        const fs::path root = inst / shared;
        // The iterator gives only what lies below root, so root itself is put in first.
        std::vector<fs::path> entries{root};
        for (const auto& entry : fs::recursive_directory_iterator(root))
            entries.push_back(entry.path());
        for (const fs::path& p : entries) {
            const mode_t mode = modeOf(p);
            if (S_ISDIR(mode)) {
                ++folders;
                // The whole mask, 02070, must be present, not just one bit of it: 02775 passes,
                // while 0755 leaves 0050 and fails.
                EXPECT_EQ(mode & (S_ISGID | S_IRWXG), mode_t(S_ISGID | S_IRWXG))
                    << p << " " << std::oct << (mode & 07777);
            } else if (S_ISREG(mode)) {
                ++files;
                // Here the mask is 0060: 0664 passes, while 0644 leaves 0040 and fails.
                EXPECT_EQ(mode & (S_IRGRP | S_IWGRP), mode_t(S_IRGRP | S_IWGRP))
                    << p << " " << std::oct << (mode & 07777);
            }
        }
    }
    // Lower bounds, so that the loop cannot pass by having found next to nothing to check.
    EXPECT_GE(folders, 8);
    EXPECT_GE(files, 4);
    // The programs stay as the build made them: bin/ itself is not shared.
    EXPECT_EQ(modeOf(inst / "bin") & (S_ISGID | S_IWGRP), mode_t(0));
}

TEST(MkinstallProgram, BuildsAnInstallationOfTheRealBuild) {
    TempDir inst("inst");
    fs::path target = inst / "demo";
    // The output goes beside the target and not into it, so it is no part of the installation
    // being checked.
    std::string cmd = (sa::test::buildBinDir() / "mkinstall").string() + " " + target.string() +
                      " > " + (inst / "out.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(sa::test::readFile(inst / "out.txt").find("bin/:"), std::string::npos);
    EXPECT_EQ(inodeOf(target / "bin" / "mkinstall"),
              inodeOf(sa::test::buildBinDir() / "mkinstall"));
    // Without a target folder the program must end with an error. The successful run above has
    // already shown that it can be started.
    EXPECT_NE(
        std::system(((sa::test::buildBinDir() / "mkinstall").string() + " 2>/dev/null").c_str()),
        0);
}

// The program with --fresh --demo ends with the demo store and the web store it made.
TEST(MkinstallProgram, FreshDemoLeavesTheDemoStoreAndTheWebStore) {
    TempDir inst("inst");
    fs::path target = inst / "demo";
    std::string cmd = (sa::test::buildBinDir() / "mkinstall").string() + " --fresh --demo " +
                      target.string() + " > " + (inst / "out.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(target / "bin/Tiendas/Tienda1"));
    EXPECT_TRUE(fs::is_regular_file(target / "web/tablas.sqlite"));
}

// StoreAdmin brings the ERP folder's link libraries up to date from the packages beside
// it, and says "No existe el archivo StoreAdmin.zip" (or StoreAdmin25.zip, for an ERP
// 2.5 served through the 3.0 interface) when one is missing: an installation of the
// real build always carries both (mkinstall is built with them).
TEST(MkinstallProgram, TheInstallationCarriesTheErpLibrariesPackages) {
    TempDir inst("inst");
    fs::path target = inst / "demo";
    std::string cmd = (sa::test::buildBinDir() / "mkinstall").string() + " " + target.string() +
                      " > " + (inst / "out.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* paquete : {"bin/StoreAdmin.zip", "bin/StoreAdmin25.zip"}) {
        ASSERT_TRUE(fs::is_regular_file(target / paquete)) << paquete;
        // The first four bytes of a ZIP file that holds at least one entry; an archive without
        // entries starts differently.
        EXPECT_EQ(sa::test::readFile(target / paquete).substr(0, 4), std::string("PK\x03\x04", 4))
            << paquete;
    }
}
