/*
 * Checks the ERP byte routines with small tables of literal bytes and texts, without any ERP file.
 * The date tests go both ways, from packed bytes to calendar date and back; the rest cover the
 * field copy, the key pattern and the entity names.
 */
#include <gtest/gtest.h>

#include <string>

#include "erpversion/Varo25.h"
#include "error/Error.h"

using namespace std::chrono;
using namespace sa::storeadmin;

TEST(FechaVaro, PackedBytesBecomeTheirCalendarDate) {
    const char junio[] = {15, 6, 102};
    EXPECT_EQ(FechaVaroAFecha(junio), year_month_day(year(2002), month(6), day(15)));
    // 255 is the highest year byte and gives 1900 + 255 = 2155. The cast is needed because 255
    // does not fit a signed char inside braces.
    const char ultimo[] = {31, 12, static_cast<char>(255)};
    EXPECT_EQ(FechaVaroAFecha(ultimo), year_month_day(year(2155), month(12), day(31)));
    // 104 is 2004, a leap year, so 29 February is valid here; with 103 it is one of the failing
    // cases of the next test.
    const char bisiesto[] = {29, 2, 104};
    EXPECT_EQ(FechaVaroAFecha(bisiesto), year_month_day(year(2004), month(2), day(29)));
}

TEST(FechaVaro, BytesThatMakeNoDateRaiseTheSystemsText) {
    const char casos[][3] = {{31, 2, 102}, {29, 2, 103}, {0, 6, 102}, {15, 13, 102}, {15, 0, 102}};
    for (const auto& c : casos) {
        try {
            FechaVaroAFecha(c);
            // Reached only when nothing was thrown. The bytes are printed as int because as char
            // they would come out as control characters.
            ADD_FAILURE() << int(c[0]) << "/" << int(c[1]) << "/" << int(c[2]);
        } catch (const sa::UserError& e) {
            EXPECT_STREQ(e.what(), "No se puede convertir fecha Tolvane al nuevo formato");
        }
    }
}

TEST(FechaVaro, ADateBecomesDayMonthAndTheYearAsSixteenBits) {
    const auto bytes = FechaAFechaVaro(year_month_day(year(2002), month(6), day(15)));
    EXPECT_EQ(bytes, (std::array<unsigned char, 4>{15, 6, 102, 0}));
    const auto lejos = FechaAFechaVaro(year_month_day(year(2200), month(1), day(2)));
    EXPECT_EQ(lejos, (std::array<unsigned char, 4>{2, 1, 0x2C, 0x01}));  // 300
    // The first three bytes read back as the same date.
    const char packed[] = {static_cast<char>(bytes[0]), static_cast<char>(bytes[1]),
                           static_cast<char>(bytes[2])};
    // The fourth byte can be dropped because 2002 is 102 after 1900 and fits in one byte.
    EXPECT_EQ(FechaVaroAFecha(packed), year_month_day(year(2002), month(6), day(15)));
}

TEST(FechaVaro, ABlankOrZeroByteMakesTheFieldEmpty) {
    // One zero or blank is enough, whichever of the three positions it is in; only the last row is
    // a full date.
    const struct {
        char bytes[3];
        bool vacia;
    } casos[] = {
        {{' ', ' ', ' '}, true}, {{0, 6, 102}, true},    {{15, 0, 102}, true},
        {{15, 6, 0}, true},      {{15, ' ', 102}, true}, {{15, 6, 102}, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FechaVaroVacia(c.bytes), c.vacia)
            << int(c.bytes[0]) << "/" << int(c.bytes[1]) << "/" << int(c.bytes[2]);
}

TEST(CopiaCampo, CopiesExactlyTheBytesAskedForWithoutTerminating) {
    std::string registro(10, '#');
    // The source is longer than the four bytes asked for. The '#' marks left on both sides show
    // that nothing else was written, not even a closing zero.
    CopiaCampo(registro.data() + 2, "ABCDEFG", 4);
    EXPECT_EQ(registro, "##ABCD####");
}

TEST(ComparaMascara, QuestionMarksMatchAnyCharacterAndOnlyThePatternLengthCounts) {
    const struct {
        const char* mascara;
        const char* texto;
        bool coincide;
    } casos[] = {
        {"A?1", "AB1X", true}, {"A?1", "AB2", false}, {"", "cualquiera", true}, {"", "", true},
        {"???", "AB", true},   {"ABC", "AB", false},  {"a?1", "AB1", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ComparaMascara(c.mascara, c.texto), c.coincide) << c.mascara << " " << c.texto;
}

TEST(IndiceArchivoVaro, GivesTheEntityNumberOfANameWithoutRegardToCase) {
    // "Client" gives 0 because the whole name must match, not just its beginning.
    const struct {
        const char* nombre;
        short numero;
    } casos[] = {
        {"clientes", 3},
        {"Clientes", 3},
        {"PEDIDOS", 1},
        {"Lineas de productos", 8},
        {"descripcion de impuestos", 12},
        {"Almacenes", 0},
        {"", 0},
        {"Client", 0},
    };
    for (const auto& c : casos)
        EXPECT_EQ(IndiceArchivoVaro(c.nombre), c.numero) << c.nombre;
    // Ties the constant to the table: moving a name would make the cursor number and the look-up
    // disagree.
    EXPECT_EQ(kArchivosVaro[entidad::Productos], "Productos");
}
