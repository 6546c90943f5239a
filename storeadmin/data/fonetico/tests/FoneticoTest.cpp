// The phonetic coder against codes worked out by hand from its rules, and the key
// tables of a store database built from the shipped dictionary.
#include "StoreFixture.h"
#include "fonetico/ClavesFoneticas.h"
#include "fonetico/Metaphone.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace sa::storeadmin;
using namespace sa::tabledb;
namespace fs = std::filesystem;

namespace {

QString codigo(const QString& palabra) {
    Fonetico().setInstring(palabra);
    return Fonetico().outstring();
}

struct Caso {
    const char16_t* palabra;
    const char* codigo;
};

}  // namespace

TEST(PhoneticCoder, CodesWordsByTheBuiltInRules) {
    const Caso casos[] = {
        {u"PEREZ", "BRC"},
        {u"HERNANDEZ", "RMMDC"},  // the H ends the first run at once
        {u"TORRES", "DRRC"},
        {u"ALBA", "ABLB"},  // an initial vowel is followed by rule 0's code
        {u"ISABEL", "IBCBL"},
        {u"MUÑOZ", "MC"},
        {u"BACH", "BC"},
        {u"ROTHS", "RD"},   // the H ends the run; the S is the last character
        {u"perez", "BRC"},  // lower-case ASCII letters are upper-cased
        {u"Perez", "BRC"},
        {u"HB", ""},            // the last character is coded only when a run reaches it
        {u"HWY", ""},           // no rule for any of them
        {u"MMMMMM", "MMMMMM"},  // nothing collapsed, nothing cut to OutLength
        {u"LÓPEZ", "LBC"},      // an accented O ends a run; the next begins after it
        {u"LóPEZ", "LBC"},
        {u"OSO", "OBC"},
        {u"A", "AB"},
        {u"", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(codigo(QString::fromUtf16(c.palabra)), QString::fromLatin1(c.codigo))
            << QString::fromUtf16(c.palabra).toStdString();
    EXPECT_EQ(Fonetico().OutLength(), 4);
}

TEST(PhoneticCoder, OutLengthAcceptsOneToNinetyNineOnly) {
    TMetaphone m;
    EXPECT_EQ(m.OutLength(), 20);
    for (int v : {0, -3, 100})
        m.setOutLength(v);
    EXPECT_EQ(m.OutLength(), 20);
    m.setOutLength(99);
    EXPECT_EQ(m.OutLength(), 99);
    m.setOutLength(1);
    EXPECT_EQ(m.OutLength(), 1);
}

TEST(PhoneticCoder, AGroupLetterMatchesOnlyWithOneOfItsAlternatives) {
    TMetaphone m;
    TCadenas reglas;
    // C followed by H or by K gives X; a C alone, or the H inside the group, gives
    // nothing of rule 0; rule 1 codes a plain C.
    reglas.setGramatica({QStringLiteral("C'H.K.'"), QStringLiteral("C")});
    reglas.setSonido({QStringLiteral("X"), QStringLiteral("K")});
    m.setFonetica(reglas);
    const std::pair<const char*, const char*> casos[] = {
        {"CHC", "XK"}, {"CKCC", "XKK"}, {"CCC", "KKK"}, {"HCH", "X"}, {"CH", "X"}};
    for (const auto& [palabra, esperado] : casos) {
        m.setInstring(QString::fromLatin1(palabra));
        EXPECT_EQ(m.outstring(), QString::fromLatin1(esperado)) << palabra;
    }
    // An unclosed group matches nothing.
    reglas.setGramatica({QStringLiteral("C'H.")});
    reglas.setSonido({QStringLiteral("X")});
    m.setFonetica(reglas);
    m.setInstring(QStringLiteral("CHC"));
    EXPECT_EQ(m.outstring(), QString());
}

struct KeyTables : ::testing::Test {
    sa::test::TempDir dir{"fonetico"};
    Session sesion{QStringLiteral("Fonetico")};
    std::unique_ptr<Database> bd;
    std::unique_ptr<Table> clientes;

    void SetUp() override {
        changelog_test::createStoreTables(sa::test::sourceDir() / "data", dir / "tienda");
        bd = std::make_unique<Database>(sesion, QString::fromStdString((dir / "tienda").string()));
        clientes = std::make_unique<Table>(*bd, QStringLiteral("CLIENTES"));
    }
    void TearDown() override { LiberaTablaFonetica(); }

    std::set<std::pair<QString, QString>> filas(const char* tabla) {
        Table t(*bd, QString::fromLatin1(tabla));
        t.open();
        std::set<std::pair<QString, QString>> r;
        for (t.first(); !t.eof(); t.next())
            r.insert({t.field(0).asString(), t.field(1).asString()});
        return r;
    }
};

TEST_F(KeyTables, AddsOneRowPerDistinctCodeOfTheNameAndNeverTwice) {
    AbreTablaFonetica(*clientes, 0);
    ASSERT_NE(TablaFonetica(), nullptr);
    EXPECT_EQ(TablaFonetica()->name().toUpper(), QStringLiteral("CLIEFON"));
    AgregaClavesFoneticas(QStringLiteral("JUAN PEREZ PEREZ DE LA TORRE"), QStringLiteral("W  37"));
    AgregaClavesFoneticas(QStringLiteral("JUAN PEREZ PEREZ DE LA TORRE"), QStringLiteral("W  37"));
    AgregaClavesFoneticas(QStringLiteral("ANA PEREZ"), QStringLiteral("    5"));
    const std::set<std::pair<QString, QString>> esperado = {
        {QStringLiteral("W  37"), QStringLiteral("CM")},
        {QStringLiteral("W  37"), QStringLiteral("BRC")},
        {QStringLiteral("W  37"), QStringLiteral("DRR")},
        {QStringLiteral("    5"), QStringLiteral("ABM")},
        {QStringLiteral("    5"), QStringLiteral("BRC")}};
    EXPECT_EQ(filas("CLIEFON"), esperado);
}

TEST_F(KeyTables, ShortWordsAndEmptyTextsAddNothingAndListNothing) {
    AbreTablaFonetica(*clientes, 0);
    AgregaClavesFoneticas(QString(), QStringLiteral("1"));
    AgregaClavesFoneticas(QStringLiteral("DE  LA Y"), QStringLiteral("1"));
    EXPECT_TRUE(filas("CLIEFON").empty());
    QStringList lista;
    ObtenCodigosFoneticos(QStringLiteral("DE  LA Y"), lista);
    ObtenCodigosFoneticos(QString(), lista);
    EXPECT_TRUE(lista.isEmpty());
}

TEST_F(KeyTables, AWordWithoutCodeStoresAndListsAnEmptyCode) {
    AbreTablaFonetica(*clientes, 2);
    EXPECT_EQ(TablaFonetica()->name().toUpper(), QStringLiteral("INVFON"));
    AgregaClavesFoneticas(QStringLiteral("HWY HHH"), QStringLiteral("A001"));
    const auto r = filas("INVFON");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.begin()->first, QStringLiteral("A001"));
    EXPECT_TRUE(r.begin()->second.isEmpty());
    QStringList lista;
    ObtenCodigosFoneticos(QStringLiteral("HWY HERNANDEZ"), lista);
    EXPECT_EQ(lista, (QStringList{QString(), QStringLiteral("RMMD")}));
}

TEST_F(KeyTables, ANewOwnersCodesAreAddedOnceWhateverTheTableHoldsAlready) {
    AbreTablaFonetica(*clientes, 2);
    // A code left from before, and a name whose words repeat a code and lack one.
    AgregaClavesFoneticas(QStringLiteral("PEREZ"), QStringLiteral("A001"));
    addPhoneticKeysOfNewOwner(QStringLiteral("JUAN PEREZ PEREZ HWY HHH"), QStringLiteral("A001"));
    addPhoneticKeysOfNewOwner(QStringLiteral("JUAN PEREZ HHH"), QStringLiteral("A001"));
    const std::set<std::pair<QString, QString>> esperado = {
        {QStringLiteral("A001"), QStringLiteral("CM")},
        {QStringLiteral("A001"), QStringLiteral("BRC")},
        {QStringLiteral("A001"), QString()}};
    EXPECT_EQ(filas("INVFON"), esperado);
    Table t(*bd, QStringLiteral("INVFON"));
    t.open();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(TablaFonetica()->state(), sa::tabledb::TableState::Browse);
}

TEST_F(KeyTables, TheKindNamesTheTable) {
    AbreTablaFonetica(*clientes, 1);
    EXPECT_EQ(TablaFonetica()->name().toUpper(), QStringLiteral("VISFON"));
    AbreTablaFonetica(*clientes, 7);
    EXPECT_TRUE(TablaFonetica()->name().isEmpty());
}
