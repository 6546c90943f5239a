// The deliverables themselves: libErpBase.so and libErpProc.so of build/bin, copied
// into a scratch folder with libErpFiles.so and libErpLibShared.so and loaded from
// there by a library that plays ErpLink's role (probe/ErpLinkProbe.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <link.h>

#include "erpfixture/ErpFixture.h"
#include "erpproc/ErpProc.h"
#include "pe/VersionReader.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Opens a company through the probe, then calls functions found by name in each library, to show
// that all of them work on one set of data. The file list is the shared state: the test clears it
// on one side, watches the other side lose it, and has it set again by a call that is given the
// list. The company has to be open before a customer or invoice is read, and closed before the
// handles are released. A second test compares the version numbers of two build outputs.
const char* const kLibraries[] = {"libErpFiles.so", "libErpBase.so", "libErpLibShared.so",
                                  "libErpProc.so"};

template <typename F>
F symbol(void* handle, const char* name) {
    // dlsym answers null for a missing name, so the results are checked together before the first
    // call.
    return reinterpret_cast<F>(::dlsym(handle, name));
}

TEST(ErpStackLibraries, ErpLinkAndErpProcSeeOneCompanyThroughErpBase) {
    sa::test::TempDir dir("stack");
    const fs::path libs = dir / "libs";
    fs::create_directories(libs);
    for (const char* name : kLibraries)
        fs::copy_file(sa::test::buildBinDir() / name, libs / name);
    fs::copy_file(sa::test::buildDir() / "tests" / "liberpproc_probe.so",
                  libs / "liberpproc_probe.so");
    sa::erpfixture::build({dir / "erp", dir / "erp" / "datos01", 1});

    // Opened first: the probe links the four libraries, so this one call brings them in as
    // dependencies.
    void* probe = ::dlopen((libs / "liberpproc_probe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << ::dlerror();
    for (const char* name : kLibraries)
        EXPECT_EQ(sa::test::loadedFrom(probe, name), libs.string())
            << name << ": through RUNPATH $ORIGIN";
    // These files are already loaded, so dlopen answers handles to the same objects and raises
    // their counts; no second copy with its own statics appears.
    void* base = ::dlopen((libs / "libErpBase.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* proc = ::dlopen((libs / "libErpProc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* shared = ::dlopen((libs / "libErpLibShared.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(proc, nullptr);
    ASSERT_NE(shared, nullptr);

    auto abre = symbol<int (*)(const char*, const char*)>(probe, "probe_abre");
    auto lista = symbol<void* (*)()>(probe, "probe_lista");
    auto cierra = symbol<void (*)()>(probe, "probe_cierra");
    // The mangled name of the static Base::LstArchs. dlsym gives the address of the variable,
    // hence the double pointer: reading through it shows the current list, writing through it
    // replaces the list the probe sees.
    auto** lstArchs = static_cast<void**>(::dlsym(base, "_ZN4Base8LstArchsE"));
    auto obtenCliente = symbol<int (*)(const char*, char*)>(proc, "Obten_Cliente");
    auto totalizaFactura = symbol<decltype(&TotalizaFactura)>(proc, "TotalizaFactura");
    auto getUlError = symbol<char* (*)(int)>(proc, "GetUlError");
    auto getParamEmp = symbol<char* (*)()>(proc, "GetParam_Emp");
    ASSERT_TRUE(abre && lista && cierra && lstArchs && obtenCliente && totalizaFactura &&
                getUlError && getParamEmp);
    // A lookup by handle also searches the library's dependencies, so null means that none of them
    // exports the name either.
    EXPECT_EQ(::dlsym(proc, "_ZN2sa7erpproc8loadTextEiPcm"), nullptr) << "internals stay hidden";
    EXPECT_NE(::dlsym(base, "_ZN9Classbase10InitializeEv"), nullptr);
    EXPECT_EQ(*lstArchs, nullptr) << "zero when loaded";

    const std::string program = (dir / "erp").string() + "/";
    const std::string data = (dir / "erp" / "datos01").string() + "/";
    ASSERT_EQ(abre(program.c_str(), data.c_str()), 1);
    void* list = lista();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*lstArchs, list) << "the list the probe set is ErpBase's";
    EXPECT_EQ(getParamEmp(), ::dlsym(shared, "_ZN7VaroLib4parmE")) << "one parameter record";

    char buffer[ERP_OBTEN_CLIENTE] = {};
    EXPECT_EQ(obtenCliente("    1", buffer), 0);
    EXPECT_EQ(std::string(buffer + 4, 22), "Abarrotes La Esperanza");
    double total = 0;
    EXPECT_EQ(totalizaFactura("    1", "      1", &total, nullptr, 1), 0);
    EXPECT_NEAR(total, 32.2, 1e-9);

    // What one library changes in ErpBase the other sees.
    *lstArchs = nullptr;
    EXPECT_EQ(lista(), nullptr);
    EXPECT_EQ(obtenCliente("    1", buffer), ERP_ERR_ARCHIVOS);
    EXPECT_STREQ(getUlError(ERP_ERR_ARCHIVOS),
                 "No se pudieron abrir los archivos de trabajo o no se pudo conectar a la BD.");
    total = 0;
    // Only the pointer was cleared; the list itself still exists. Given as an argument it makes
    // the call work, and the checks below show that the call leaves it installed in ErpBase.
    EXPECT_EQ(totalizaFactura("    1", "      1", &total, static_cast<LstZubFil*>(list), 1), 0)
        << "the list given";
    EXPECT_EQ(lista(), list);
    EXPECT_EQ(*lstArchs, list);

    // The probe deletes the list here, so the local pointer must not be followed afterwards.
    cierra();
    EXPECT_EQ(*lstArchs, nullptr);
    ::dlclose(shared);
    ::dlclose(proc);
    ::dlclose(base);
    ::dlclose(probe);
}

TEST(ErpStackLibraries, CarryTheirFileVersionsAtOrAboveTheInstallersMinimum) {
    for (const char* name : {"libErpBase.so", "libErpProc.so"}) {
        SCOPED_TRACE(name);
        const fs::path file = sa::test::buildBinDir() / name;
        // The version is read in two forms, the text of the string block and the fixed numbers,
        // and both have to say the same.
        EXPECT_EQ(sa::pe::readVersionString(file, "080A04E4", "FileVersion"), "3.6.2.23");
        auto version = sa::pe::readFileVersion(file);
        ASSERT_TRUE(version.has_value() && version->fixed.has_value());
        EXPECT_EQ(version->fixed->fileVersion.toString(), "3.6.2.23");
    }
}

}  // namespace
