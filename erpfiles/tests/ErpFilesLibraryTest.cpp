// The deliverable itself: libErpFiles.so of build/bin, loaded as another ERP library
// would load it.
#include <gtest/gtest.h>

#include <string>

#include <dlfcn.h>

#include "erpfiles/ZubHost.h"
#include "pe/VersionReader.h"
#include "testsupport/TestSupport.h"

namespace {

// Holds copies of the texts, so the test can read them after the library's call has returned.
struct Seen {
    std::string text;
    std::string caption;
};

// Takes a null text or caption as empty, since a std::string must not be assigned a null pointer.
int record(ZubHostRequest* request, void* context) {
    auto* seen = static_cast<Seen*>(context);
    seen->text = request->text ? request->text : "";
    seen->caption = request->caption ? request->caption : "";
    return IDOK;
}

TEST(ErpFilesLibrary, TheRealLibraryShowsItsErrorTextsThroughTheHostCallback) {
    auto library = sa::test::buildBinDir() / "libErpFiles.so";
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of the test; RTLD_LOCAL
    // keeps the library's symbols out of the process's global scope.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();

    using SetCallback = void (*)(ZubHostCallback, void*);
    using MsgBoxError = void (*)(short, short, const char*, unsigned char);
    // Found by its plain name, so this function must keep its C linkage.
    auto setCallback = reinterpret_cast<SetCallback>(::dlsym(handle, "ZubSetHostCallback"));
    // ZubMsgBoxError(short, short, const char*, unsigned char), exported with C++ linkage.
    auto msgBoxError = reinterpret_cast<MsgBoxError>(::dlsym(handle, "_Z14ZubMsgBoxErrorssPKch"));
    ASSERT_NE(setCallback, nullptr);
    ASSERT_NE(msgBoxError, nullptr);
    EXPECT_EQ(::dlsym(handle, "_ZN2sa8erpfiles15errorTableBytesEv"), nullptr)
        << "internals stay hidden";

    Seen seen;
    setCallback(&record, &seen);
    msgBoxError(32701, 0x2805, "/datos/CLIE.D01", 0);
    // The callback is taken back while seen still exists and before the library is unloaded.
    setCallback(nullptr, nullptr);
    EXPECT_EQ(seen.text, "Error de apertura en  /datos/CLIE.D01");
    EXPECT_EQ(seen.caption, "Ocupado por otro");
    ::dlclose(handle);
}

TEST(ErpFilesLibrary, CarriesItsFileVersion) {
    auto version = sa::pe::readFileVersion(sa::test::buildBinDir() / "libErpFiles.so");
    // Both optionals are checked with an ASSERT because the next line dereferences them.
    ASSERT_TRUE(version.has_value() && version->fixed.has_value());
    EXPECT_EQ(version->fixed->fileVersion.toString(), "3.6.2.17");
}

}  // namespace
