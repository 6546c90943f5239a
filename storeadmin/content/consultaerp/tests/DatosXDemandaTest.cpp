// The on-demand catalogue's rows over an ERP cursor in memory: what is read, and
// only that.
#include <gtest/gtest.h>

#include "consultaerp/DatosXDemanda.h"
#include "consultaerp/testing/CursorMemoria.h"
#include "error/Error.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace sa::storeadmin;
using sa::storeadmin::testing::CursorMemoria;

namespace {

// Cuts or pads with blanks to exactly ancho characters. Because substr has already cut the text,
// ancho - s.size() cannot go below zero.
std::string campo(const std::string& texto, std::size_t ancho) {
    std::string s = texto.substr(0, ancho);
    return s + std::string(ancho - s.size(), ' ');
}

// A customer record (580 bytes): key right-aligned at 0, status at 5, name at 6.
std::string cliente(int numero) {
    char clave[16];
    std::snprintf(clave, sizeof clave, "%5d", numero);
    std::string r(580, '\0');
    // replace inserts the whole of clave, so numero must fit in five digits: a sixth would
    // lengthen the record and shift the status and the name.
    r.replace(0, 5, clave);
    r[5] = 'A';
    r.replace(6, 60, campo("Cliente " + std::to_string(numero), 60));
    return r;
}

// Both ends are included and the keys ascend, so the keys a test expects follow by arithmetic:
// clientes(10, 20) gives 11 records.
std::vector<std::string> clientes(int desde, int hasta) {
    std::vector<std::string> r;
    for (int i = desde; i <= hasta; ++i)
        r.push_back(cliente(i));
    return r;
}

// A product record (361 bytes): key left-aligned in 16 at 0, description 40 at 17.
std::string producto(const std::string& clave, const std::string& descripcion) {
    std::string r(361, '\0');
    // Byte 16, between the key and the description, stays '\0'.
    r.replace(0, 16, campo(clave, 16));
    r.replace(17, 40, campo(descripcion, 40));
    return r;
}

struct Catalogo : ::testing::Test {
    CursorMemoria cursor;
    // The tests fill the cursor before they call this. A failed ASSERT_TRUE returns from abre
    // alone and marks the test failed; the test's body still goes on.
    void abre(short entidad) { ASSERT_TRUE(cursor.Abre(entidad)); }
};

}  // namespace

TEST(FormateaClave, LaysTheTypedKeyOutAsTheEntitysIndexHoldsIt) {
    struct Caso {
        short entidad;
        const char* tecleado;
        std::string esperado;
    };
    // Entities 3 and 6 right-align the key in 5, 4 left-aligns it in 16 and 10 in 3. A key too
    // long loses its last characters, and "Ñ", two bytes in UTF-8, must come out as the single
    // byte D1 so that the padding counts it once.
    const Caso casos[] = {
        {3, "100", "  100"},
        {3, "123456", "12345"},
        {6, "1", "    1"},
        {4, "AB", "AB              "},
        {4, "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"},
        {10, "7", "7  "},
        {10, "123", "123"},
        {3, "Ñ", "    \xD1"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TDatosXDemanda::FormateaClave(c.entidad, QString::fromUtf8(c.tecleado)),
                  c.esperado)
            << c.entidad << " " << c.tecleado;
}

TEST_F(Catalogo, PositioningAtATypedKeyReadsOnePageFromThatKey) {
    cursor.PonRegistros(3, clientes(1, 5000), 5);
    abre(3);
    TDatosXDemanda datos(cursor, 3);
    datos.Posiciona("2500");
    // A page is 101 rows: 2500 to 2600, both included.
    ASSERT_EQ(datos.Filas().size(), 101u);
    EXPECT_EQ(datos.Filas().front().clave, " 2500");
    EXPECT_EQ(datos.Filas().front().descripcion, "Cliente 2500");
    EXPECT_EQ(datos.Filas().back().clave, " 2600");
    EXPECT_EQ(datos.Seleccion(), 0);
    // One page, and the first record of the key search is not read again.
    EXPECT_LE(cursor.Lecturas(), 101);
}

TEST_F(Catalogo, ScrollingDownKeepsAtMostTwoHundredRowsDroppingTheOldest) {
    cursor.PonRegistros(3, clientes(1, 5000), 5);
    abre(3);
    TDatosXDemanda datos(cursor, 3);
    datos.Posiciona("1");
    // Reads are counted from here, so the cost of the first page stays out of the difference
    // checked below.
    const int lecturas = cursor.Lecturas();
    // 101 + 101 rows make 202, so the two oldest go and keys 3 to 202 remain. Key 101 is then at
    // index 98, which the selection must follow.
    EXPECT_EQ(datos.PaginaSiguiente(), 101);
    EXPECT_EQ(datos.Filas().size(), 200u);
    // Only the page after was read.
    EXPECT_EQ(cursor.Lecturas() - lecturas, 101);
    // The row stood on (the old last row, key 101) keeps naming its record.
    EXPECT_EQ(datos.Filas()[static_cast<std::size_t>(datos.Seleccion())].clave, "  101");
    // Rows 3 to 202 plus 203 to 303 make 301; dropping 101 from the top leaves 104 to 303.
    EXPECT_EQ(datos.PaginaSiguiente(), 101);
    EXPECT_EQ(datos.Filas().size(), 200u);
    EXPECT_EQ(datos.Filas().front().clave, "  104");
    EXPECT_EQ(datos.Filas().back().clave, "  303");
    EXPECT_EQ(datos.Filas()[static_cast<std::size_t>(datos.Seleccion())].clave, "  202");
    EXPECT_LE(cursor.Lecturas(), 3 * 101);
}

TEST_F(Catalogo, ScrollingUpReadsThePageBeforeTheFirstRow) {
    cursor.PonRegistros(3, clientes(1, 5000), 5);
    abre(3);
    TDatosXDemanda datos(cursor, 3);
    datos.Posiciona("1000");
    const int lecturas = cursor.Lecturas();
    // Rows 1000 to 1100 get 899 to 999 put before them. That makes 202, and this time the surplus
    // two, 1099 and 1100, go from the bottom.
    EXPECT_EQ(datos.PaginaAnterior(), 101);
    EXPECT_EQ(cursor.Lecturas() - lecturas, 101);
    EXPECT_EQ(datos.Filas().size(), 200u);
    EXPECT_EQ(datos.Filas().front().clave, "  899");
    // The row that was on top before is selected.
    EXPECT_EQ(datos.Filas()[static_cast<std::size_t>(datos.Seleccion())].clave, " 1000");
    // The list was full: the last rows went.
    EXPECT_EQ(datos.Filas().back().clave, " 1098");
}

TEST_F(Catalogo, AtTheFilesEndsThePagesAddNothing) {
    cursor.PonRegistros(3, clientes(1, 50), 5);
    abre(3);
    TDatosXDemanda datos(cursor, 3);
    // An empty key starts at the first record. The 50 records are fewer than a page, so both ends
    // of the file are already in the list.
    datos.Posiciona("");
    EXPECT_EQ(datos.Filas().size(), 50u);
    EXPECT_EQ(datos.PaginaSiguiente(), 0);
    EXPECT_EQ(datos.PaginaAnterior(), 0);
    EXPECT_EQ(datos.Filas().size(), 50u);
}

TEST_F(Catalogo, AKeyNearTheEndAlsoLoadsThePageBeforeIt) {
    cursor.PonRegistros(3, clientes(1, 1000), 5);
    abre(3);
    TDatosXDemanda datos(cursor, 3);
    datos.Posiciona("990");
    // From 990 on there are just 11 records, so the 101 before them, 889 to 989, are loaded as
    // well. The selection must still be on the typed key, not on the top row.
    ASSERT_EQ(datos.Filas().size(), 11u + 101u);
    EXPECT_EQ(datos.Filas().front().clave, "  889");
    EXPECT_EQ(datos.Filas().back().clave, " 1000");
    EXPECT_EQ(datos.Filas()[static_cast<std::size_t>(datos.Seleccion())].clave, "  990");
}

TEST_F(Catalogo, AKeyNotInTheFileShowsTheCatalogueFromItsFirstRecord) {
    std::vector<std::string> registros = clientes(10, 20);
    cursor.PonRegistros(3, registros, 5);
    abre(3);
    TDatosXDemanda datos(cursor, 3);
    // Key 5 lies before the first record, 10, and has no exact match, so all 11 records show from
    // the top.
    datos.Posiciona("5");
    ASSERT_EQ(datos.Filas().size(), 11u);
    EXPECT_EQ(datos.Filas().front().clave, "   10");
    EXPECT_EQ(datos.Seleccion(), 0);
}

TEST_F(Catalogo, HomeAndEndLoadFromTheFirstAndUpToTheLastRecord) {
    cursor.PonRegistros(3, clientes(1, 1000), 5);
    abre(3);
    TDatosXDemanda datos(cursor, 3);
    datos.Posiciona("500");
    // The rows around 500 are replaced, not extended: 900 to 1000 remain, with the last one, index
    // 100, selected.
    datos.Fin();
    ASSERT_EQ(datos.Filas().size(), 101u);
    EXPECT_EQ(datos.Filas().back().clave, " 1000");
    EXPECT_EQ(datos.Seleccion(), 100);
    datos.Inicio();
    ASSERT_EQ(datos.Filas().size(), 101u);
    EXPECT_EQ(datos.Filas().front().clave, "    1");
    EXPECT_EQ(datos.Seleccion(), 0);
}

TEST_F(Catalogo, AProductCatalogueWithAWarehouseListsOnlyTheProductsStockedThere) {
    cursor.PonRegistros(4,
                        {producto("A1", "Tornillo"), producto("A2", "Tuerca"),
                         producto("A3", "Arandela"), producto("B1", "Clavo")},
                        16);
    // Stock is given per product and warehouse: A2 and B1 are in warehouse 3, A1 is in 4 and A3
    // has none. The third constructor argument, 3, must therefore leave two rows.
    cursor.PonExistencia(campo("A2", 16), 3);
    cursor.PonExistencia(campo("B1", 16), 3);
    cursor.PonExistencia(campo("A1", 16), 4);
    abre(4);
    TDatosXDemanda datos(cursor, 4, 3);
    datos.Posiciona("");
    ASSERT_EQ(datos.Filas().size(), 2u);
    EXPECT_EQ(datos.Filas()[0].clave, campo("A2", 16).c_str());
    EXPECT_EQ(datos.Filas()[0].descripcion, "Tuerca");
    EXPECT_EQ(datos.Filas()[1].descripcion, "Clavo");

    // The same cursor without a warehouse lists all four, which shows that the filter belongs to
    // the catalogue and not to the cursor.
    TDatosXDemanda todos(cursor, 4);
    todos.Posiciona("");
    EXPECT_EQ(todos.Filas().size(), 4u);
}

TEST_F(Catalogo, ConceptsAreReadFromTheFirstRecordWithTheirNumberAsKey) {
    std::vector<std::string> conceptos;
    for (int n : {1, 12, 200}) {
        std::string r(50, ' ');
        // The number is one raw byte. 200 does not fit a signed char, so the catalogue has to read
        // it back as unsigned to show "200".
        r[0] = static_cast<char>(n);
        r.replace(1, 17, campo("Concepto " + std::to_string(n), 17));
        conceptos.push_back(r);
    }
    cursor.PonRegistros(10, conceptos, 0);
    abre(10);
    ASSERT_FALSE(cursor.ConClave());
    TDatosXDemanda datos(cursor, 10);
    // Without a keyed index the typed "12" does not position: the list still begins at concept 1.
    datos.Posiciona("12");
    ASSERT_EQ(datos.Filas().size(), 3u);
    EXPECT_EQ(datos.Filas()[0].clave, "1");
    EXPECT_EQ(datos.Filas()[2].clave, "200");
    EXPECT_EQ(datos.Filas()[2].descripcion, "Concepto 200");
    // Not keyed: no paging, no Home or End.
    EXPECT_EQ(datos.PaginaSiguiente(), 0);
    EXPECT_EQ(datos.PaginaAnterior(), 0);
}

TEST_F(Catalogo, AnErrorOfTheCursorReachesTheCallerWithTheRowsReadBeforeIt) {
    cursor.PonRegistros(3, clientes(1, 1000), 5);
    abre(3);
    TDatosXDemanda datos(cursor, 3);
    datos.Posiciona("1");
    // The 20th read from here on fails, so 19 rows of the second page are already in the list when
    // the error comes out.
    cursor.FallaEnLectura(20);
    EXPECT_THROW(datos.PaginaSiguiente(), sa::UserError);
    EXPECT_EQ(datos.Filas().size(), 101u + 19u);
}

TEST_F(Catalogo, AnEmptyFileShowsNoRows) {
    cursor.PonRegistros(3, {}, 5);
    cursor.Abre(3);
    TDatosXDemanda datos(cursor, 3);
    datos.Posiciona("1");
    // With no rows the selection is -1, not 0, and the empty file is found out without a single
    // counted read.
    EXPECT_TRUE(datos.Filas().empty());
    EXPECT_EQ(datos.Seleccion(), -1);
    EXPECT_EQ(cursor.Lecturas(), 0);
}
