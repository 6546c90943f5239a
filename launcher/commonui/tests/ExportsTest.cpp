// The exports of libCommonUi.so, called through the library itself as the suite's
// programs bind them.
#include "commonui/ComunDir.h"

#include "CommonUiPrueba.h"
#include "winipc/Launch.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace prueba;

namespace {

using TextoFn = char**(char**);
using AccionFn = void();
using OwlFn = std::int32_t(char*, std::int32_t);
using MezclaFn = void(const char*, const char*);
using DesinstalaFn = bool(const char*);
using ServicioFn = bool(const void*, void*);

// Loads the built library when a test starts and reaches its functions by name alone, so a test
// fails if an exported name or its calling form changes. The folder comun lies inside tmp, so tmp
// has to be declared before it. Tests first record or remove the common folder and then call the
// exports, which look it up for themselves.
struct Exports : ::testing::Test {
    sa::win::SharedLibrary lib{COMMONUI_LIBRARY};
    sa::test::TempDir tmp{"exp"};
    fs::path comun = tmp / "Comun";

    // F must be the exact signature of the export: the lookup goes by name only and nothing checks
    // the type. A missing name is reported with its text.
    template <typename F>
    F* fn(const char* nombre) {
        F* f = lib.function<F>(nombre);
        EXPECT_NE(f, nullptr) << nombre;
        return f;
    }
    // Hands the export the address of a malloc'd pointer and reads back whatever text the pointer
    // then holds. The result is released with std::free, so the replacement text must be malloc
    // memory too. The export must also return the very address it was given.
    std::string texto(const char* nombre) {
        char* variable = static_cast<char*>(std::malloc(8));
        std::strcpy(variable, "previo");
        char** devuelta = fn<TextoFn>(nombre)(&variable);
        EXPECT_EQ(devuelta, &variable);
        std::string t = variable;
        std::free(variable);
        return t;
    }
    // A log that does not exist reads as empty text, so a test can compare with "" to prove that
    // the assistant was not called.
    std::string llamadas() {
        const fs::path f = comun / "Asistente/Log/llamadas.txt";
        return fs::exists(f) ? sa::test::readFile(f) : std::string();
    }
};

TEST_F(Exports, TheLibraryHasItsEightFunctionsAndTwoEmptyPointers) {
    for (const char* nombre :
         {"_ObtenComunDir", "_LanzaAsistenteComun", "_ObtenLogDir", "_LanzaAsistenteBitacora",
          "_ObtenComunDirOwl", "_MezclaArchivoInfo", "_DesinstalaArchivoInfo", "_DevuelveServicio"})
        EXPECT_NE(lib.symbol(nombre), nullptr) << nombre;
    // These two are variables, not functions: the symbol is the address of the pointer, and one
    // dereference gives its value. The assertion is fatal because the next check reads through it.
    for (const char* nombre : {"_Servicios", "_frmBuscaComun"}) {
        void** puntero = static_cast<void**>(lib.symbol(nombre));
        ASSERT_NE(puntero, nullptr) << nombre;
        EXPECT_EQ(*puntero, nullptr) << nombre;
    }
}

TEST_F(Exports, TheTextExportsReplaceTheCallersText) {
    quitaComun();
    EXPECT_EQ(texto("_ObtenComunDir"), sa::commonui::kNoExisteComun);
    EXPECT_EQ(texto("_ObtenLogDir"), sa::commonui::kNoExisteLog);
    // The folder is recorded with a trailing backslash and must come back without it.
    registraComun(comun.string() + "\\");
    EXPECT_EQ(texto("_ObtenComunDir"), comun.string());
    // A recorded common folder is not enough for the log folder: the message stays until
    // Asistente/Log exists on disk.
    EXPECT_EQ(texto("_ObtenLogDir"), sa::commonui::kNoExisteLog);
    fs::create_directories(comun / "Asistente/Log");
    EXPECT_EQ(texto("_ObtenLogDir"), (comun / "Asistente/Log").string());
    EXPECT_EQ(fn<TextoFn>("_ObtenComunDir")(nullptr), nullptr);
}

TEST_F(Exports, TheLookupAnswersItsCodesIntoA262CharacterBuffer) {
    fs::create_directories(comun);
    creaArchivo(comun / "Centro de asistencia/asistencia.htm");
    OwlFn* owl = fn<OwlFn>("_ObtenComunDirOwl");
    std::vector<char> buffer(262, '\0');
    quitaComun();
    // With no folder recorded the code is 1, and the buffer still gets the text that says so.
    EXPECT_EQ(owl(buffer.data(), 40), 1);
    EXPECT_STREQ(buffer.data(), sa::commonui::kNoExisteComun);
    registraComun(comun.string());
    EXPECT_EQ(owl(buffer.data(), 40), 0);
    EXPECT_EQ(std::string(buffer.data()), (comun / "Centro de asistencia/asistencia.htm").string());
    // The same folder gives different answers by number: 40 finds the page created above with code
    // 0, while 20 answers 4.
    EXPECT_EQ(owl(buffer.data(), 20), 4);
    EXPECT_EQ(owl(nullptr, 40), 3);
    // The name alone takes 250 characters, and the temporary path in front of it pushes the whole
    // past the 262 of the buffer. The answer is then kRutaLarga with an empty text, not a path cut
    // short.
    const fs::path largo = comun / std::string(250, 'l');
    fs::create_directories(largo);
    registraComun(largo.string());
    EXPECT_EQ(owl(buffer.data(), 0), sa::commonui::kRutaLarga);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(Exports, AMergeCreatesTheInformationFileThatQueriesAndUninstallUse) {
    fs::create_directories(comun);
    registraComun(comun.string());
    const fs::path app = tmp / "app.inf";
    sa::test::writeFile(app, "1Mercalo\r\n2v2.0\r\n3Aplicacion\r\n4Compartido=1\r\n");
    // A null application file stops the merge before it creates even the folder.
    fn<MezclaFn>("_MezclaArchivoInfo")(nullptr, "");
    EXPECT_FALSE(fs::exists(comun / "Informacion de sistemas"));
    fn<MezclaFn>("_MezclaArchivoInfo")(app.c_str(), "");
    // The first merge with a real file creates both the folder and the file. Lines starting with
    // 1, 2 and 3 are stored in capitals, while the line starting with 4 keeps its case.
    const fs::path info = comun / "Informacion de sistemas/aplicacionestolvane.inf";
    EXPECT_EQ(sa::test::readFile(info),
              "::STORESUITE\r\n::INFORMACION SOBRE APLICACIONES TOLVANE\r\n"
              "::NOTA: ESTE ARCHIVO NO DEBE SER MODIFICADO DE FORMA MANUAL\r\n::CRC:000000\r\n"
              "1MERCALO\r\n2V2.0\r\n3APLICACION\r\n4Compartido=1\r\n");

    // The answer is filled with 0xAA so that a zero code below proves that the call wrote it.
    std::vector<unsigned char> consulta(1524, 0), respuesta(1524, 0xAA);
    consulta[0] = 0xF4;  // 1524 = 0x05F4, little-endian
    consulta[1] = 0x05;
    // The system name starts at 32 and the version at 52, so the name has 20 bytes. The zeros
    // already in the record end both texts.
    std::memcpy(consulta.data() + 32, "MERCALO", 7);
    std::memcpy(consulta.data() + 52, "V2.0", 4);
    EXPECT_TRUE(fn<ServicioFn>("_DevuelveServicio")(consulta.data(), respuesta.data()));
    EXPECT_EQ(respuesta[0], 0);
    // The low byte of the share count, 1 after a single merge.
    EXPECT_EQ(respuesta[44], 1);
    EXPECT_FALSE(fn<ServicioFn>("_DevuelveServicio")(nullptr, respuesta.data()));

    EXPECT_FALSE(fn<DesinstalaFn>("_DesinstalaArchivoInfo")(nullptr));
    EXPECT_TRUE(fn<DesinstalaFn>("_DesinstalaArchivoInfo")(app.c_str()));
    // The count was 1, so one uninstall takes the whole system out of the file.
    EXPECT_EQ(sa::test::readFile(info).find("MERCALO"), std::string::npos);
}

TEST_F(Exports, TheLaunchersCallTheAssistantInItsModeAndUnloadIt) {
    llenaComun(comun);
    registraComun(comun.string());
    fn<AccionFn>("_LanzaAsistenteComun")();
    fn<AccionFn>("_LanzaAsistenteBitacora")();
    // The common launcher logs 0 and the event-log launcher logs 1, in the order of the calls.
    EXPECT_EQ(llamadas(), "0\n1\n");
    // The assistant was unloaded after each call.
    EXPECT_EQ(::dlopen((comun / "Asistente/libHelpdeskKit.so").c_str(), RTLD_LAZY | RTLD_NOLOAD),
              nullptr);
    // The event-log launcher only tries to load the library.
    fs::remove(comun / "Asistente/libHelpdeskKit.so");
    fn<AccionFn>("_LanzaAsistenteBitacora")();
    // The log still has its two earlier lines, so the launcher came back without calling anything.
    EXPECT_EQ(llamadas(), "0\n1\n");
}

}  // namespace
