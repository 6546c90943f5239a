// The message texts of the ERP link's error numbers: ErpProc's string table and the
// texts GetUlError hands out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/Cp1252.h"
#include "erpproc/ErpProc.h"
#include "erpproc/ErpProcResources.h"

namespace {

// Builds string-table blocks byte by byte to compare with the library's own, then asks for texts
// by number and checks their bytes, the fallback text and how long the pointers last. The expected
// form of an entry is a two-byte count followed by the characters, each low byte first. Pointers
// from GetUlError stay readable until LimpiaErrores, so the test that takes them compares them all
// before freeing.
std::string utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The count is in UTF-16 units, not bytes. Its high byte is fixed at zero, so the helper fits
// texts of up to 255 units.
std::string counted(const std::u16string& text) {
    return std::string{static_cast<char>(text.size()), '\0'} + utf16(text);
}

TEST(ErrorTexts, TheStringTableHoldsSixteenCountedTextsPerBlock) {
    // Block 1: numbers 0 to 15; texts for 1, 3, 5, 6, 7 and 8, none for the others.
    const std::string empty(2, '\0');
    // A number without a text still takes its two-byte zero count, otherwise later numbers would
    // shift. The first nine entries cover 0 to 8, the last 14 bytes cover 9 to 15.
    const std::string expected =
        empty + counted(u"Cantidad a costear inválida.") + empty +
        counted(u"Error al accesar Inventarios.") + empty +
        counted(u"No hay existencias disponibles. Actualize Inv.") +
        counted(u"Error al actualizar Catálogos.") + counted(u"Registro inválido en Inventarios.") +
        counted(u"No se actualizó el movimiento.") + std::string(7 * 2, '\0');
    EXPECT_EQ(std::string(sa::erpproc::stringBlockBytes(1)), expected);
    // Skips the two bytes of entry 0. The length 4 is given because the literal holds zero bytes
    // and would otherwise end at the first.
    EXPECT_EQ(expected.substr(2, 4), std::string("\x1C\0C\0", 4)) << "28 characters";

    // Block 10 (144 to 159) ends after 153: six empty entries.
    std::string_view block10 = sa::erpproc::stringBlockBytes(10);
    EXPECT_EQ(std::string(block10.substr(block10.size() - 12)), std::string(12, '\0'));
    EXPECT_TRUE(sa::erpproc::stringBlockBytes(2).empty());

    // Reached as resources of type String named by their block.
    auto found = sa::erpproc::ownResources().find(6, 7);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, sa::erpproc::stringBlockBytes(7));
    EXPECT_FALSE(sa::erpproc::ownResources().find(6, 11).has_value());
}

TEST(ErrorTexts, EveryNumberHasItsTextOrErrorDesconocido) {
    struct Case {
        int number;
        const char* text;  // UTF-8
    };
    // 65536 + 101 shares its low 16 bits with 101, so it would wrongly find that text if the
    // number were cut to 16 bits.
    const Case cases[] = {
        {1, "Cantidad a costear inválida."},
        {5, "No hay existencias disponibles. Actualize Inv."},
        {8, "No se actualizó el movimiento."},
        {101, "Error de llave duplicada."},
        {110, "No fue encontrado el Cliente solicitado dentro del índice."},
        {122, "No existe el almacen o no es válido (1-99)."},
        {138, "Eror  al tratar de Cargar los conceptos de CXC/CXP."},
        {143, "No existe el Archivo Deseado en la ruta especificada. "},
        {153, "El archivo se encuentra dañado o es de una versión incorrecta."},
        {0, "Error Desconocido"},
        {2, "Error Desconocido"},
        {4, "Error Desconocido"},
        {9, "Error Desconocido"},
        {112, "Error Desconocido"},
        {118, "Error Desconocido"},
        {119, "Error Desconocido"},
        {154, "Error Desconocido"},
        {-1, "Error Desconocido"},
        {65536 + 101, "Error Desconocido"},
    };
    std::vector<const char*> handedOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const char* text = GetUlError(c.number);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), sa::win::cp1252::fromUtf8(c.text).bytes)
            << "Windows-1252, as every text of the ERP libraries";
        handedOut.push_back(text);
    }
    // Every text handed out stays as it was until the texts are freed.
    for (std::size_t i = 0; i < handedOut.size(); ++i)
        EXPECT_EQ(std::string(handedOut[i]), sa::win::cp1252::fromUtf8(cases[i].text).bytes);
    LimpiaErrores();
    EXPECT_STREQ(GetUlError(124), "El documento ya se encuentra saldado.") << "a new chain";
    LimpiaErrores();
}

TEST(ErrorTexts, ALoadedTextIsCutToItsRoom) {
    char text[8];
    // Room for 8 bytes takes 7 characters and the terminator; the answer counts the characters
    // only.
    EXPECT_EQ(sa::erpproc::loadText(101, text, sizeof text), 7u);
    EXPECT_STREQ(text, "Error d");
    // A number without a text answers 0 and still ends the buffer, so the earlier text does not
    // remain in it.
    EXPECT_EQ(sa::erpproc::loadText(102, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
}

}  // namespace
