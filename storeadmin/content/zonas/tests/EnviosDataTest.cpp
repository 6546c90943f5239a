// Shipment types: load and save with and without exception, the fixed shipment left
// alone, formulas checked by the parser before they are written, the name rules and
// the suggested names of Tienda.ini.
#include "TiendaZonas.h"

#include "settings/TiendaIni.h"
#include "testsupport/TestSupport.h"
#include "zonas/EnviosData.h"
#include "zonas/ZonasData.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using zonas_test::filas;
using S = std::set<std::string>;

namespace {

const QStringList kVariables{"ENVIOVARO", "MONTO", "PESO", "VOLUMEN", "PARTIDAS", "CANTIDAD"};

// Gives each test its own store on disk. The members are declared in order of dependence: they are
// destroyed in reverse, so the data object goes before its database, the database before its
// session, and the folder last.
struct Envios : ::testing::Test {
    sa::test::TempDir dir{"envios"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<EnviosData> datos;
    void SetUp() override {
        zonas_test::creaTienda(dir / "tienda", dir / "registro");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        zonas_test::llenaZonas(*db);
        datos = std::make_unique<EnviosData>(*db, kVariables);
    }
    // The pending changes as zone, type and movement. The rows come back as a set, so their order
    // can't be tested and equal rows would show once.
    S log() { return filas(*db, "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"); }
};

// Leaves the exception fields at their defaults; a test that needs an exception sets them itself.
Envio envio(const QString& nombre, const QString& formula) {
    Envio e;
    e.nombre = nombre;
    e.formula = formula;
    e.textoEntrega = QString::fromUtf8(kTextoEntrega);
    return e;
}

TEST_F(Envios, ANewTypeWithoutExceptionStoresZerosAndLoadsTheExceptionAsZero) {
    const QString clave = datos->GuardaNuevo("2", envio("Express", "MONTO*0.02"));
    // The seeded types are 10 to 13, so the key is not simply the highest type plus one.
    EXPECT_EQ(clave, "21");
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_ZONA, TEXTO, FORMULA, FORMULAE, TXTFORMULAE, CANT_MAX FROM "
                    "ENVIOS WHERE CVE_TFLETE='21'"),
              (S{"2|Express|MONTO*0.02|0|0|0"}));
    EXPECT_EQ(log(), (S{"2|21|+"}));
    const auto e = datos->Carga(clave);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->excepcion);
    // The stored 0 is shown with two decimals, while the 0 in the text column is read back as an
    // empty text.
    EXPECT_EQ(e->formulaE, "0.00");
    EXPECT_EQ(e->cantMax, 0);
    EXPECT_TRUE(e->txtFormulaE.isEmpty());
}

TEST_F(Envios, AnExceptionIsStoredAndLoadedBack) {
    Envio e = envio("Express", "PESO*5");
    e.excepcion = true;
    e.formulaE = "0";
    // Uses a function with two arguments, so the parser must accept calls and commas as well as
    // plain arithmetic.
    e.formulaE = "MAX(PESO*5, VOLUMEN*3)";
    e.txtFormulaE = "Lo que cueste más";
    e.cantMax = 1500.5;
    const QString clave = datos->GuardaNuevo("1", e);
    const auto leido = datos->Carga(clave);
    ASSERT_TRUE(leido);
    EXPECT_TRUE(leido->excepcion);
    EXPECT_EQ(leido->formulaE, e.formulaE);
    EXPECT_EQ(leido->txtFormulaE, e.txtFormulaE);
    EXPECT_DOUBLE_EQ(leido->cantMax, 1500.5);
}

TEST_F(Envios, AFormulaWithASyntaxErrorIsRefusedWithItsPositionAndNothingIsWritten) {
    try {
        datos->GuardaNuevo("2", envio("Roto", "5*/2"));
        FAIL() << "accepted";
    } catch (const sa::UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Error de sintaxis en la posición 3");
    }
    Envio e = envio("Roto", "PESO*5");
    e.excepcion = true;
    // The main formula is valid here, so the refusal can only come from the unclosed exception
    // formula.
    e.formulaE = "MAX(PESO";
    EXPECT_THROW(datos->GuardaCambios("10", e), sa::UserError);
    // Still the four seeded rows: the formula is checked before the insert, and before the update
    // that would have renamed type 10.
    EXPECT_EQ(filas(*db, "SELECT COUNT(*) FROM ENVIOS"), (S{"4"}));
    EXPECT_EQ(filas(*db, "SELECT TEXTO FROM ENVIOS WHERE CVE_TFLETE='10'"), (S{"Terrestre"}));
    EXPECT_TRUE(log().empty());
    // PEDIDO_MONTO is not an entry of kVariables, yet the formula is accepted.
    EXPECT_FALSE(datos->ErrorFormula("ENVIOVARO + PEDIDO_MONTO*0.1"));
    EXPECT_FALSE(datos->ErrorFormula("12.50"));
}

TEST_F(Envios, TheFixedShipmentIsNeverChangedNorDeleted) {
    // Inserted with plain SQL, which leaves no row in the log, and in mixed case to show that the
    // key is matched without regard to case.
    Query q(*db, QStringLiteral("INSERT INTO ENVIOS (CVE_ZONA, CVE_TFLETE, TEXTO, FORMULA) "
                                "VALUES ('ZONAS', 'EFijo', 'Fijo', '5')"));
    q.exec();
    EXPECT_TRUE(EnviosData::EsFijo("efijo"));
    // Refusal is a false result here, not an exception as with a bad formula.
    EXPECT_FALSE(datos->GuardaCambios("EFijo", envio("Otro nombre", "7")));
    EXPECT_FALSE(datos->Elimina("ZONAS", "EFijo"));
    EXPECT_EQ(filas(*db, "SELECT TEXTO, FORMULA FROM ENVIOS WHERE CVE_ZONA='ZONAS'"),
              (S{"Fijo|5"}));
    EXPECT_TRUE(log().empty());
}

TEST_F(Envios, ChangesAndDeletesAreLogged) {
    EXPECT_TRUE(datos->GuardaCambios("13", envio("Mensajería urgente", "20")));
    EXPECT_TRUE(datos->Elimina("1", "12"));
    EXPECT_FALSE(datos->Elimina("2", "10"));  // not a type of that zone
    // '*' marks a change and '-' a deletion. GuardaCambios gets no zone, so the 4 in the first
    // entry comes from the stored row.
    EXPECT_EQ(log(), (S{"4|13|*", "1|12|-"}));
}

TEST_F(Envios, NamesAreCheckedInTheZoneAndAboveIt) {
    // Zone 2 has a type of that name itself. Zone 3 has none, but finds it in zone 1 above it, and
    // zone 6 looks further up through 3. Case is ignored, accented letters included.
    EXPECT_TRUE(datos->ExisteEnZona("2", "terrestre"));
    EXPECT_FALSE(datos->ExisteEnZona("3", "terrestre"));
    EXPECT_TRUE(datos->ExisteArriba("3", "TERRESTRE"));
    EXPECT_TRUE(datos->ExisteArriba("6", "aérea"));
    // The name exists in zone 4, which is not above zone 1, so it doesn't count. The root has
    // nothing above it.
    EXPECT_FALSE(datos->ExisteArriba("1", "Mensajería"));
    EXPECT_FALSE(datos->ExisteArriba("ZONAS", "Terrestre"));
}

// Zone 6 lies under 3 and 3 under 1. A type saved in 3 with the name of one in 1 hides the upper
// one for 3 and for everything below.
TEST_F(Envios, AStateReplacingItsCountrysTypeIsWhatItsTownsList) {
    ASSERT_TRUE(datos->ExisteArriba("3", "terrestre"));
    const QString clave = datos->GuardaNuevo("3", envio("terrestre", "8"));
    sa::test::TempDir reg{"reg"};
    Database registro(*sesion, QString::fromStdString((dir / "registro").string()));
    ZonasData zonas(*db, registro, 1);
    const auto lista = zonas.EnviosEfectivos("6");
    // Two entries and not three: the replacement takes the place of the country's type of the same
    // name, and the other inherited type stays.
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].clave, clave);
    // The same type is inherited when seen from zone 6 and its own when seen from zone 3.
    EXPECT_FALSE(lista[0].propio);
    EXPECT_EQ(zonas.EnviosEfectivos("3")[0].clave, clave);
    EXPECT_TRUE(zonas.EnviosEfectivos("3")[0].propio);
}

TEST(NombresEnvio, AMissingSectionIsSeededWithTheFourDefaults) {
    sa::test::TempDir dir{"tiendaini"};
    TiendaIni ini(QString::fromStdString(dir.path().string()));
    EXPECT_EQ(ini.LeeNombresEnvio(),
              (QStringList{"Carga aerea", "Carga consolidada", "Mensajería", "Terrestre"}));
}

TEST(NombresEnvio, ANewNameGoesUnderTheKeyAboveTheHighestAndEmptyKeysGo) {
    sa::test::TempDir dir{"tiendaini"};
    {
        QFile f(QString::fromStdString((dir / "Tienda.ini").string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray texto("[Envios_Desc]\n");
        // Ten keys make numeric and text order differ: compared as text, 9 would be the highest
        // and the new name would overwrite key 10.
        for (int i = 1; i <= 10; ++i)
            texto += QByteArray::number(i) + "=Nombre " + QByteArray::number(i) + "\n";
        texto += "x=\n";
        f.write(texto);
    }
    TiendaIni ini(QString::fromStdString(dir.path().string()));
    ini.AgregaNombreEnvio("Nuevo");
    // Differs from "Nombre 3" in case alone, so it isn't added: ten names plus "Nuevo" make 11.
    ini.AgregaNombreEnvio("NOMBRE 3");
    const QStringList nombres = ini.LeeNombresEnvio();
    ASSERT_EQ(nombres.size(), 11);
    EXPECT_EQ(nombres.last(), "Nuevo");
    EXPECT_EQ(ini.ini().readString("Envios_Desc", "11", {}), "Nuevo");
    EXPECT_FALSE(ini.ini().valueExists("Envios_Desc", "x"));
}

}  // namespace
