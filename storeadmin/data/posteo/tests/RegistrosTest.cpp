// The ERP records StoreAdmin builds, against bytes worked out by hand from their
// layouts: the empty records, the key alignment, the field writers and the block of a
// document with its lines.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "posteo/RegistrosVaro.h"

using namespace sa::storeadmin;
using namespace std::chrono;

namespace {

// 17 December 2026: day 0x11, month 0x0C, year 126 = 0x7E.
constexpr year_month_day kDia{year{2026}, month{12}, day{17}};
// The year byte counts from 1900, so 2026 gives 126, and the expected date is three bytes: day,
// month, year.
const std::string kFecha("\x11\x0C\x7E", 3);
// The length is passed because a string built from the literal alone would end at its first zero
// byte. The value is little-endian, so sign and exponent come last: 0x401C is 1.75 x 2^2 = 7.
const std::string kDoble7("\0\0\0\0\0\0\x1C\x40", 8);
const std::string kDoble1("\0\0\0\0\0\0\xF0\x3F", 8);
const std::string kDoble05("\0\0\0\0\0\0\xE0\x3F", 8);
const std::string kFlotante1("\0\0\x80\x3F", 4);

// Overwrites in place, so the record keeps its length while the bytes fit. Bytes running past the
// end would lengthen the string and make the comparison fail on size.
void pon(std::string& r, std::size_t desde, std::string_view bytes) {
    r.replace(desde, bytes.size(), bytes);
}
std::string blancos(std::size_t n) {
    return std::string(n, ' ');
}
// Takes all N bytes, zeros included, so a comparison covers the whole record and its size.
template <std::size_t N>
std::string texto(const std::array<char, N>& r) {
    return std::string(r.data(), N);
}

}  // namespace

TEST(ErpRecords, AnEmptyOrderHeaderHoldsTheErpDefaults) {
    // The expected record starts as zeros, so an offset that no pon call touches is itself checked
    // to be zero.
    std::string e(260, '\0');
    // These pieces add up to 28 bytes (2 + 7 + 4 + 1 + 2 + 5 + 7), which is why the three dates
    // start at 28. They take 9 bytes, and the double follows at 37.
    pon(e, 0, "1P" + blancos(7) + blancos(4) + "1" + " A" + blancos(5) + blancos(7));
    pon(e, 28, kFecha + kFecha + kFecha + kDoble7);
    pon(e, 85, blancos(25));
    // The first two bytes are a 16-bit 1 at 122, the place where the block test writes 3 for its
    // three lines.
    pon(e, 122, std::string("\x01\x00\x01  \xFF", 6) + blancos(5));
    // Nine blanks from 168 put the "01" at 177, the two bytes that the currency test reads.
    pon(e, 168, blancos(9) + "01" + kDoble1);
    pon(e, 189, blancos(6) + blancos(5));
    pon(e, 224, kFecha + kFecha + "0000");
    Pedido h;
    // Filled with 'x' first, so a byte that the initializer leaves unwritten shows up as a
    // difference.
    h.fill('x');
    IniciaPedidoVaro(h, kDia);
    EXPECT_EQ(texto(h), e);

    Pedido25 viejo;
    IniciaPedidoVaro25(viejo, kDia);
    // The shorter header must equal the first 189 bytes of the longer one, so a change to a
    // default below 189 has to be made for both.
    EXPECT_EQ(texto(viejo), e.substr(0, 189));
}

TEST(ErpRecords, AnEmptyLineHoldsTheErpDefaults) {
    std::string e(163, '\0');
    // The product key field starts at 9 and is 16 wide: "A001" and twelve blanks. The four doubles
    // then sit at 25, 33, 41 and 49.
    pon(e, 0, "2P" + blancos(7) + "A001" + blancos(12) + kDoble1 + kDoble1 + kDoble7 + kDoble05);
    for (std::size_t grupo : {81u, 91u, 101u})
        pon(e, grupo, std::string("\0\0 ", 3) + blancos(7));
    pon(e, 111, std::string(" \x01", 2) + blancos(3) + kFlotante1);
    pon(e, 136, blancos(2) + "I");
    pon(e, 159, "0000");
    std::vector<Partida> lineas;
    // An argument of 2 gives three lines, numbered 0 to 2.
    IniciaPartidasVaro(lineas, 2);
    ASSERT_EQ(lineas.size(), 3u);
    for (const Partida& p : lineas)
        EXPECT_EQ(texto(p), e);
}

TEST(ErpRecords, AnEmptyReceivableMovementHoldsTheErpDefaults) {
    std::string e(102, '\0');
    pon(e, 0, blancos(5) + "A " + blancos(7) + blancos(9) + blancos(9));
    pon(e, 46, blancos(5) + " ");
    pon(e, 60, blancos(5) + blancos(2));
    pon(e, 79, " ");
    MovCxC m;
    m.fill('x');
    IniciaMovCxCVaro(m);
    EXPECT_EQ(texto(m), e);
}

TEST(ErpRecords, AnEmptyCustomerHoldsTheErpDefaults) {
    std::string e(580, '\0');
    pon(e, 0, blancos(230));
    pon(e, 235, blancos(5));
    pon(e, 272, blancos(20) + blancos(25));
    pon(e, 492, blancos(10) + blancos(15) + blancos(25));
    ClienteVaro c;
    c.fill('x');
    IniciaClienteVaro(c);
    EXPECT_EQ(texto(c), e);
}

TEST(ErpRecords, KeysAreAlignedByWhetherTheyReadAsANumber) {
    // A key that reads as a number goes to the right and other keys to the left, and a key that is
    // too long keeps its first characters. "-1" is placed like text although "-2" goes right, and
    // "$1F" counts as a number while "12A" does not.
    struct Caso {
        const char* clave;
        std::size_t ancho;
        const char* campo;
    };
    const Caso casos[] = {
        {"123", 5, "  123"},   {"AB", 5, "AB   "},          {"X12", 5, "X12  "},
        {"x1", 5, "x1   "},    {"123456", 5, "12345"},      {"ABCDEFG", 5, "ABCDE"},
        {"-1", 5, "-1   "},    {"-2", 5, "   -2"},          {"$1F", 5, "  $1F"},
        {"", 5, "     "},      {"    1", 5, "    1"},       {"W  37", 5, "W  37"},
        {"1", 9, "        1"}, {"W3   45", 9, "W3   45  "}, {"12A", 5, "12A  "},
    };
    for (const Caso& c : casos) {
        // The buffer has one '#' on each side of the field, so a write outside its width is
        // caught: "123" in 5 must give "#  123#".
        std::string r(c.ancho + 2, '#');
        campo::Clave(r.data(), 1, c.ancho, c.clave);
        EXPECT_EQ(r, "#" + std::string(c.campo) + "#") << c.clave;
    }
    // These non-ASCII bytes make Clave throw, whereas Texto in the next test puts '?' for a
    // character it cannot convert.
    char r[5];
    EXPECT_THROW(campo::Clave(r, 0, 5,
                              "\xE2\x82\xAC"
                              "\xE4\xB8\x80"),
                 RegistroError);
}

TEST(ErpRecords, TextsAreCutPaddedAndWrittenInWindows1252) {
    struct Caso {
        const char* texto;
        bool derecha;
        std::size_t ancho;
        std::string campo;
    };
    // Width counts converted bytes, not UTF-8 ones: "Pérez" is six bytes in UTF-8 but five in the
    // field, which leaves two blanks of the 7.
    const Caso casos[] = {
        {"1", true, 2, " 1"},
        {"12", true, 2, "12"},
        {"Pérez", false, 7, "P\xE9rez  "},
        {"一", false, 2, "? "},
        {"Efectivo con tarjeta de crédito", false, 10, "Efectivo c"},
    };
    for (const Caso& c : casos) {
        std::string r(c.ancho, '#');
        if (c.derecha)
            campo::TextoDerecha(r.data(), 0, c.ancho, c.texto);
        else
            campo::Texto(r.data(), 0, c.ancho, c.texto);
        EXPECT_EQ(r, c.campo) << c.texto;
    }
}

// CopiaDerecha leaves the bytes to the left of a short text as they were, unlike TextoDerecha,
// which fills them with blanks.
TEST(ErpRecords, TheCurrencyNumberOfAnOrderIsRightAligned) {
    Pedido h;
    IniciaPedidoVaro(h, kDia);
    EXPECT_EQ(std::string(h.data() + 177, 2), "01");
    // 1 lands at 178, 177 keeps its '0'; 12 fills both.
    campo::CopiaDerecha(h.data(), 177, 2, "1");
    EXPECT_EQ(std::string(h.data() + 177, 2), "01");
    campo::CopiaDerecha(h.data(), 177, 2, "12");
    EXPECT_EQ(std::string(h.data() + 177, 2), "12");
}

TEST(ErpRecords, NumbersAndDatesAreLittleEndian) {
    // The four values fill bytes 0 to 12 with no gaps (2 + 4 + 4 + 3), and the last three must
    // stay zero. 16.0f is 0x41800000, stored as 00 00 80 41, and 1999 gives 99 = 0x63.
    std::string r(16, '\0');
    campo::Entero16(r.data(), 0, 0x0102);
    campo::Entero32(r.data(), 2, -2);
    campo::Flotante(r.data(), 6, 16.0f);
    campo::Fecha(r.data(), 10, year_month_day{year{1999}, month{1}, day{31}});
    EXPECT_EQ(r, std::string("\x02\x01\xFE\xFF\xFF\xFF\x00\x00\x80\x41\x1F\x01\x63\0\0\0", 16));
    std::string d(8, '\0');
    campo::Doble(d.data(), 0, 52.2);
    // Exact equality is right here, since 52.2 has no exact binary form but its eight bytes must
    // come back unchanged.
    EXPECT_EQ(campo::LeeDoble(d.data(), 0), 52.2);
}

TEST(ErpRecords, ADocumentBlockHoldsTheHeaderFollowedDirectlyByEachLine) {
    Pedido h;
    IniciaPedidoVaro(h, kDia);
    campo::Entero16(h.data(), 122, 3);
    std::vector<Partida> lineas;
    IniciaPartidasVaro(lineas, 2);
    // Only the middle line gets another key, so a block that repeated or reordered lines would not
    // match.
    campo::Texto(lineas[1].data(), 9, 16, "B002");
    const std::vector<char> bloque = BloqueDocumento(h, lineas);
    // Three lines: 260 + 3 x 163 = 749 bytes, line i at 260 + 163 i.
    ASSERT_EQ(bloque.size(), 749u);
    EXPECT_EQ(std::string(bloque.data(), 260), texto(h));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(bloque.data() + 260 + 163 * i, 163), texto(lineas[i]));
    // Line 2 begins with its kind '2', type 'P', seven blanks, then its product key.
    EXPECT_EQ(std::string(bloque.data() + 423, 13), "2P       B002");
}
