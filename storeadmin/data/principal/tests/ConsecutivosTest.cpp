// Consecutive keys and the inventory lock, within one process and between two.
#include "mkinstall/ModelStep.h"
#include "modelo/Paquete.h"
#include "principal/Consecutivos.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

#include <QSaveFile>

#include <gtest/gtest.h>

#include <set>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A store database with the shipped CONSECUTIVOS and two keyed tables.
struct Keys : ::testing::Test {
    // Members are destroyed in reverse order, so the database goes before the session it was built
    // on, and the folder's owner goes last.
    TempDir dir{"keys"};
    Session session{QStringLiteral("Prueba")};
    std::unique_ptr<Database> db;

    void SetUp() override {
        // A small retry budget: the test that holds a counter row through a whole call has to wait
        // until these retries run out.
        session.setLockRetries({2, std::chrono::milliseconds(5)});
        db = std::make_unique<Database>(session, q(dir.path()), Database::Mode::OpenOrCreate);
        const fs::path paquete = dir / "TModelo.pqt";
        QSaveFile f(q(paquete));
        f.open(QIODevice::WriteOnly);
        f.write(sa::install::buildModelPackage(sa::install::defaultDataDir() / "modelo", 40000.0));
        // QSaveFile writes to a temporary file and the package gets its real name only at commit,
        // so this must come before TPaquete reads it.
        f.commit();
        sa::modelo::TPaquete(q(paquete)).Desempaca(q(dir.path()), session);
        db->createTable(
            {QStringLiteral("CATEGORIAS"),
             {{QStringLiteral("CVE_CATEGORIA"), FieldType::Integer, 0},
              {QStringLiteral("PADRE"), FieldType::Integer, 0}},
             {IndexDef::fromText({}, QStringLiteral("CVE_CATEGORIA"), QStringLiteral("01"))}});
        // The key is text here, so the tests can check that a number stored as a string also
        // counts as taken.
        db->createTable(
            {QStringLiteral("ZONAS"),
             {{QStringLiteral("CVE_ZONA"), FieldType::String, 5}},
             {IndexDef::fromText({}, QStringLiteral("CVE_ZONA"), QStringLiteral("01"))}});
        // This table has no index and no row in CONSECUTIVOS, which is the case where no number
        // can be given.
        db->createTable(
            {QStringLiteral("OTRA"), {{QStringLiteral("CLAVE"), FieldType::Integer, 0}}, {}});
    }
    void agrega(const QString& tabla, const QString& campo, const QVariant& valor, int padre = 0) {
        Table t(*db, tabla);
        t.open();
        t.append();
        t.setValue(campo, valor);
        // Only CATEGORIAS has PADRE; the check lets the same helper fill ZONAS.
        if (t.hasField(QStringLiteral("PADRE")))
            t.setValue(QStringLiteral("PADRE"), padre);
        t.post();
    }
    // Returns -1 when the row is missing, which keeps that case apart from a counter that exists
    // and still holds 0.
    int contador(const QString& renglon) {
        Table t(*db, QStringLiteral("CONSECUTIVOS"));
        t.open();
        if (!t.findKey({renglon}))
            return -1;
        return static_cast<int>(t.field(QStringLiteral("CONSECUTIVO")).asInteger());
    }
    void ponContador(const QString& renglon, int valor) {
        Table t(*db, QStringLiteral("CONSECUTIVOS"));
        t.open();
        // A failed ASSERT returns from this helper only, not from the test that called it, and it
        // needs a void function.
        ASSERT_TRUE(t.findKey({renglon}));
        t.edit();
        t.setValue(QStringLiteral("CONSECUTIVO"), valor);
        t.post();
    }
};

}  // namespace

TEST_F(Keys, TheCounterAdvancesPastNumbersTheTableHolds) {
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CVE_CATEGORIA"), *db, QStringLiteral("CATEGORIAS")),
              1);
    EXPECT_EQ(contador(QStringLiteral("CATEGORIAS")), 1);

    // The 1 drawn above was not stored as a row. With the counter set back to 4, the candidates 5
    // and 6 are both taken, so the call gives 7 and saves 7 as the counter.
    agrega(QStringLiteral("CATEGORIAS"), QStringLiteral("CVE_CATEGORIA"), 5);
    agrega(QStringLiteral("CATEGORIAS"), QStringLiteral("CVE_CATEGORIA"), 6);
    ponContador(QStringLiteral("CATEGORIAS"), 4);
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CVE_CATEGORIA"), *db, QStringLiteral("CATEGORIAS")),
              7);
    EXPECT_EQ(contador(QStringLiteral("CATEGORIAS")), 7);

    // A table named in any case, with a path and an extension, uses its upper-case row;
    // a text key "7" blocks the number 7.
    agrega(QStringLiteral("ZONAS"), QStringLiteral("CVE_ZONA"), QStringLiteral("7"));
    // Counter 6 makes 7 the first candidate; the text row holds it, so 8 is given.
    ponContador(QStringLiteral("ZONAS"), 6);
    EXPECT_EQ(RenglonDeTabla(QStringLiteral("C:\\Tiendas\\Tienda1\\Zonas.DAT")),
              QStringLiteral("ZONAS"));
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CVE_ZONA"), *db, QStringLiteral("Zonas")), 8);
}

TEST_F(Keys, GivesZeroAndCreatesNothingWhenNoNumberCanBeGiven) {
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CLAVE"), *db, QStringLiteral("OTRA")), 0);
    // The refused call must not have added the missing counter row.
    EXPECT_EQ(contador(QStringLiteral("OTRA")), -1);
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CLAVE"), *db, QStringLiteral("NOEXISTE")), 0);

    // A counter held by another station the whole time hands out nothing, not even
    // the number after the one it read.
    Session otra(QStringLiteral("Otra"));
    // A session and database of its own on the same folder makes this a second station inside the
    // same process.
    Database bdOtra(otra, q(dir.path()));
    Table retenida(bdOtra, QStringLiteral("CONSECUTIVOS"));
    retenida.open();
    ASSERT_TRUE(retenida.findKey({QStringLiteral("CATEGORIAS")}));
    // The edit holds the row until cancel, longer than the caller's retries last, so the call
    // gives up with 0.
    retenida.edit();
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CVE_CATEGORIA"), *db, QStringLiteral("CATEGORIAS")),
              0);
    retenida.cancel();
    retenida.close();
    // Cancel wrote nothing, so a counter still at 0 shows that the refused call wrote nothing
    // either.
    EXPECT_EQ(contador(QStringLiteral("CATEGORIAS")), 0);

    db->dropTable(QStringLiteral("CONSECUTIVOS"));
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CVE_CATEGORIA"), *db, QStringLiteral("CATEGORIAS")),
              0);
}

TEST_F(Keys, TheCallersCursorIsLeftAsItWasAndItsFilterHidesNoTakenNumber) {
    agrega(QStringLiteral("CATEGORIAS"), QStringLiteral("CVE_CATEGORIA"), 1, 10);
    agrega(QStringLiteral("CATEGORIAS"), QStringLiteral("CVE_CATEGORIA"), 2, 20);
    Table categorias(*db, QStringLiteral("CATEGORIAS"));
    categorias.open();
    // The filter shows only key 2. If the search for taken numbers went through it, key 1 would
    // look free and be handed out; the right answer is 3.
    categorias.setFilter(Condition::equal(QStringLiteral("PADRE"), 20));
    ASSERT_TRUE(categorias.first());
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CVE_CATEGORIA"), categorias), 3);
    EXPECT_TRUE(categorias.isFiltered());
    // The cursor must still be on the filtered record, although the call had to look at key 1 as
    // well.
    EXPECT_EQ(categorias.value(QStringLiteral("CVE_CATEGORIA")).toInt(), 2);
    EXPECT_EQ(categorias.recordCount(), 1);
}

TEST_F(Keys, TwoProcessesNeverGetTheSameKey) {
    const int cada = 25;
    std::vector<std::unique_ptr<sa::test::ChildProcess>> estaciones;
    for (int i = 0; i < 2; ++i) {
        estaciones.push_back(std::make_unique<sa::test::ChildProcess>(
            SA_ESTACION, std::vector<std::string>{dir.path().string(), "consecutivos", "CATEGORIAS",
                                                  "CVE_CATEGORIA", std::to_string(cada)}));
        // Each child is connected and waiting before any is told to start, so that their draws can
        // overlap.
        ASSERT_EQ(estaciones.back()->readLine(), "ready");
    }
    for (auto& e : estaciones)
        e->writeLine("go");
    // A multiset keeps repeated keys, so comparing its size with that of the set below reveals a
    // key given twice.
    std::multiset<int> claves;
    for (auto& e : estaciones) {
        for (int i = 0; i < cada; ++i) {
            // The wait is long because the two stations compete for one counter row and each draw
            // may need several retries.
            auto linea = e->readLine(std::chrono::milliseconds(20000));
            ASSERT_TRUE(linea.has_value());
            claves.insert(std::stoi(*linea));
        }
        EXPECT_EQ(e->readLine(), "fin");
        EXPECT_EQ(e->wait(), 0);
    }
    std::set<int> distintas(claves.begin(), claves.end());
    EXPECT_EQ(distintas.size(), claves.size());
    // Fifty distinct keys with lowest 1 and highest 50 leave no gap. A refused draw would print 0
    // and fail here.
    EXPECT_EQ(*distintas.begin(), 1);
    EXPECT_EQ(*distintas.rbegin(), 2 * cada);
    EXPECT_EQ(contador(QStringLiteral("CATEGORIAS")), 2 * cada);
}

TEST_F(Keys, TheInventoryLockOfAnotherProcessIsRefusedUntilItIsReleased) {
    sa::test::ChildProcess otra(SA_ESTACION, {dir.path().string(), "inventario"});
    // The child prints "ready" only after it has taken the lock, so the attempt below meets a lock
    // that is already held.
    ASSERT_EQ(otra.readLine(), "ready");

    TBloqueoInventario bloqueo(*db);
    try {
        // A lock held elsewhere is reported by an exception; a false return is kept for the
        // missing row, tested further down.
        bloqueo.Toma();
        ADD_FAILURE() << "the lock was taken twice";
    } catch (const excpProducto& e) {
        EXPECT_EQ(
            e.Mensaje(),
            QStringLiteral("El Administrador de Inventarios esta siendo usado por otro usuario"));
    }
    EXPECT_FALSE(bloqueo.Tomado());
    // Consecutive keys of other tables go on meanwhile.
    EXPECT_EQ(ObtenConsecutivo(QStringLiteral("CVE_ZONA"), *db, QStringLiteral("ZONAS")), 1);

    // The end of its input ends the child's reading loop. Waiting for its exit makes sure that the
    // lock is gone before the next attempt.
    otra.closeInput();
    EXPECT_EQ(otra.wait(), 0);
    EXPECT_TRUE(bloqueo.Toma());
    EXPECT_TRUE(bloqueo.Tomado());

    // Now this station holds it: a second process is refused.
    sa::test::ChildProcess tercera(SA_ESTACION, {dir.path().string(), "inventario"});
    auto respuesta = tercera.readLine(std::chrono::milliseconds(10000));
    ASSERT_TRUE(respuesta.has_value());
    EXPECT_EQ(*respuesta,
              "error: El Administrador de Inventarios esta siendo usado por otro usuario");
    bloqueo.Libera();
    EXPECT_FALSE(bloqueo.Tomado());
}

TEST_F(Keys, WithoutTheProductsRowThereIsNoInventoryLock) {
    Table t(*db, QStringLiteral("CONSECUTIVOS"));
    t.open();
    // The lock depends on the PRODUCTOS row of the counter table. Without that row Toma returns
    // false instead of throwing, and nothing is held.
    ASSERT_TRUE(t.findKey({QStringLiteral("PRODUCTOS")}));
    t.deleteRecord();
    t.close();
    TBloqueoInventario bloqueo(*db);
    EXPECT_FALSE(bloqueo.Toma());
    EXPECT_FALSE(bloqueo.Tomado());
}
