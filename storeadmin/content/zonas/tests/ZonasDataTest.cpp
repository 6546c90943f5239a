// The zone tree on a store built from the dictionary: chains of new zones, renames,
// subtree deletes with their checks, inheritance of taxes and shipment types, and
// the change-log rows of every change.
#include "TiendaZonas.h"

#include "testsupport/TestSupport.h"
#include "zonas/ZonasData.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using zonas_test::filas;
using S = std::set<std::string>;

namespace {

// Each test gets its own temporary store and registry, so changes in one test can't reach another.
// Members are destroyed in reverse order: datos goes first, then both databases, the session and,
// last, the folder that holds their files.
struct Zonas : ::testing::Test {
    sa::test::TempDir dir{"zonas"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> registro;
    std::unique_ptr<ZonasData> datos;

    void SetUp() override {
        // The tables must be on disk before the two databases are opened on their folders, and db
        // must be open before llenaZonas can fill it.
        zonas_test::creaTienda(dir / "tienda", dir / "registro");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        registro = std::make_unique<Database>(*sesion,
                                              QString::fromStdString((dir / "registro").string()));
        zonas_test::llenaZonas(*db);
        datos = std::make_unique<ZonasData>(*db, *registro, 1);
    }
    // Changes the level count after SetUp has built datos, so a test that calls this expects
    // ZonasData to work with the new count.
    void niveles(int n) {
        Query q(*registro, QStringLiteral("UPDATE TIENDAS SET NUM_NIVELES=?"));
        q.bind(1, n);
        q.exec();
    }
    // filas joins the fields of a row with "|", as in "4|2|Guadalajara|N3S". The result is a set,
    // so these helpers show which rows exist, but neither their order nor whether a row occurs
    // twice.
    S zonas() { return filas(*db, "SELECT CVE_ZONA, CVE_PADRE, TEXTO, TNODO FROM ZONAS"); }
    S logZonas() { return filas(*db, "SELECT CVE_ZONA, MOVIMIENTO FROM BZONAS"); }
    S logEnvios() { return filas(*db, "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"); }
    // A column name can't be a bound parameter, so campo goes into the SQL text while the value is
    // bound. The customer key is fixed at C1.
    void cliente(const char* campo, const QVariant& valor) {
        Query q(*db, QStringLiteral("INSERT INTO CLIENTES (CVE_CLIENTE, %1) VALUES ('C1', ?)")
                         .arg(QString::fromLatin1(campo)));
        q.bind(1, valor);
        q.exec();
    }
};

TEST(CadenaDeZonas, NamedZoneThenOtroChainDownToTheLastLevel) {
    struct Caso {
        int nivelPadre;
        int niveles;
        QStringList esperada;
    };
    // Each case gives the parent's level, the levels of the scheme and the expected TNODO chain.
    // With parent 0 and 3 levels the chain is N1N, N2N, N3S: only the last link ends in S. A
    // parent already at the last level gives an empty chain, and {0, 5} shows that the chain stops
    // at level 3.
    const Caso casos[] = {
        {0, 1, {"N1S"}},
        {0, 2, {"N1N", "N2S"}},
        {0, 3, {"N1N", "N2N", "N3S"}},
        {1, 2, {"N2S"}},
        {1, 3, {"N2N", "N3S"}},
        {2, 3, {"N3S"}},
        {2, 2, {}},
        {3, 3, {}},
        {0, 5, {"N1N", "N2N", "N3S"}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(CadenaDeZonas(c.nivelPadre, c.niveles), c.esperada)
            << c.nivelPadre << " " << c.niveles;
}

TEST(FilaZona, LevelAndLastLevelComeFromTnodo) {
    struct Caso {
        const char* tnodo;
        int nivel;
        bool ultimo;
    };
    // The digit gives the level and a final S marks the last level, so N1S is both level 1 and
    // last. An empty TNODO must read as level 0, not last.
    for (const Caso& c : {Caso{"N0N", 0, false},
                          {"N1N", 1, false},
                          {"N1S", 1, true},
                          {"N2S", 2, true},
                          {"N3S", 3, true},
                          {"", 0, false}}) {
        FilaZona f;
        f.tnodo = QString::fromLatin1(c.tnodo);
        EXPECT_EQ(f.nivel(), c.nivel) << c.tnodo;
        EXPECT_EQ(f.ultimoNivel(), c.ultimo) << c.tnodo;
    }
}

TEST_F(Zonas, ANewCountryInAThreeLevelSchemeGetsTwoOtroZonesBelowIt) {
    // The consecutive key stands at 20, so the named zone takes 21 and the two below it 22 and 23,
    // each the child of the one before.
    const QString clave = datos->CreaZona(QStringLiteral("ZONAS"), QStringLiteral("Chile"));
    EXPECT_EQ(clave, "21");
    const S z = zonas();
    EXPECT_TRUE(z.count("21|ZONAS|Chile|N1N"));
    EXPECT_TRUE(z.count("22|21|Otro|N2N"));
    EXPECT_TRUE(z.count("23|22|Otro|N3S"));
    EXPECT_EQ(logZonas(), (S{"21|+", "22|+", "23|+"}));
    // The defaults are checked on the lowest zone of the chain, which shows that they reach the
    // generated zones too.
    const auto f = datos->Zona(QStringLiteral("23"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->impAplica, "F");
    EXPECT_EQ(f->cveDef, "1");
}

TEST_F(Zonas, NothingIsCreatedBelowALastLevelZone) {
    // With two levels, Jalisco counts as last although its TNODO still reads N2N, and Guadalajara
    // lies deeper than the scheme allows. Both calls return an empty key and log nothing.
    niveles(2);
    EXPECT_TRUE(datos->CreaZona(QStringLiteral("2"), QStringLiteral("Tlaquepaque")).isEmpty());
    EXPECT_TRUE(datos->CreaZona(QStringLiteral("4"), QStringLiteral("Centro")).isEmpty());
    EXPECT_TRUE(logZonas().empty());
    // The refused calls used up no key: the next zone still gets 21. Its TNODO is N2S because
    // level 2 is now the last.
    EXPECT_EQ(datos->CreaZona(QStringLiteral("1"), QStringLiteral("Sonora")), "21");
    EXPECT_TRUE(zonas().count("21|1|Sonora|N2S"));
}

TEST_F(Zonas, ANameIsADuplicateOnlyBesideASiblingOfTheSameKind) {
    // Case and a trailing space don't make a name different, but another TNODO or another parent
    // does: México has a Jalisco of kind N2N, Perú has none.
    EXPECT_TRUE(datos->ExisteZona("1", "jalisco", "N2N"));
    EXPECT_TRUE(datos->ExisteZona("1", "JALISCO ", "N2N"));
    EXPECT_FALSE(datos->ExisteZona("1", "Jalisco", "N2S"));
    EXPECT_FALSE(datos->ExisteZona("7", "Jalisco", "N2N"));
    // A name that looks like SQL is only a value.
    EXPECT_FALSE(datos->ExisteZona("1", "x' OR '1'='1", "N2N"));
}

TEST_F(Zonas, RenamingToASiblingsNameIsRefusedAndWritesNothing) {
    // Colima and Jalisco are both N2N under México, so the new name collides even in lower case.
    // The row and the log are both checked, since a refusal must leave neither changed.
    EXPECT_FALSE(datos->Renombra("3", "jalisco"));
    EXPECT_TRUE(zonas().count("3|1|Colima|N2N"));
    EXPECT_TRUE(logZonas().empty());
    EXPECT_TRUE(datos->Renombra("3", "Colima Centro"));
    EXPECT_TRUE(zonas().count("3|1|Colima Centro|N2N"));
    // The log was empty before the accepted rename, so this "*" row comes from that rename alone.
    EXPECT_EQ(logZonas(), (S{"3|*"}));
    // Its own name in another case is no duplicate.
    EXPECT_TRUE(datos->Renombra("2", "JALISCO"));
}

TEST_F(Zonas, DeletingAStateRemovesItsTownsAndTheirShipmentTypesWithTheirLogRows) {
    ASSERT_TRUE(datos->PuedeEliminar("2"));
    datos->Elimina("2");
    const S z = zonas();
    EXPECT_FALSE(z.count("2|1|Jalisco|N2N"));
    EXPECT_FALSE(z.count("4|2|Guadalajara|N3S"));
    EXPECT_FALSE(z.count("5|2|Zapopan|N3S"));
    EXPECT_TRUE(z.count("3|1|Colima|N2N"));
    // Every removed zone has its own "-" row, the towns as well as the state.
    EXPECT_EQ(logZonas(), (S{"2|-", "4|-", "5|-"}));
    // Type 11 hung from Jalisco and 13 from Guadalajara, so both go and are logged with their
    // zone. Types 10 and 12 belong to México and stay.
    EXPECT_EQ(logEnvios(), (S{"2|11|-", "4|13|-"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_TFLETE FROM ENVIOS"), (S{"10", "12"}));
}

TEST_F(Zonas, ADeleteIsRefusedWhenACustomerUsesAZoneDeepInTheSubtree) {
    // Manzanillo lies below Colima, not on the chain of first sub-zones of México.
    cliente("CVE_ZONA", 6);
    // Zone 6 is below 3, which is below 1, so both refuse. Jalisco's subtree holds only 4 and 5
    // and may go. Zone 6 itself passes the final check although customer C1 uses it and it is
    // Colima's only town.
    EXPECT_FALSE(datos->PuedeEliminar("1"));
    EXPECT_FALSE(datos->PuedeEliminar("3"));
    EXPECT_TRUE(datos->PuedeEliminar("2"));
    // A last-level zone can always be deleted.
    EXPECT_TRUE(datos->PuedeEliminar("6"));
}

TEST_F(Zonas, ADeleteIsRefusedWhenAVisitorUsesAZoneInAnyCase) {
    // The visitor refers to zone 8 through its level 2 column, so the check has to look at more
    // than one key column of the customers.
    Query q(*db, QStringLiteral("INSERT INTO VISITANTES (CVE_VISITANTE, CVE_NIVEL2) VALUES "
                                "('V1', ?)"));
    q.bind(1, QStringLiteral("8"));
    q.exec();
    // Zone 8 lies under Perú, which therefore refuses. México has no visitor below it, so the
    // refusal stays within the subtree concerned.
    EXPECT_FALSE(datos->PuedeEliminar("7"));
    EXPECT_TRUE(datos->PuedeEliminar("1"));
}

TEST_F(Zonas, TheOnlySubZoneOfAParentOtherThanTheRootAndTheRootItselfStay) {
    // Zone 8 is the only child of Perú and has to stay, while Perú, a child of the root, may go
    // with everything below it.
    EXPECT_FALSE(datos->PuedeEliminar("8"));
    EXPECT_FALSE(datos->PuedeEliminar("ZONAS"));
    EXPECT_TRUE(datos->PuedeEliminar("7"));
    // Elimina is called here without asking PuedeEliminar first, so it has to refuse the root by
    // itself. All ten rows remain: the root and nine zones.
    datos->Elimina("ZONAS");
    EXPECT_EQ(zonas().size(), 10u);
}

TEST_F(Zonas, AncestorsAndSubtreeFollowTheParentKeys) {
    // Ancestors run from the nearest parent up to the root, without the zone itself.
    EXPECT_EQ(datos->Ancestros("4"), (QStringList{"2", "1", "ZONAS"}));
    EXPECT_TRUE(datos->Ancestros("ZONAS").isEmpty());
    // Children come before their parent: 4 and 5 before 2, and 6 before 3. The starting zone is
    // not in the list.
    EXPECT_EQ(datos->Subarbol("1"), (QStringList{"4", "5", "2", "6", "3"}));
}

// A damaged tree whose parent keys run in a circle (the state under its own town):
// walking down ends, names each zone once and deleting the state removes the circle.
TEST_F(Zonas, ASubtreeWhoseParentKeysRunInACircleIsWalkedOnce) {
    Query q(*db, QStringLiteral("UPDATE ZONAS SET CVE_PADRE='4' WHERE CVE_ZONA='2'"));
    q.exec();
    // Zone 4 now has 2 as its child, but 2 is where the walk began, so it is not listed again.
    EXPECT_EQ(datos->Subarbol("2"), (QStringList{"4", "5"}));
    datos->Elimina("2");
    EXPECT_TRUE(filas(*db, "SELECT CVE_ZONA FROM ZONAS WHERE CVE_ZONA IN ('2','4','5')").empty());
}

TEST_F(Zonas, TheTaxOfTheNearestZoneWithItsOwnSchemeApplies) {
    // The result is the key of the zone whose tax applies, not the scheme number: Guadalajara gets
    // "2" for Jalisco, whose scheme is 3. Manzanillo passes Colima, which has none, and reaches
    // México. From zone 9 no zone up to the root has one, so the result is empty.
    EXPECT_EQ(datos->dameimpuesto("4"), "2");
    EXPECT_EQ(datos->dameimpuesto("2"), "2");
    EXPECT_EQ(datos->dameimpuesto("6"), "1");
    EXPECT_EQ(datos->dameimpuesto("9"), "");
    EXPECT_EQ(datos->dameimpuesto("ZONAS"), "");
}

TEST_F(Zonas, TheTaxSentenceSaysWhichSchemeAppliesAndWhere) {
    {
        // Perú starts without a tax of its own. These updates give it 16 percent and mark it as
        // applying, so zone 9 can inherit an amount instead of a scheme number.
        Query q(*db, QStringLiteral("UPDATE ZONAS SET IMP_ARITMETICA='P', IMP_MONTO=16 WHERE "
                                    "CVE_ZONA=?"));
        q.bind(1, QStringLiteral("7"));
        q.exec();
        Query t(*db, QStringLiteral("UPDATE ZONAS SET IMP_APLICA='T' WHERE CVE_ZONA=?"));
        t.bind(1, QStringLiteral("7"));
        t.exec();
    }
    struct Caso {
        const char* zona;
        const char* frase;
    };
    // "definido en" appears only when the tax comes from a zone above. Jalisco's "T" names its
    // scheme alone, México's "P" combines it with the product's, and the root falls back to the
    // product's scheme.
    for (const Caso& c : {
             Caso{"4",
                  "En Guadalajara se está aplicando el esquema número 3 definido en "
                  "Jalisco."},
             {"2", "En Jalisco se está aplicando el esquema número 3."},
             {"1",
              "En México se está aplicando el esquema número 2 en combinación con el "
              "esquema del producto."},
             {"6",
              "En Manzanillo se está aplicando una combinación entre el esquema del "
              "producto y el esquema número 2 definido en México."},
             {"ZONAS", "En Zonas se está aplicando el esquema definido para el producto."},
             {"7", "El impuesto que se está aplicando en Perú es 16 %."},
             {"9", "El impuesto que se está aplicando en Otro es 16 % definido en Perú."},
         })
        EXPECT_EQ(datos->FraseImpuesto(QString::fromLatin1(c.zona)), QString::fromUtf8(c.frase))
            << c.zona;
}

TEST_F(Zonas, ShipmentTypesAreInheritedByNameAndTheNearestZoneWins) {
    // Flattens each entry to name|key|zone|P or H, where P marks a type of the zone itself and H
    // an inherited one.
    auto lista = [&](const char* zona) {
        std::vector<std::string> r;
        for (const EnvioEfectivo& e : datos->EnviosEfectivos(QString::fromLatin1(zona)))
            r.push_back(
                (e.nombre + u'|' + e.clave + u'|' + e.zona + u'|' + (e.propio ? u'P' : u'H'))
                    .toStdString());
        return r;
    };
    // Guadalajara has 13 of its own. Jalisco's Terrestre 11 hides México's 10 because the names
    // match, and Aérea 12 comes from México. Comparing vectors also fixes the order of the list.
    EXPECT_EQ(lista("4"),
              (std::vector<std::string>{"Terrestre|11|2|H", "Mensajería|13|4|P", "Aérea|12|1|H"}));
    EXPECT_EQ(lista("2"), (std::vector<std::string>{"Terrestre|11|2|P", "Aérea|12|1|H"}));
    EXPECT_EQ(lista("6"), (std::vector<std::string>{"Terrestre|10|1|H", "Aérea|12|1|H"}));
    EXPECT_TRUE(lista("9").empty());
}

TEST_F(Zonas, TheHeaderAndLevelNamesComeFromTheDefinition) {
    EXPECT_EQ(datos->Encabezado(), QStringLiteral("País \\ Estado \\ Ciudad"));
    EXPECT_EQ(datos->dimenombrenivel("N2N"), "Estado");
    // The root has no level name, since the definition names only the levels below it.
    EXPECT_EQ(datos->dimenombrenivel("N0N"), "");
    EXPECT_EQ(datos->NumNiveles(), 3);
    // The same object must now give the fallback text, so the header read earlier can't be kept.
    Query q(*db, QStringLiteral("DELETE FROM ZONADEF"));
    q.exec();
    EXPECT_EQ(datos->Encabezado(), "Zonas no definidas.");
}

}  // namespace
