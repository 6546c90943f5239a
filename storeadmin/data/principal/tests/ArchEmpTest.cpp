// The ERP libraries' installation with the packages of this build (StoreAdmin.zip and
// StoreAdmin25.zip). Libraries standing in the ERP folder before are data-only PE files
// carrying the file version each case needs (the version reader reads either form);
// the packages' are the build's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "pe/VersionReader.h"
#include "pewriter/PeWriter.h"
#include "principal/ArchEmp.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"
#include "zip/ZipArchive.h"

namespace fs = std::filesystem;
using namespace sa::storeadmin;

namespace {

// Each name serves three ways: as the file name in the ERP folder, as the entry name in the
// package, and as the file name in the build's output folder.
const char* const kBase = "libErpBase.so";
const char* const kProc = "libErpProc.so";
const char* const kLink = "libErpLink.so";
const char* const kFiles = "libErpFiles.so";

// Every test starts with an empty ERP folder and with StoreAdmin.zip as the only package beside
// the program. StoreAdmin25.zip is absent until a test copies it in, and no settings file exists
// until a test writes one.
struct LibreriasErp : ::testing::Test {
    sa::test::TempDir dir{"archemp"};
    fs::path programa = dir / "bin";
    fs::path erp = dir / "erp";
    fs::path ini = programa / "STOREADMIN.Ini";
    sa::ui::ScriptedMessages cajas;

    void SetUp() override {
        fs::create_directories(programa);
        fs::create_directories(erp);
        fs::copy_file(SA_ERP_PACKAGE, programa / "StoreAdmin.zip");
    }
    // A library of the given file version in the ERP folder.
    void biblioteca(const char* nombre, const std::string& version) {
        sa::pe::VersionInfo info;
        // The string table key must be the one that version() reads with; under another key the
        // lookup would find nothing and version() would answer "?".
        info.stringTables.push_back({"080A04E4", {{"FileVersion", version}}});
        sa::pewriter::PeWriter pe;
        pe.setVersion(info);
        pe.write(erp / nombre);
    }
    // The file version of a library of the ERP folder; "-" when it is absent.
    std::string version(const char* nombre) {
        if (!fs::exists(erp / nombre))
            return "-";
        // The "?" stands for a library that exists but yields no version, so a failed check can be
        // told apart from an absent file, which gives "-".
        return sa::pe::readVersionString(erp / nombre, "080A04E4", "FileVersion").value_or("?");
    }
    void actualiza(const std::string& versionVaro) {
        ActualizaDllsVaro(erp, versionVaro, programa, ini);
    }
};

TEST_F(LibreriasErp, TheBuildsPackageHoldsTheFourLibrariesAtTheirMinimumVersions) {
    sa::zip::ZipReader paquete(programa / "StoreAdmin.zip");
    auto nombres = paquete.names();
    // The archive's own entry order is no part of the check. Sorting gives Base, Files, Link,
    // Proc, which is why the expected list is not in the order the constants are declared.
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{kBase, kFiles, kLink, kProc}));
    // The ERP folder is still empty here, so the versions read below can only be those of the
    // package's libraries.
    actualiza("26");
    EXPECT_EQ(version(kBase), "3.6.2.23");
    EXPECT_EQ(version(kProc), "3.6.2.23");
    EXPECT_EQ(version(kLink), "3.6.2.23");
    EXPECT_EQ(version(kFiles), "3.6.2.17");
}

TEST_F(LibreriasErp, TheBuildsPackageForAnErpTwoPointFiveHoldsTheSameFourLibraries) {
    sa::zip::ZipReader paquete(SA_ERP_PACKAGE25);
    auto nombres = paquete.names();
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{kBase, kFiles, kLink, kProc}));
    for (const char* nombre : {kBase, kProc, kLink, kFiles}) {
        paquete.extract(nombre, erp);
        // Compares the whole contents with the build's libraries, which a check of version numbers
        // alone would not prove.
        EXPECT_EQ(sa::test::readFile(erp / nombre),
                  sa::test::readFile(sa::test::buildBinDir() / nombre))
            << nombre;
    }
}

TEST_F(LibreriasErp, OnlyLibrariesBelowTheirMinimumAreReplacedForAnErpThree) {
    const struct {
        const char* antes[4];  // Base, Proc, Link, Files; nullptr: absent
        const char* despues[4];
    } casos[] = {
        {{"3.6.2.23", "3.6.2.23", "3.6.2.22", "3.6.2.17"},
         {"3.6.2.23", "3.6.2.23", "3.6.2.23", "3.6.2.17"}},
        {{"3.6.2.23", "3.6.2.23", "3.7.0.0", "3.6.2.17"},
         {"3.6.2.23", "3.6.2.23", "3.7.0.0", "3.6.2.17"}},
        {{"3.6.2.17", "3.6.2.17", "3.6.2.17", "3.6.2.17"},
         {"3.6.2.23", "3.6.2.23", "3.6.2.23", "3.6.2.17"}},
        {{"2.9.9.99", nullptr, "3.6.1.40", "3.6.2.16"}, {"3.6.2.23", "-", "3.6.2.23", "3.6.2.17"}},
        {{nullptr, nullptr, nullptr, nullptr}, {"-", "-", "-", "-"}},
        {{"4.0.0.0", "3.6.3.0", "3.6.2.23", "10.0.0.0"},
         {"4.0.0.0", "3.6.3.0", "3.6.2.23", "10.0.0.0"}},
    };
    const char* const nombres[4] = {kBase, kProc, kLink, kFiles};
    int n = 0;
    for (const auto& c : casos) {
        // The folder is emptied for each case; otherwise a library left by the previous one would
        // stand where this case has nullptr.
        fs::remove_all(erp);
        fs::create_directories(erp);
        for (int i = 0; i < 4; ++i)
            if (c.antes[i])
                biblioteca(nombres[i], c.antes[i]);
        actualiza("30");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(version(nombres[i]), c.despues[i]) << "case " << n << ", " << nombres[i];
        ++n;
    }
    // Checked once after the loop, so it covers all the cases: neither a replacement nor an absent
    // library puts up a box.
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(LibreriasErp, AnErpFolderWithoutTheLibrariesGetsThemAllForAnErpTwo) {
    // For these versions no minimum is consulted: the whole set is installed, whatever the folder
    // holds.
    for (const char* versionVaro : {"25", "26"}) {
        fs::remove_all(erp);
        fs::create_directories(erp);
        biblioteca(kLink, "9.0.0.0");  // newer, replaced all the same
        actualiza(versionVaro);
        EXPECT_EQ(version(kBase), "3.6.2.23") << versionVaro;
        EXPECT_EQ(version(kProc), "3.6.2.23") << versionVaro;
        EXPECT_EQ(version(kLink), "3.6.2.23") << versionVaro;
        EXPECT_EQ(version(kFiles), "3.6.2.17") << versionVaro;
        // Masking with owner_exec looks at that one bit and leaves the other permissions open.
        EXPECT_EQ(fs::status(erp / kLink).permissions() & fs::perms::owner_exec,
                  fs::perms::owner_exec);
    }
}

TEST_F(LibreriasErp, ALibraryReplacedIsNeverWrittenThroughALink) {
    biblioteca(kProc, "3.6.2.20");
    fs::rename(erp / kProc, dir / "fuera.so");
    fs::create_symlink(dir / "fuera.so", erp / kProc);
    actualiza("30");
    EXPECT_FALSE(fs::is_symlink(erp / kProc));
    EXPECT_EQ(version(kProc), "3.6.2.23");
    // The link's former target must still carry its old version.
    EXPECT_EQ(sa::pe::readVersionString(dir / "fuera.so", "080A04E4", "FileVersion"),
              std::optional<std::string>("3.6.2.20"));
}

TEST_F(LibreriasErp, OnlyTheFourLibraryNamesAreTakenFromAPackage) {
    sa::test::writeFile(dir / "x.bin", "no");
    fs::remove(programa / "StoreAdmin.zip");
    biblioteca(kBase, "3.6.2.1");
    fs::copy_file(erp / kBase, dir / "base.so");
    fs::remove(erp / kBase);
    // Only the first entry may be installed. "../fuera.so" would land in the parent of the ERP
    // folder, "otra.dll" is not one of the four names, and "sub/libErpLink.so" ends in a valid
    // name but has a folder before it, so matching on the last part alone would let it in.
    sa::zip::writeZip(programa / "StoreAdmin.zip", {{kBase, dir / "base.so"},
                                                    {"../fuera.so", dir / "x.bin"},
                                                    {"otra.dll", dir / "x.bin"},
                                                    {"sub/libErpLink.so", dir / "x.bin"}});
    actualiza("26");
    EXPECT_EQ(version(kBase), "3.6.2.1");
    EXPECT_FALSE(fs::exists(dir / "fuera.so"));
    EXPECT_FALSE(fs::exists(erp / "otra.dll"));
    EXPECT_FALSE(fs::exists(erp / "sub"));
    EXPECT_FALSE(fs::exists(erp / kLink));
    // One entry in total also rules out leftovers that the checks by name would miss, such as a
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(erp), fs::directory_iterator()), 1);
}

TEST_F(LibreriasErp, AMissingPackageIsReportedAndNothingIsInstalled) {
    fs::remove(programa / "StoreAdmin.zip");
    // Below its minimum, so the run for "30" has a library to replace and needs the package.
    biblioteca(kLink, "3.6.2.1");
    actualiza("30");
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No existe el archivo StoreAdmin.zip"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo1.5 Error"));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Error);
    EXPECT_EQ(version(kLink), "3.6.2.1");
}

TEST_F(LibreriasErp, AnErpTwoPointFiveServedThroughThreeTakesTheOtherPackage) {
    sa::win::IniFile settings(ini);
    settings.writeBool("TOLVANE_VARO", "BUFFERVARO25", true);
    settings.writeString("TOLVANE_VARO", "VERSIONREAL", "30");
    // The argument stays "30" throughout this test; only the settings change what is done.
    actualiza("30");
    EXPECT_EQ(cajas.count(), 0u) << "nothing to do for a real 3.0";
    EXPECT_EQ(version(kLink), "-");

    settings.writeString("TOLVANE_VARO", "VERSIONREAL", "25");
    // StoreAdmin.zip is still present at this point, and the box shows that it is not used as a
    // substitute.
    actualiza("30");
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No existe el archivo StoreAdmin25.zip"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo1.5 Error"));

    // The build's package for this case; StoreAdmin.zip plays no part.
    fs::copy_file(SA_ERP_PACKAGE25, programa / "StoreAdmin25.zip");
    fs::remove(programa / "StoreAdmin.zip");
    actualiza("30");
    // The ERP folder was empty before this run. Under the rule for a 3.0 an absent library stays
    // absent, so its arrival shows that the whole set was installed as for a 2.5.
    EXPECT_EQ(version(kLink), "3.6.2.23");
    EXPECT_EQ(version(kFiles), "3.6.2.17");

    // Without VERSIONREAL the ERP counts as 2.5; a text that is no number as 3.0.
    fs::remove_all(erp);
    fs::create_directories(erp);
    settings.deleteKey("TOLVANE_VARO", "VERSIONREAL");
    actualiza("30");
    EXPECT_EQ(version(kLink), "3.6.2.23");
    fs::remove_all(erp);
    fs::create_directories(erp);
    settings.writeString("TOLVANE_VARO", "VERSIONREAL", "3x");
    actualiza("30");
    EXPECT_EQ(version(kLink), "-");
}

TEST_F(LibreriasErp, AVersionThatIsNotFourNumbersReachesTheCaller) {
    // In order: too few fields, too many, a field that is no number, an empty text and an empty
    // field. Each must end in an exception rather than count as a low or high version.
    for (const char* texto : {"3.6.2", "3.6.2.23.1", "3.6.x.23", "", "3..2.23"}) {
        biblioteca(kProc, texto);
        EXPECT_THROW(actualiza("30"), ArchEmpError) << texto;
    }
}

TEST(VerificaArchivo, AnswersTrueForAFileAndRaisesTheSystemsTextOtherwise) {
    sa::test::TempDir dir("verifica");
    sa::test::writeFile(dir / "ErpWin.exe", "x");
    EXPECT_TRUE(VerificaArchivo(dir / "ErpWin.exe"));
    try {
        VerificaArchivo(dir / "empresaw.varo");
        // Reached only when the missing file raised nothing, so the test cannot pass without the
        // exception.
        ADD_FAILURE();
    } catch (const ArchivoError& e) {
        // The text begins with a space, which is part of what is compared.
        EXPECT_EQ(std::string(e.what()),
                  " No se encontró el archivo " + (dir / "empresaw.varo").string());
    }
}

}  // namespace

namespace {

// A whole installation (mkinstall): StoreAdmin.zip beside the programs, the ERP stack
// and the fixture company in erp/.
struct InstalacionCompleta : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path erp = inst / "erp";
    // Here the settings file lies at the root of the installation, not beside the programs as in
    // the fixture above.
    fs::path ini = inst / "STOREADMIN.Ini";
    sa::ui::ScriptedMessages cajas;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
    }
    // Reads the fixture company's customers through the interface object.
    std::size_t clientesLeidos() {
        // A failed connection or a file that does not open gives 0, so the tests' comparison with
        // the fixture's customer count fails without going on to read.
        TInterfaz interfaz(1, erp.string(), (erp / "datos01").string(), ini);
        if (!interfaz.Conectado())
            return 0;
        interfaz.setArchivo(3);
        if (!interfaz.AbreArchivo())
            return 0;
        std::size_t n = 0;
        interfaz.Primero();
        // Primero already stands on a record, so it is read and counted before Siguiente is asked
        // for another: three customers make three passes, the last ended by a false Siguiente.
        do {
            interfaz.LeeRegistro();
            ++n;
        } while (interfaz.Siguiente());
        return n;
    }
};

TEST_F(InstalacionCompleta, AnOlderLinkInTheErpFolderIsReplacedAndThenConnects) {
    ASSERT_TRUE(fs::is_regular_file(bin / "StoreAdmin.zip"));
    fs::remove(erp / kLink);
    sa::pe::VersionInfo info;
    info.stringTables.push_back({"080A04E4", {{"FileVersion", "3.6.2.22"}}});
    sa::pewriter::PeWriter viejo;
    viejo.setVersion(info);
    viejo.write(erp / kLink);

    ActualizaDllsVaro(erp, "30", bin, ini);
    EXPECT_EQ(sa::pe::readVersionString(erp / kLink, "080A04E4", "FileVersion"),
              std::optional<std::string>("3.6.2.23"));
    EXPECT_EQ(clientesLeidos(), sa::erpfixture::fixtureCustomers().size());
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(InstalacionCompleta, AnErpTwoPointFiveServedThroughThreeGetsTheLibrariesOfItsPackage) {
    ASSERT_TRUE(fs::is_regular_file(bin / "StoreAdmin25.zip"));
    // StoreAdmin.zip is not the package of this case.
    fs::remove(bin / "StoreAdmin.zip");
    sa::win::IniFile settings(ini);
    settings.writeBool("TOLVANE_VARO", "BUFFERVARO25", true);
    settings.writeString("TOLVANE_VARO", "VERSIONREAL", "30");
    for (const BibliotecaErp& b : kBibliotecasErp)
        fs::remove(erp / b.archivo);
    // A real 3.0 takes nothing.
    ActualizaDllsVaro(erp, "30", bin, ini);
    // With every library removed beforehand, any file found here would have been installed by this
    // run.
    for (const BibliotecaErp& b : kBibliotecasErp)
        EXPECT_FALSE(fs::exists(erp / b.archivo)) << b.archivo;

    settings.writeString("TOLVANE_VARO", "VERSIONREAL", "25");
    ActualizaDllsVaro(erp, "30", bin, ini);
    for (const BibliotecaErp& b : kBibliotecasErp)
        EXPECT_TRUE(fs::is_regular_file(erp / b.archivo)) << b.archivo;
    // The streamed text is evaluated only when the check fails, so last() is not called while
    // there is no box.
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    EXPECT_EQ(clientesLeidos(), sa::erpfixture::fixtureCustomers().size());
}

TEST_F(InstalacionCompleta, AnErpFolderWithoutTheLibrariesGetsThemInstalledAndThenConnects) {
    for (const BibliotecaErp& b : kBibliotecasErp)
        fs::remove(erp / b.archivo);
    // No settings are written in this test, so "26" takes the ordinary path through
    // StoreAdmin.zip, and the installed set must be complete enough to connect and read.
    ActualizaDllsVaro(erp, "26", bin, ini);
    for (const BibliotecaErp& b : kBibliotecasErp)
        EXPECT_TRUE(fs::is_regular_file(erp / b.archivo)) << b.archivo;
    EXPECT_EQ(clientesLeidos(), sa::erpfixture::fixtureCustomers().size());
}

}  // namespace
