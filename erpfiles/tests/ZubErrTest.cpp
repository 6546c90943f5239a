/*
 * Checks a table of error codes with two Spanish texts each, and the reports built from it. A
 * lookup takes a table number and a code and fills two pointers with an operation text and a cause
 * text. A report joins the operation with a file name as the body, takes the cause as the caption,
 * and either goes to a message box or is thrown as an exception. File objects reach the same
 * reports through a cause held by one shared manager, so the tests also check when that cause is
 * cleared and when it stays. Expected texts are UTF-8, while the table holds Windows-1252.
 */
#include "erpfiles/ZubErr.h"

#include <gtest/gtest.h>

#include <string>

#include "ErpTestSupport.h"
#include "erpfiles/ErpFilesResources.h"
#include "erpfiles/ZubUtil.h"
#include "testsupport/TestSupport.h"
#include "win/Cp1252.h"

namespace {

using erptest::BoxRecorder;
using erptest::RecordFile;
using sa::win::cp1252::toUtf8;

struct Texts {
    short code;
    const char* operation;
    const char* cause;
};

// The whole table, in its order, as the user reads it.
const Texts kTable[] = {
    {0x0101, "No hay error", "No hay error"},
    {0x0102, "Error no identificado", "No identificado"},
    {0x0205, "Error de apertura en ", "Modo de acceso inválido"},
    {0x0307, "Error al cerrar ", "Número inválido"},
    {0x0403, "Error al borrar ", "No tiene derechos"},
    {0x0404, "Error al borrar ", "No existe"},
    {0x0503, "Error de lectura en ", "No tiene derechos"},
    {0x0507, "Error de lectura en ", "Número inválido"},
    {0x0508, "Error de lectura en ", "Fin de archivo"},
    {0x0603, "Error de escritura en ", "No tiene derechos"},
    {0x0607, "Error de escritura en ", "Número inválido"},
    {0x0609, "Error de escritura en ", "Posible disco lleno"},
    {0x0703, "Error al renombrar ", "No tiene derechos"},
    {0x0704, "Error al renombrar ", "No existe"},
    {0x070A, "Error al renombrar ", "No es el mismo directorio"},
    {0x0807, "Error de busqueda en ", "Número inválido"},
    {0x0805, "Error de busqueda en ", "Modo de acceso inválido"},
    {0x0902, "Error al leer la descripción de ", "Error de sistema"},
    {0x0908, "Error de apertura en ", "El índice no existe"},
    {0x0903, "Tipo inválido: Error al crear ", "Error de sistema"},
    {0x0907, "Error de lectura en ", "Campo inválido"},
    {0x0905, "Error de apertura en ", "\"Memoria insuficiente"},
    {0x271E, "Error al abrir la base de datos ", "No existe"},
    {0x2703, "Error de apertura en ", "Nombre inválido"},
    {0x2704, "Error de apertura en ", "No existe el índice"},
    {0x2728, "Error de apertura en ", "No existe"},
    {0x2902, "Error de apertura en ", "No tiene derechos"},
    {0x2805, "Error de apertura en ", "Ocupado por otro"},
    {0x280D, "Error de apertura en ", "Ocupado por otro"},
    {0x2706, "Error de lectura en ", "Número inválido"},
    {0x0901,
     "No fue posible corregir el problema; por favor elimine los archivos *.lck de su "
     "directorio de datos",
     "Error bloqueo de Archivos"},
    {0x0904, "Driver no soportado error al abrir la base de datos: ", "Error de sistema"},
    {0x2C06, "El sistema detectó una situación anormal de bloqueo que intentará resolver",
     "Error bloqueo de Archivos"},
    {0x2511, "Error demasiadas bases de datos abriertas", "Límite de bases de datos"},
    {0x2104, "Error al leer el archivo de configuración BDE", "No existe"},
    {0x250B, "Error demasiados archivos abiertos", "Límite de archivos"},
    {0x2734, "Clave de usuario inválida", "Clave inválida"},
    {0x2108, "Error al inicializar Borland Database Engine", "No existe"},
};

TEST(ErrorTable, EveryCodeHasItsOperationAndCauseTexts) {
    for (const auto& row : kTable) {
        // Both pointers must start null on each round, because the lookup leaves a pointer that
        // already holds text as it is.
        char* operation = nullptr;
        char* cause = nullptr;
        CargaStrError(ZUB_ERROR_TABLE, row.code, &operation, &cause);
        // These two stop the test at a missing text, before a null pointer reaches the conversion
        // below.
        ASSERT_NE(operation, nullptr) << std::hex << row.code;
        ASSERT_NE(cause, nullptr) << std::hex << row.code;
        EXPECT_EQ(toUtf8(operation), row.operation) << std::hex << row.code;
        EXPECT_EQ(toUtf8(cause), row.cause) << std::hex << row.code;
        ZubFarFree(operation);
        ZubFarFree(cause);
    }
}

// Reads the raw bytes without the lookup code, so a change of layout shows here even if the lookup
// were changed to match it.
TEST(ErrorTable, IsLaidOutAsCodeAndTwoTextsPerRecordEndedByCodeZero) {
    std::string_view bytes = sa::erpfiles::errorTableBytes();
    // The first record, byte by byte: 0x0101 little-endian, "No hay error" twice.
    std::string first("\x01\x01No hay error\0No hay error\0", 2 + 13 + 13);
    EXPECT_EQ(bytes.substr(0, first.size()), first);
    // The accented letters are Windows-1252 bytes.
    EXPECT_NE(bytes.find(std::string("Modo de acceso inv\xE1lido\0", 24)), std::string_view::npos);
    // Walk the records: as many as the table has, then the closing record and nothing.
    std::size_t at = 0, records = 0;
    for (;;) {
        ASSERT_LE(at + 2, bytes.size());
        // The low byte comes first: 0x0205 is stored as 05 02 and read as 0x05 | 0x02 << 8. The
        // casts stop a byte above 0x7F from being sign-extended over the high bits.
        int code = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                               << 8;
        at += 2;
        if (code == 0)
            break;
        EXPECT_EQ(code, static_cast<unsigned short>(kTable[records].code)) << records;
        // Each text ends at its zero byte, so two such jumps step over the operation and the cause
        // and land on the next code.
        at = bytes.find('\0', at) + 1;
        at = bytes.find('\0', at) + 1;
        ++records;
    }
    EXPECT_EQ(records, std::size(kTable));
    // After the zero code only two terminators may remain, which makes the closing record four
    // bytes long.
    EXPECT_EQ(bytes.substr(at), std::string(2, '\0')) << "two empty texts close the table";
    // Equal data pointers prove that the table is a view into resource 32701 and not a copy of it.
    auto found = sa::erpfiles::ownResources().find(sa::pe::ResourceType::RcData, 32701);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->data(), bytes.data());
}

TEST(ErrorTable, LoadingFillsOnlyNullPointersAndAnUnknownCodeNothing) {
    char* operation = ZubStrDup("mine");
    char* cause = nullptr;
    CargaStrError(ZUB_ERROR_TABLE, 0x0508, &operation, &cause);
    EXPECT_STREQ(operation, "mine");
    EXPECT_STREQ(cause, "Fin de archivo");
    // The pointers are not reset by the test itself, yet the failed lookups below must find and
    // leave them null.
    ZubFarFree(operation);
    ZubFarFree(cause);

    CargaStrError(ZUB_ERROR_TABLE, 0x7777, &operation, &cause);
    EXPECT_EQ(operation, nullptr);
    EXPECT_EQ(cause, nullptr);
    // Here the code is a known one and the table number is not, so the number alone is enough to
    // make the lookup find nothing.
    CargaStrError(1234, 0x0508, &operation, &cause);
    EXPECT_EQ(operation, nullptr);
    EXPECT_EQ(cause, nullptr);
}

TEST(ErrorBox, NamesTheOperationAndTheFileUnderTheCause) {
    BoxRecorder boxes;
    ZubMsgBoxError(ZUB_ERROR_TABLE, 0x2704, "C:\\DATOS\\CLIE01.DAT", 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // Two blanks stand before the name: one ends the table's text and the other is added as a
    // separator.
    EXPECT_EQ(boxes.boxes()[0].text, "Error de apertura en  C:\\DATOS\\CLIE01.DAT");
    EXPECT_EQ(boxes.boxes()[0].caption, "No existe el índice");
    EXPECT_EQ(boxes.boxes()[0].flags, MB_ICONWARNING);

    // Without a file name the body is the bare operation text, with no separator after it.
    ZubMsgBoxError(ZUB_ERROR_TABLE, 0x2108, nullptr, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, "Error al inicializar Borland Database Engine");
    EXPECT_EQ(boxes.boxes()[1].caption, "No existe");

    ZubMsgBoxError(ZUB_ERROR_TABLE, 0x7777, "x", 0);
    ZubMsgBoxError(999, 0x2704, "x", 0);
    EXPECT_EQ(boxes.boxes().size(), 2u) << "a code or table without texts shows nothing";
}

TEST(ErrorBox, RaisesTheSameBodyInsteadOfShowingIt) {
    BoxRecorder boxes;
    try {
        // A last argument of 1 throws the report where 0 showed it. Only the body travels in
        // what(); the cause text is not part of it.
        ZubMsgBoxError(ZUB_ERROR_TABLE, 0x2704, "/datos/clie01.d01", 1);
        FAIL() << "no exception";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Error de apertura en  /datos/clie01.d01");
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(ErrorBox, MessageBoxesGoToTheHostInUtf8AndGiveItsAnswer) {
    BoxRecorder boxes;
    boxes.answer = IDYES;
    // The literal is split because A is a hexadecimal digit: written in one piece, \xBFA would be
    // read as a single escape.
    EXPECT_EQ(ZubMessageBox("\xBF"
                            "A\xF1o?",
                            "Pregunta", MB_YESNO | MB_ICONQUESTION, -1),
              IDYES);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "¿Año?");
    EXPECT_EQ(boxes.boxes()[0].flags, MB_YESNO | MB_ICONQUESTION);
}

// No BoxRecorder is made here, so no host takes the box. The answer is IDOK although the box also
// offers Cancel, so a caller without a screen goes on as if confirmed.
TEST(ErrorBox, WithoutAHostTheBoxGoesToStderrAndIsAnsweredOk) {
    testing::internal::CaptureStderr();
    int answer = ZubMessageBox("Sin pantalla", "Aviso", MB_OKCANCEL, -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_NE(err.find("Aviso: Sin pantalla"), std::string::npos) << err;

    ZubHostRequest login{};
    login.kind = ZUB_HOST_LOGIN;
    EXPECT_EQ(ZubHostAsk(login), 0) << "a login is cancelled";
}

TEST(FileErrorReport, ShowsTheManagersCauseThenClearsItAndGivesUp) {
    BoxRecorder boxes;
    sa::test::TempDir dir("err");
    RecordFile file((dir / "CLIE.D01").string(), 10);
    // The cause is planted by hand, with no failed read behind it. The box then shows the texts of
    // 0x0508, so the manager's cause decides them and not the argument given to Error.
    ZubMngFil::Instance().SetCause(0x0508);
    EXPECT_EQ(file.Error(0x806), 2);
    EXPECT_EQ(file.StatFile(), 1);
    EXPECT_EQ(ZubMngFil::Instance().GetCause(), ZUB_ERR_NONE);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Error de lectura en  " + (dir / "CLIE.D01").string());
    EXPECT_EQ(boxes.boxes()[0].caption, "Fin de archivo");
}

// Counterpart of the previous test for a kind that throws: the cause survives the report, so code
// that catches the exception can still ask the manager for it.
TEST(FileErrorReport, KindsOfTheFlatInterfaceRaiseAndKeepTheCause) {
    BoxRecorder boxes;
    sa::test::TempDir dir("err");
    std::string name = (dir / "FALTA.X01").string();
    RecordFile file(name, 10, ZUB_KIND_IDX_EXCEP);
    try {
        file.Abre();
        FAIL() << "no exception";
    } catch (const sa::UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Error de apertura en  " + name);
        EXPECT_EQ(e.number(), ZUB_ERR_OPEN_MISSING) << "a handler of the root sees the code";
        EXPECT_NE(dynamic_cast<const EDatabaseError*>(&e), nullptr);
    }
    EXPECT_TRUE(boxes.boxes().empty());
    // The status differs from the 1 that the box-showing path leaves, so the two ways of reporting
    // can be told apart afterwards.
    EXPECT_NE(file.StatFile(), 1);
    EXPECT_EQ(ZubMngFil::Instance().GetCause(), ZUB_ERR_OPEN_MISSING);
    EXPECT_EQ(file.GetHandle(), 0);
}

}  // namespace
