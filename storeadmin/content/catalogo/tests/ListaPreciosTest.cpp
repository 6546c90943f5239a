// The price list: conversion on the fixed-point value with ties to even, a rate of 0
// giving an empty price, the display formats, the store price's name, and the dialog
// under the offscreen platform.
#include "TiendaCatalogo.h"

#include "catalogo/FListaPrecios.h"
#include "catalogo/ListaPrecios.h"
#include "testsupport/TestSupport.h"

#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;

namespace {

// Units are ten-thousandths, so 1000000 is 100.00. The ties are the point of the small rows: 3 at
// 0.5 gives 1.5 and 5 at 0.5 gives 2.5, and both must land on 2. Rounding halves up would turn the
// second into 3, and cutting off would turn the first into 1.
TEST(ConviertePrecio, MultipliesByTheProductRateDividesByTheStoreRateTiesToEven) {
    struct Caso {
        std::int64_t unidades;
        double tasaProducto, tasaTienda;
        // Empty means that there must be no price at all, as for a rate of 0 on either side or a
        // negative product rate.
        std::optional<std::int64_t> esperado;
    } casos[] = {
        {1000000, 11.5, 1.0, 11500000},  // 100.00 at 11.5 -> 1,150.00
        {1, 0.5, 1.0, 0},                // 0.00005 -> 0.0000 (tie, even)
        {3, 0.5, 1.0, 2},                // 0.00015 -> 0.0002
        {5, 0.5, 1.0, 2},                // 0.00025 -> 0.0002
        {-5, 0.5, 1.0, -2},
        {1000000, 1.0, 3.0, 333333},  // 33.3333...
        {1000000, 0.0, 1.0, std::nullopt},
        {1000000, 1.0, 0.0, std::nullopt},
        {1000000, -1.0, 1.0, std::nullopt},
    };
    for (const Caso& c : casos) {
        const auto r =
            ConviertePrecio(Currency::fromUnits(c.unidades), c.tasaProducto, c.tasaTienda);
        // Presence is compared first, and a mismatch ends the test here, so the check below can
        // read the expected value whenever there is a result.
        ASSERT_EQ(r.has_value(), c.esperado.has_value()) << c.unidades << " " << c.tasaProducto;
        if (r) {
            EXPECT_EQ(r->units(), *c.esperado) << c.unidades << " " << c.tasaProducto;
        }
    }
}

// 12345 units are 1.2345 and show as 1.23, while 12350 are 1.2350 and show as 1.24. A negative
// amount goes in parentheses and loses the space after the symbol. An absent price gives an empty
// text, which keeps it apart from a price of 0.
TEST(FormatoPrecio, SymbolThenThousandsAndTwoOrFiveDecimals) {
    struct Caso {
        std::optional<std::int64_t> unidades;
        int decimales;
        const char* texto;
    } casos[] = {
        {11500000, 2, "$ 1,150.00"},
        {11500000, 5, "$ 1,150.00000"},
        {12345, 2, "$ 1.23"},
        {12350, 2, "$ 1.24"},
        {-12345678, 2, "$(1,234.57)"},
        {std::nullopt, 2, ""},
        {0, 2, "$ 0.00"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FormatoPrecio(
                      QStringLiteral("$"),
                      c.unidades ? std::optional(Currency::fromUnits(*c.unidades)) : std::nullopt,
                      c.decimales),
                  QString::fromUtf8(c.texto));
}

// The choice counts from 0, so choice 1 is "Precio 2"; -1 and 5 lie just outside the range and
// give an empty name.
TEST(NombrePrecioTienda, FiveNamesAndNothingOutside) {
    const std::pair<int, const char*> casos[] = {{0, "Público"},  {1, "Precio 2"}, {2, "Precio 3"},
                                                 {3, "Precio 4"}, {4, "Mínimo"},   {5, ""},
                                                 {-1, ""}};
    for (auto [eleccion, nombre] : casos)
        EXPECT_EQ(NombrePrecioTienda(eleccion), QString::fromUtf8(nombre)) << eleccion;
}

struct Precios : ::testing::Test {
    sa::test::TempDir dir{"precios"};
    // The database is built on the session, so the session is created first and released last.
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    QString ini;
    void SetUp() override {
        catalogo_test::creaTienda(dir / "tienda");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        catalogo_test::llenaCatalogo(*db);
        // P1 gets 100.00 as its first price and 2.50 as its second; the window tests below compute
        // their expected texts from these two.
        Query q(*db, QStringLiteral("UPDATE PRODUCTOS SET PRECIO = ?, PRECIO2 = ? WHERE "
                                    "CVE_PRODUCTO = 'P1'"));
        q.bind(1, QVariant::fromValue(Currency::fromUnits(1000000)));
        q.bind(2, QVariant::fromValue(Currency::fromUnits(25000)));
        q.exec();
        ini = QString::fromStdString((dir / "Tienda.ini").string());
        // The file is closed when this local goes out of scope at the end of SetUp, so the text is
        // on disk before a test's window reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Choice 4 is the last valid one, which the window must show as "Mínimo".
        f.write("[IMPORTARPRODUCTOS]\r\nPrecioStoreAdmin=4\r\n");
    }
    void TearDown() override {
        db.reset();
        sesion.reset();
    }
};

TEST_F(Precios, ConvertedColumnShowsTheStoreCurrency) {
    DatosListaPrecios d;
    d.conversion = true;
    d.tasaProducto = 11.5;
    d.tasaTienda = 1.0;
    d.simboloProducto = QStringLiteral("US$");
    d.simboloTienda = QStringLiteral("$");
    d.producto = QStringLiteral("P1");
    d.tiendaIni = ini;
    d.fechaTipoCambio = QDate(2026, 12, 17);
    TListaPrecios ventana(*db, d);
    ventana.show();
    EXPECT_EQ(ventana.Caja(0, false)->text(), QStringLiteral("US$ 100.00"));
    EXPECT_EQ(ventana.Caja(0, true)->text(), QStringLiteral("$ 1,150.00"));
    // 2.50 at 11.5 over a store rate of 1 is 28.75.
    EXPECT_EQ(ventana.Caja(1, true)->text(), QStringLiteral("$ 28.75"));
    EXPECT_EQ(ventana.Caja(2, true)->text(), QString());  // no price 3
    EXPECT_EQ(ventana.PrecioEnTienda(), QString::fromUtf8("Mínimo"));
    // Only the presence of the date is checked, not its format.
    EXPECT_FALSE(ventana.FechaTipoCambio().isEmpty());
}

TEST_F(Precios, AZeroRateShowsAnEmptyPriceAndNoBox) {
    DatosListaPrecios d;
    d.conversion = true;
    d.tasaProducto = 0;
    d.tasaTienda = 1.0;
    d.producto = QStringLiteral("P1");
    d.tiendaIni = ini;
    TListaPrecios ventana(*db, d);
    // The converted box exists but is empty, without even a symbol; with a single currency there
    // is no such box and Caja gives null.
    EXPECT_EQ(ventana.Caja(0, true)->text(), QString());
}

TEST_F(Precios, SameCurrencyHasNoConvertedColumn) {
    DatosListaPrecios d;
    d.producto = QStringLiteral("P1");
    d.simboloProducto = QStringLiteral("$");
    // With no ini file to read, the store price falls back to choice 0, "Público".
    d.tiendaIni = QString::fromStdString((dir / "no-existe.ini").string());
    TListaPrecios ventana(*db, d);
    EXPECT_EQ(ventana.Caja(0, false)->text(), QStringLiteral("$ 100.00"));
    EXPECT_EQ(ventana.Caja(0, true), nullptr);
    EXPECT_EQ(ventana.FechaTipoCambio(), QString());
    EXPECT_EQ(ventana.PrecioEnTienda(), QString::fromUtf8("Público"));
}

}  // namespace
