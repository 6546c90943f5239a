// The suite's common-files folder of an installation: the help centre's page and the
// assistant's stand-in, where the common services library finds them.
#include "mkinstall/Installation.h"
#include "testsupport/TestSupport.h"
#include "win/Registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;
using sa::test::TempDir;

namespace {

// Keeps a shared library loaded for the object's lifetime; pointers got from funcion() must not be
// used after it. A failed load leaves h null, so a test checks h before it asks for a function.
struct Biblioteca {
    void* h;
    explicit Biblioteca(const fs::path& archivo)
        : h(::dlopen(archivo.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Biblioteca() {
        if (h)
            ::dlclose(h);
    }
    template <typename F>
    F* funcion(const char* nombre) const {
        // dlsym knows only the name: F must match the function's real signature, since nothing
        // checks it.
        return reinterpret_cast<F*>(::dlsym(h, nombre));
    }
};

}  // namespace

TEST(CommonFiles, TheHelpCentreAndTheAssistantAreWhereTheCommonServicesLook) {
    TempDir build{"build"};
    TempDir inst{"inst"};
    // A few bytes of text stand for the program, while the assistant is the real library, because
    // the test loads and calls it at the end.
    sa::test::writeFile(build / "bin/StoreAdmin", "binary");
    fs::copy_file(HELPDESKKIT_LIBRARY, build / "bin/libHelpdeskKit.so");
    const sa::install::Options opciones{inst.path(), build / "bin", sa::install::defaultDataDir(),
                                        false};
    sa::install::buildInstallation(opciones);
    const fs::path comun = inst / "comun";
    const fs::path pagina = comun / "Centro de asistencia" / "asistencia.htm";
    EXPECT_TRUE(fs::is_regular_file(pagina));
    EXPECT_TRUE(fs::is_directory(comun / "Asistente" / "Log"));

    // An administrator's page stays as it is.
    sa::test::writeFile(pagina, "<html>propia</html>");
    // The second build runs over the edited page, and the text must survive it.
    sa::install::buildInstallation(opciones);
    EXPECT_EQ(sa::test::readFile(pagina), "<html>propia</html>");
    ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
    EXPECT_EQ(sa::win::registryString(sa::win::RootKey::LocalMachine, "SOFTWARE\\TOLVANE",
                                      "TOLVANEComunDir"),
              comun.string());

    // What StoreAdmin's "Centro de asistencia" asks for: code 40, the page; code 20,
    // the assistant, which then answers its call.
    const Biblioteca comunes(COMMONUI_LIBRARY);
    // The library is loaded after SA_REGISTRY is set, so its lookups run with this installation's
    // registry in the environment.
    ASSERT_NE(comunes.h, nullptr) << ::dlerror();
    using Obten = std::int32_t(char*, std::int32_t);
    Obten* obten = comunes.funcion<Obten>("_ObtenComunDirOwl");
    ASSERT_NE(obten, nullptr);
    std::string buffer(262, '\0');
    EXPECT_EQ(obten(buffer.data(), 40), 0);
    // The string keeps its full 262 characters, so it is read through c_str(), which stops at the
    // terminator.
    EXPECT_EQ(std::string(buffer.c_str()), pagina.string());
    EXPECT_EQ(obten(buffer.data(), 20), 0);
    const fs::path asistente = buffer.c_str();
    EXPECT_EQ(asistente, comun / "Asistente" / "libHelpdeskKit.so");
    // Loads the very path the library answered, which proves that it names a loadable file.
    const Biblioteca kit(asistente);
    ASSERT_NE(kit.h, nullptr) << ::dlerror();
    using Llama = void(std::int32_t);
    Llama* llama = kit.funcion<Llama>("_LlamaAsistente");
    ASSERT_NE(llama, nullptr);
    llama(1);
    // The call's argument, 1, is expected as the log's only line, in the folder the build made.
    EXPECT_EQ(sa::test::readFile(comun / "Asistente" / "Log" / "llamadas.txt"), "1\n");
}
