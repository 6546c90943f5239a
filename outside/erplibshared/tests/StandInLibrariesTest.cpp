// The deliverables themselves: libErpLibShared.so and libErpEnv.so of build/bin, copied
// into an ERP program folder beside libErpFiles.so and loaded from there, as ErpLink
// and ErpProc load them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <link.h>

#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(StandInLibraries, LoadFromTheirFolderWithErpFilesBesideThemAndExportTheirNames) {
    sa::test::TempDir dir("standin");
    const fs::path erp = dir / "erp";
    fs::create_directories(erp);
    for (const char* name : {"libErpFiles.so", "libErpLibShared.so", "libErpEnv.so"})
        fs::copy_file(sa::test::buildBinDir() / name, erp / name);

    // RTLD_NOW resolves the functions at once, so a missing one fails here and not at a later
    // call. RTLD_LOCAL keeps the names out of the global scope; they are reached through the
    // handle.
    void* shared = ::dlopen((erp / "libErpLibShared.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(shared, nullptr) << ::dlerror();
    void* env = ::dlopen((erp / "libErpEnv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(env, nullptr) << ::dlerror();
    EXPECT_EQ(sa::test::loadedFrom(shared, "libErpFiles.so"), erp.string())
        << "found through RUNPATH $ORIGIN, not through the build";

    // VaroLib::parm, llave_cuen(char*, const void*, short), ZubEnv::NomEmp.
    auto* parm = static_cast<char*>(::dlsym(shared, "_ZN7VaroLib4parmE"));
    using Cuen = char* (*)(char*, const void*, short);
    // The mangled name carries the parameter types, so a changed parameter makes the lookup fail.
    // It does not carry the return type, which Cuen has to state correctly.
    auto cuen = reinterpret_cast<Cuen>(::dlsym(shared, "_Z10llave_cuenPcPKvs"));
    // NomEmp is a pointer variable, so its symbol is the address of a char*; parm is an array, and
    // its symbol is already the first character.
    auto** nomEmp = static_cast<char**>(::dlsym(env, "_ZN6ZubEnv6NomEmpE"));
    ASSERT_NE(parm, nullptr);
    ASSERT_NE(cuen, nullptr);
    ASSERT_NE(nomEmp, nullptr);
    ASSERT_NE(*nomEmp, nullptr);
    EXPECT_STREQ(*nomEmp, "") << "no company open";
    EXPECT_NE(::dlsym(shared, "_ZN8VaroCpto9CreaListaEv"), nullptr);
    EXPECT_NE(::dlsym(shared, "_ZN9LstZubFilC1EPKs"), nullptr);

    std::string movement(89, ' ');
    movement.replace(0, 5, "    7");
    movement[6] = 1;
    movement.replace(23, 9, "      123");
    movement[79] = 'N';
    char key[100];
    // 'S' selects the 16-byte key: 5 from offset 0, 9 from offset 23, then the bytes at 6 and 79.
    parm[26] = 'S';
    EXPECT_EQ(std::string(cuen(key, movement.data(), 1), 16), "    7      123\x01N");
    parm[26] = 0;
    ::dlclose(env);
    ::dlclose(shared);
}

}  // namespace
