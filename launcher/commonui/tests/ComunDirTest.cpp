// The common-files folder lookup: its result codes, the item paths and the texts.
#include "commonui/ComunDir.h"

#include "CommonUiPrueba.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using namespace prueba;
using namespace sa::commonui;

namespace {

// Gives each test its own scratch folder with an empty common folder in it; recording that folder
// in the registry is left to the test. tmp must stay declared before comun, which is built from
// it.
struct Lookup : ::testing::Test {
    sa::test::TempDir tmp{"comun"};
    fs::path comun = tmp / "Comun";
    void SetUp() override { fs::create_directories(comun); }
};

TEST_F(Lookup, AnswersTheResultCodeAndPathOfEachCase) {
    // Just these two item files are created, so the other items that need a file answer kSinItem,
    // with the path where the file was expected.
    creaArchivo(comun / "Centro de asistencia/asistencia.htm");
    creaArchivo(comun / "Roster/libRoster.so");
    const std::string c = q(comun).toStdString();
    // Code 0 asks for the folder itself. A lone backslash is empty once its separator is trimmed
    // and counts as nothing recorded. Codes 10 and 50 share one library, 60 and 70 are found
    // without existing on disk, and 15, which is no item, answers kSinItem with the bare folder.
    const struct {
        const char* caso;
        std::optional<std::string> valor;  // nothing: no key at all
        std::int32_t codigo;
        std::int32_t resultado;
        std::string ruta;
    } casos[] = {
        {"no key", std::nullopt, 40, kSinDirectorio, kNoExisteComun},
        {"an empty value", "", 40, kSinDirectorio, kNoExisteComun},
        {"a lone backslash", "\\", 0, kSinDirectorio, kNoExisteComun},
        {"a folder that does not exist", c + "/Falta\\", 40, kDirectorioNoEncontrado, c + "/Falta"},
        {"the folder itself", c, 0, kEncontrado, c},
        {"a trailing backslash", c + "\\", 0, kEncontrado, c},
        {"the assistance page", c, 40, kEncontrado, c + "/Centro de asistencia/asistencia.htm"},
        {"the profiles library", c, 10, kEncontrado, c + "/Roster/libRoster.so"},
        {"the same by its second code", c, 50, kEncontrado, c + "/Roster/libRoster.so"},
        {"a missing item file", c, 20, kSinItem, c + "/Asistente/libHelpdeskKit.so"},
        {"a missing icon library", c, 30, kSinItem, c + "/Extensiones/libPictaux.so"},
        {"a folder item needs no folder", c, 60, kEncontrado, c + "/Tolvane en internet"},
        {"the plug-ins folder", c, 70, kEncontrado, c + "/Plugins"},
        {"a missing information file", c, 80, kSinItem,
         c + "/Informacion de sistemas/aplicacionestolvane.inf"},
        {"a code outside the table", c, 15, kSinItem, c},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Removes the key left by the previous case; without this the cases would depend on their
        // order.
        quitaComun();
        if (caso.valor)
            registraComun(*caso.valor);
        const Busqueda b = ObtenDirComun(caso.codigo);
        EXPECT_EQ(b.resultado, caso.resultado);
        EXPECT_EQ(b.ruta.toStdString(), caso.ruta);
        // Filled with "#" so that the comparison below succeeds only if the call wrote the closing
        // zero itself.
        std::vector<char> buffer(kLargoBuffer, '#');
        EXPECT_EQ(ObtenDirComunRegistro(buffer.data(), caso.codigo), caso.resultado);
        EXPECT_STREQ(buffer.data(), caso.ruta.c_str());
    }
}

TEST_F(Lookup, ItemNamesAreFoundWhateverTheirCase) {
    // Both the folder and the file differ in case from the item's name, and the answer must carry
    // the spelling found on disk.
    creaArchivo(comun / "centro de ASISTENCIA/Asistencia.HTM");
    registraComun(q(comun).toStdString());
    const Busqueda b = ObtenDirComun(kItemCentroAsistencia);
    EXPECT_EQ(b.resultado, kEncontrado);
    EXPECT_EQ(b.ruta, q(comun / "centro de ASISTENCIA/Asistencia.HTM"));
}

TEST_F(Lookup, ANullBufferAnswersThreeAndCopiesNothing) {
    // The folder is recorded and exists, so the null buffer is the one reason left to fail.
    registraComun(q(comun).toStdString());
    EXPECT_EQ(ObtenDirComunRegistro(nullptr, 0), kSinBuffer);
}

TEST_F(Lookup, APathLongerThanTheCallersBufferAnswersItsOwnCodeWithoutOverrunning) {
    // 261 bytes and the zero fill the 262 characters exactly; one more does not fit.
    fs::path largo = comun;
    // Bytes of the common folder's path plus one for the separator. With a path of 30 bytes base
    // is 31, so the first name takes 262 - 1 - 31 = 230 letters and the whole path 261; the second
    // takes 231 and reaches 262, leaving no room for the zero.
    const std::size_t base = q(comun).toUtf8().size() + 1;
    largo /= std::string(kLargoBuffer - 1 - base, 'a');
    fs::create_directories(largo);
    fs::path masLargo = comun / std::string(kLargoBuffer - base, 'b');
    fs::create_directories(masLargo);

    // The 16 extra bytes lie beyond the size the call may use, so a write past the end shows up as
    // a lost "#".
    std::vector<char> buffer(kLargoBuffer + 16, '#');
    registraComun(largo.string());
    EXPECT_EQ(ObtenDirComunRegistro(buffer.data(), 0), kEncontrado);
    EXPECT_EQ(std::strlen(buffer.data()), kLargoBuffer - 1);

    // Refilled because the successful call left its path in the buffer, which would hide what the
    // next call writes.
    std::fill(buffer.begin(), buffer.end(), '#');
    registraComun(masLargo.string());
    EXPECT_EQ(ObtenDirComunRegistro(buffer.data(), 0), kRutaLarga);
    EXPECT_EQ(buffer[0], '\0');
    // Nothing was written past the first byte.
    EXPECT_EQ(std::count(buffer.begin() + 1, buffer.end(), '#'),
              static_cast<long>(buffer.size() - 1));
}

TEST_F(Lookup, ANetworkFolderIsReachedThroughItsMappedShare) {
    const fs::path montado = tmp / "montado";
    creaArchivo(montado / "Comun/Centro de asistencia/asistencia.htm");
    // The recorded values name the share \\srv\datos, while the files are in the local folder
    // montado.
    mapeaRecurso("\\\\srv\\datos", montado);
    // A found item comes back as a local path under the mapped folder. A folder that is not found
    // comes back in its network form with forward slashes, whether the share is mapped or not.
    const struct {
        const char* caso;
        std::string valor;
        std::int32_t resultado;
        QString ruta;
    } casos[] = {
        {"a mapped share", "\\\\srv\\datos\\Comun\\", kEncontrado,
         q(montado / "Comun/Centro de asistencia/asistencia.htm")},
        {"a share name in another case", "\\\\SRV\\Datos\\Comun", kEncontrado,
         q(montado / "Comun/Centro de asistencia/asistencia.htm")},
        {"a missing folder on a mapped share", "\\\\srv\\datos\\Otro", kDirectorioNoEncontrado,
         QStringLiteral("//srv/datos/Otro")},
        {"a share without a mapping", "\\\\srv\\otros\\Comun", kDirectorioNoEncontrado,
         QStringLiteral("//srv/otros/Comun")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Each case has a value that overwrites the last one, so the key need not be removed in
        // between.
        registraComun(caso.valor);
        const Busqueda b = ObtenDirComun(kItemCentroAsistencia);
        EXPECT_EQ(b.resultado, caso.resultado);
        EXPECT_EQ(b.ruta, caso.ruta);
    }
}

TEST_F(Lookup, TheRecordedFolderComesBackUntestedWithoutItsTrailingSeparator) {
    // ObtenComunDir does not look at the disk, so a folder that does not exist is returned too,
    // with its backslashes turned into slashes. A lone backslash gives an empty text here, where
    // ObtenDirComun answers kNoExisteComun.
    const struct {
        const char* caso;
        std::optional<std::string> valor;
        QString texto;
    } casos[] = {
        {"nothing recorded", std::nullopt, QString::fromUtf8(kNoExisteComun)},
        {"an empty value", "", QString::fromUtf8(kNoExisteComun)},
        {"a lone backslash", "\\", QString()},
        {"a folder that does not exist", "C:\\Suite\\Comun\\", QStringLiteral("C:/Suite/Comun")},
        {"a network folder", "\\\\srv\\datos\\", QStringLiteral("//srv/datos")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        quitaComun();
        if (caso.valor)
            registraComun(*caso.valor);
        EXPECT_EQ(ObtenComunDir(), caso.texto);
    }
}

TEST_F(Lookup, TheLogFolderMustExistAndIsBuiltOnTheShortenedText) {
    const QString sinLog = QString::fromUtf8(kNoExisteLog);
    quitaComun();
    EXPECT_EQ(ObtenLogDir(), sinLog);
    // The folder is now recorded, but without Asistente/Log in it the answer is the same text as
    // with nothing recorded.
    registraComun(q(comun).toStdString() + "\\");
    EXPECT_EQ(ObtenLogDir(), sinLog);
    fs::create_directories(comun / "Asistente/Log");
    EXPECT_EQ(ObtenLogDir(), q(comun / "Asistente/Log"));
    // The value was recorded with a trailing backslash; joined untrimmed, it would leave a double
    // separator before "Asistente".
    EXPECT_FALSE(ObtenLogDir().contains(QStringLiteral("//")));
}

}  // namespace
