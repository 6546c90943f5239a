// The opening check of store tables: tables of the earlier layouts are rebuilt from
// the data dictionary keeping what can be kept, current tables are left alone, and a
// store without CONSECUTIVOS gets the model package.
#include "dbcreate/BaseDatos.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/ModelStep.h"
#include "mkinstall/RegistryStep.h"
#include "modelo/Paquete.h"
#include "reconstruccion/ReconstruccionLogica.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QSaveFile>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A registry with the shipped dictionary, a store created from it, and the model
// package beside them.
struct OpeningCheck : ::testing::Test {
    // Members are destroyed in reverse order, so bdRegistro goes before the session it was built
    // on, and dir goes last, once both are gone.
    TempDir dir{"reconstruccion"};
    fs::path registro = dir / "Tiendas";
    fs::path tienda = dir / "Tiendas/Tienda1";
    fs::path paquete = dir / "TModelo.pqt";
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> bdRegistro;
    sa::ui::ScriptedMessages cajas;

    // The order matters: the store is created from the registry's Ventas15Tiendas entry, so the
    // registry database must be built first. The session and bdRegistro come last, when the files
    // they work on are in place.
    void SetUp() override {
        fs::create_directories(tienda);
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(tienda));
        QSaveFile f(q(paquete));
        f.open(QIODevice::WriteOnly);
        f.write(sa::install::buildModelPackage(sa::install::defaultDataDir() / "modelo", 36526.5));
        // QSaveFile puts the bytes under the target name only on commit; without this call there
        // would be no package beside the store.
        f.commit();
        sesion = std::make_unique<Session>(QStringLiteral("Sesion15Tiendas"));
        bdRegistro = std::make_unique<Database>(*sesion, q(registro));
    }
    // Builds a new checker on each call, so consecutive checks in a test share the session, the
    // registry and the files on disk, but no state of the checker itself.
    TReconstruccionLogica verificador() { return {*sesion, *bdRegistro, q(paquete)}; }

    // Replaces a store table by one of another layout with the given rows.
    void reemplaza(const TableDef& def, const QList<QVariantList>& filas) {
        Database db(*sesion, q(tienda));
        if (db.tableExists(def.name))
            db.dropTable(def.name);
        db.createTable(def);
        Table t(db, def.name);
        t.open();
        for (const QVariantList& fila : filas) {
            t.append();
            // Values pair with fields by position, so a row may be shorter than def.fields but not
            // longer. An automatic key given as an invalid QVariant is left for the table to
            // number, while a valid one such as 3 is written as it stands, which lets the tests
            // choose keys with gaps.
            for (int i = 0; i < fila.size(); ++i)
                if (def.fields[i].type != FieldType::AutoInc || fila[i].isValid())
                    t.setValue(def.fields[i].name, fila[i]);
            t.post();
        }
    }
    // Answers the rows in the order the table walks them, each with its values in the order of
    // campos. The tests compare whole lists, so both orders count.
    std::vector<QVariantList> filas(const QString& tabla, const QStringList& campos) {
        Database db(*sesion, q(tienda));
        Table t(db, tabla);
        t.open();
        std::vector<QVariantList> r;
        for (bool hay = t.first(); hay; hay = t.next()) {
            QVariantList fila;
            for (const QString& c : campos)
                fila << t.value(c);
            r.push_back(fila);
        }
        return r;
    }
    // Reads the definition through a Database made for this call, so each question is put to the
    // store as the last check left it.
    TableDef definicion(const QString& tabla) {
        return Database(*sesion, q(tienda)).tableDef(tabla);
    }
    bool existe(const QString& tabla) { return Database(*sesion, q(tienda)).tableExists(tabla); }
};

// The earlier category layout: the key is AutoInc where the dictionary has an Integer, and fields
// such as LISTADO and DESCRIPCION are absent. The Integer key is what the tests look at to tell a
// rebuilt table from an untouched one.
TableDef categoriasAnteriores() {
    return {QStringLiteral("CATEGORIAS"),
            {{QStringLiteral("CVE_CATEGORIA"), FieldType::AutoInc, 0},
             {QStringLiteral("PADRE"), FieldType::Integer, 0},
             {QStringLiteral("NOMBRE"), FieldType::String, 40},
             {QStringLiteral("ORDEN"), FieldType::Float, 0}},
            {IndexDef::fromText(QString(), QStringLiteral("CVE_CATEGORIA"), QStringLiteral("01"))}};
}

}  // namespace

// The keys 3, 7 and 12 have gaps on purpose. A copy that numbered the rows afresh would give 1, 2
// and 3, and the two children, whose PADRE is 3, would then point at the wrong category.
TEST_F(OpeningCheck, ACategoryTableWithAnAutomaticKeyIsRebuiltKeepingEveryNumber) {
    reemplaza(categoriasAnteriores(),
              {{3, 0, "Ropa", 100.0}, {7, 3, "Camisas", 100.0}, {12, 3, "Pantalones", 200.0}});
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Categorias"));

    // The whole definition must equal the dictionary's, not only the key type checked next.
    const TableDef def = definicion(QStringLiteral("CATEGORIAS"));
    EXPECT_EQ(def, verificador().DefinicionDiccionario(QStringLiteral("Ventas15Tiendas"),
                                                       QStringLiteral("CATEGORIAS")));
    EXPECT_EQ(def.field(QStringLiteral("CVE_CATEGORIA"))->type, FieldType::Integer);
    // LISTADO did not exist in the earlier layout, so nothing can be copied into it and the
    // expected value is an invalid QVariant.
    const QStringList campos{"CVE_CATEGORIA", "PADRE", "NOMBRE", "ORDEN", "LISTADO"};
    EXPECT_EQ(filas(QStringLiteral("CATEGORIAS"), campos),
              (std::vector<QVariantList>{{3, 0, "Ropa", 100.0, QVariant()},
                                         {7, 3, "Camisas", 100.0, QVariant()},
                                         {12, 3, "Pantalones", 200.0, QVariant()}}));
    // The replaced table stays in the store under the _OLD prefix with its three rows.
    EXPECT_EQ(filas(QStringLiteral("_OLDCATEGORIAS"), {"CVE_CATEGORIA", "NOMBRE"}).size(), 3u);
    EXPECT_EQ(cajas.count(), 0u);

    // Now current: a second check changes nothing.
    reemplaza(
        {QStringLiteral("_OLDCATEGORIAS"), {{QStringLiteral("X"), FieldType::Integer, 0}}, {}}, {});
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Categorias"));
    EXPECT_TRUE(filas(QStringLiteral("_OLDCATEGORIAS"), {"X"}).empty());
}

TEST_F(OpeningCheck, EachCheckedTableOfAnEarlierLayoutIsRebuiltAndLosesOnlyFieldsThatChangedType) {
    // One earlier layout with a single row, the fields to read back, and what they must hold
    // afterwards. An invalid QVariant in esperado has one of two causes: the field is new, as
    // FORMULA and CVE_ADMINISTRADOR are, or its type changed and the value was dropped, as with
    // the 5 in CVE_CXC and the 17 in CVE_CLIENTE.
    struct Caso {
        TableDef anterior;
        QVariantList fila;
        QStringList campos;
        QVariantList esperado;
    } casos[] = {
        {{QStringLiteral("CATRIAPROD"),
          {{QStringLiteral("CVE_CATEGORIA"), FieldType::Integer, 0},
           {QStringLiteral("CVE_PRODUCTO"), FieldType::String, 16},
           {QStringLiteral("ORDEN"), FieldType::Float, 0}},
          {IndexDef::fromText(QString(), QStringLiteral("CVE_CATEGORIA;CVE_PRODUCTO"),
                              QStringLiteral("01"))}},
         {4, "P-01", 300.0},
         {"CVE_CATEGORIA", "CVE_PRODUCTO", "ORDEN"},
         {4, "P-01", 300.0}},
        {{QStringLiteral("ENVIOS"),
          {{QStringLiteral("CVE_ZONA"), FieldType::String, 5},
           {QStringLiteral("CVE_TFLETE"), FieldType::String, 5},
           {QStringLiteral("TEXTO"), FieldType::String, 40}},
          {}},
         {"Z1", "EFIJO", "Fijo"},
         {"CVE_ZONA", "CVE_TFLETE", "TEXTO", "FORMULA"},
         {"Z1", "EFIJO", "Fijo", QVariant()}},
        {{QStringLiteral("CONFIGURACION"),
          {{QStringLiteral("NUMALMACEN"), FieldType::Integer, 0},
           {QStringLiteral("AUTOPRECIO"), FieldType::Boolean, 0}},
          {}},
         {2, true},
         {"NUMALMACEN", "AUTOPRECIO", "CVE_ADMINISTRADOR"},
         {2, true, QVariant()}},
        {{QStringLiteral("PAGOS"),
          {{QStringLiteral("CVE_PEDIDO"), FieldType::String, 9},
           {QStringLiteral("CVE_PAGO"), FieldType::Integer, 0},
           {QStringLiteral("CVE_CXC"), FieldType::Integer, 0}},
          {}},
         {"000000001", 1, 5},
         {"CVE_PEDIDO", "CVE_PAGO", "CVE_CXC"},
         {"000000001", 1, QVariant()}},
        {{QStringLiteral("VISITANTES"),
          {{QStringLiteral("CVE_VISITANTE"), FieldType::String, 5},
           {QStringLiteral("NOMBRE"), FieldType::String, 60},
           {QStringLiteral("CVE_CLIENTE"), FieldType::Integer, 0}},
          {}},
         {"V1", "Ana", 17},
         {"CVE_VISITANTE", "NOMBRE", "CVE_CLIENTE"},
         {"V1", "Ana", QVariant()}},
    };
    for (const Caso& c : casos) {
        // Names the table in a failure message, since the five cases share the same assertions.
        SCOPED_TRACE(c.anterior.name.toStdString());
        reemplaza(c.anterior, {c.fila});
        // Checked before the rebuild so that the case proves something: if the earlier layout
        // already passed as current, the check would leave it alone.
        EXPECT_FALSE(EsTablaActual(definicion(c.anterior.name)));
        // The name goes in lower case while the store has it in upper case, so the checker must
        // find the table whatever the case and keep the upper-case name.
        verificador().ReconstruccionLogicaExterna(q(tienda), c.anterior.name.toLower());
        EXPECT_TRUE(EsTablaActual(definicion(c.anterior.name)));
        EXPECT_EQ(definicion(c.anterior.name),
                  verificador().DefinicionDiccionario(QStringLiteral("Ventas15Tiendas"),
                                                      c.anterior.name));
        EXPECT_EQ(filas(c.anterior.name, c.campos), (std::vector<QVariantList>{c.esperado}));
        // After a good rebuild only the old copy remains; neither the _New table nor the work
        // table may be left behind.
        EXPECT_TRUE(existe(QStringLiteral("_OLD") + c.anterior.name));
        EXPECT_FALSE(existe(c.anterior.name + QStringLiteral("_New")));
        EXPECT_FALSE(existe(QString::fromLatin1(kTablaCabezas)));
    }
    EXPECT_EQ(cajas.count(), 0u);
}

// 1201 is prime, so for any batch size from 2 to 1200 the last batch is a partial one. Rows left
// uncommitted at the end would show up as a smaller count.
TEST_F(OpeningCheck, ARebuildCommittedInBatchesCarriesEveryRow) {
    QList<QVariantList> filas;
    for (int i = 1; i <= 1201; ++i)
        filas << QVariantList{i * 2, 0, QStringLiteral("C%1").arg(i), 1.0};
    reemplaza(categoriasAnteriores(), filas);
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Categorias"));

    EXPECT_TRUE(EsTablaActual(definicion(QStringLiteral("CATEGORIAS"))));
    // The local list filas hides the fixture's method of that name, hence this->. Keys are i * 2,
    // so the last row, i = 1201, must read back as 2402 and C1201.
    const auto claves = this->filas(QStringLiteral("CATEGORIAS"), {"CVE_CATEGORIA", "NOMBRE"});
    ASSERT_EQ(claves.size(), 1201u);
    EXPECT_EQ(claves.back(), (QVariantList{2402, "C1201"}));
    EXPECT_FALSE(existe(QString::fromLatin1(kTablaCabezas)));
    EXPECT_EQ(cajas.count(), 0u);
}

// The rebuild needs the work table for itself. When another session has it open, the rebuild must
// stop with a message and leave CATEGORIAS in its earlier layout, ready for a later attempt.
TEST_F(OpeningCheck, AWorkTableHeldByAnotherStationStopsTheRebuildWithItsMessage) {
    reemplaza(categoriasAnteriores(), {{4, 0, "Ropa", 1.0}});
    // The work table has to exist beforehand so that the other session has something to open.
    reemplaza({QString::fromLatin1(kTablaCabezas),
               {{QStringLiteral("Nombre"), FieldType::String, 31}},
               {}},
              {});
    Session otra(QStringLiteral("OtraEstacion"));
    Database bdOtra(otra, q(tienda));
    Table ajena(bdOtra, QString::fromLatin1(kTablaCabezas));
    ajena.open();
    // A single retry without waiting makes the lock fail at once instead of holding up the test.
    sesion->setLockRetries({1, std::chrono::milliseconds(0)});

    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Categorias"));
    // ASSERT rather than EXPECT, because last() below needs at least one message.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Error en la creación de la tabla Categorias."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));
    // A key that is still AutoInc shows that the original table was not swapped.
    EXPECT_EQ(definicion(QStringLiteral("CATEGORIAS")).field(QStringLiteral("CVE_CATEGORIA"))->type,
              FieldType::AutoInc);
    EXPECT_FALSE(existe(QStringLiteral("CATEGORIAS_New")));

    // Once the other station lets it go, the next opening rebuilds the table.
    ajena.close();
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Categorias"));
    EXPECT_EQ(this->filas(QStringLiteral("CATEGORIAS"), {"CVE_CATEGORIA", "NOMBRE"}),
              (std::vector<QVariantList>{{4, "Ropa"}}));
    EXPECT_FALSE(existe(QString::fromLatin1(kTablaCabezas)));
}

// First a store just created from the dictionary is checked and must come out with no _OLD table
// at all. Then the category table is put back to its earlier layout twice, to show that the second
// rebuild replaces the old copy of the first.
TEST_F(OpeningCheck, CurrentTablesAreLeftAloneAndRebuildingAgainKeepsOnlyTheLatestOldCopy) {
    for (const QString& t : TablasVerificadasAlAbrir())
        verificador().ReconstruccionLogicaExterna(q(tienda), t);
    for (const QString& t : Database(*sesion, q(tienda)).tableNames())
        EXPECT_FALSE(t.startsWith(QStringLiteral("_OLD"))) << t.toStdString();

    reemplaza(categoriasAnteriores(), {{1, 0, "Primera", 1.0}});
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Categorias"));
    reemplaza(categoriasAnteriores(), {{2, 0, "Segunda", 1.0}, {5, 0, "Tercera", 2.0}});
    // A new table left by a rebuild that stopped halfway is replaced.
    reemplaza(
        {QStringLiteral("CATEGORIAS_New"), {{QStringLiteral("X"), FieldType::Integer, 0}}, {}},
        {{1}});
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Categorias"));
    // Primera belonged to the first rebuild's old copy; finding only Segunda and Tercera shows
    // that the copy was replaced and not added to.
    EXPECT_EQ(filas(QStringLiteral("_OLDCATEGORIAS"), {"NOMBRE"}),
              (std::vector<QVariantList>{{"Segunda"}, {"Tercera"}}));
    EXPECT_EQ(filas(QStringLiteral("CATEGORIAS"), {"CVE_CATEGORIA"}),
              (std::vector<QVariantList>{{2}, {5}}));
    EXPECT_FALSE(existe(QStringLiteral("CATEGORIAS_New")));
}

// Two ways of failing to open have different texts: a missing table advises running Control de
// Archivos, and a table in use by another station does not. Both messages repeat the name as the
// caller wrote it, Pagos and not PAGOS.
TEST_F(OpeningCheck, ATableThatCannotBeOpenedIsReportedAndLeftAsItWas) {
    {
        // The inner block ends this Database before the checker works on the store.
        Database db(*sesion, q(tienda));
        db.dropTable(QStringLiteral("PAGOS"));
    }
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Pagos"));
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Error en apertura de la tabla Pagos ejecute Control de Archivos."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));
    EXPECT_FALSE(existe(QStringLiteral("PAGOS")));

    // A table of the earlier layout held open by another station is not rebuilt.
    reemplaza(categoriasAnteriores(), {{9, 0, "Abierta", 1.0}});
    Session otra(QStringLiteral("OtraEstacion"));
    Database bdOtra(otra, q(tienda));
    Table abierta(bdOtra, QStringLiteral("CATEGORIAS"));
    abierta.open();
    sesion->setLockRetries({1, std::chrono::milliseconds(0)});
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Categorias"));
    // Only the last message is looked at, because the one about Pagos is still in the list.
    EXPECT_EQ(cajas.last().text, QStringLiteral("Error en apertura de la tabla Categorias."));
    EXPECT_EQ(definicion(QStringLiteral("CATEGORIAS")).field(QStringLiteral("CVE_CATEGORIA"))->type,
              FieldType::AutoInc);
    EXPECT_FALSE(existe(QStringLiteral("CATEGORIAS_New")));
}

// Ordinary tables are reported with one message each, but Consecutivos throws an Error to the
// caller. In both cases the folder must stay empty: a check may not create a database where there
// was none.
TEST_F(OpeningCheck, AFolderWithoutDatabaseGetsTheMessagesAndNothingIsCreated) {
    const fs::path vacia = dir / "Tiendas/Tienda2";
    fs::create_directories(vacia);
    for (const QString& t : {QStringLiteral("CatriaProd"), QStringLiteral("Visitantes")})
        verificador().ReconstruccionLogicaExterna(q(vacia), t);
    EXPECT_EQ(cajas.count(), 2u);
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("Error en apertura de la tabla Visitantes ejecute Control de Archivos."));
    EXPECT_THROW(
        verificador().ReconstruccionLogicaExterna(q(vacia), QStringLiteral("Consecutivos")), Error);
    EXPECT_TRUE(sa::test::listTree(vacia).empty());
}

TEST_F(OpeningCheck, AStoreWithoutConsecutiveKeysGetsTheModelPackageOnlyWhenItIsThere) {
    ASSERT_FALSE(existe(QStringLiteral("CONSECUTIVOS")));
    // Moving the package aside leaves the table missing without an error; the count of messages
    // further down covers this attempt too.
    fs::rename(paquete, dir / "aparte.pqt");
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Consecutivos"));
    EXPECT_FALSE(existe(QStringLiteral("CONSECUTIVOS")));

    fs::rename(dir / "aparte.pqt", paquete);
    verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Consecutivos"));
    // The model package brings 13 rows, one for each key kept in the table.
    EXPECT_EQ(filas(QStringLiteral("CONSECUTIVOS"), {"TABLA"}).size(), 13u);
    EXPECT_EQ(cajas.count(), 0u);

    // A damaged package is refused and reaches the caller.
    {
        Database db(*sesion, q(tienda));
        // The table must be missing again, or the checker would have no need to read the package.
        db.dropTable(QStringLiteral("CONSECUTIVOS"));
    }
    std::string bytes = sa::test::readFile(paquete);
    // XOR with a value other than zero always changes the byte, and the length stays the same, so
    // the package is refused for its content and not for its size.
    bytes[100] = static_cast<char>(bytes[100] ^ 0x55);
    sa::test::writeFile(paquete, bytes);
    EXPECT_THROW(
        verificador().ReconstruccionLogicaExterna(q(tienda), QStringLiteral("Consecutivos")),
        sa::modelo::PaqueteError);
    // The refusal must come before anything is created: no empty or partial CONSECUTIVOS may
    // remain.
    EXPECT_FALSE(existe(QStringLiteral("CONSECUTIVOS")));
}

TEST_F(OpeningCheck, AMissingTableIsCreatedFromTheDictionary) {
    {
        Database db(*sesion, q(tienda));
        db.dropTable(QStringLiteral("ENVIOS"));
    }
    // Called directly with a mixed-case name; the new table still takes the dictionary's
    // upper-case one.
    verificador().CreaTablaDiccionario(q(tienda), QStringLiteral("Envios"));
    const TableDef def = definicion(QStringLiteral("ENVIOS"));
    EXPECT_EQ(def.name, QStringLiteral("ENVIOS"));
    EXPECT_TRUE(EsTablaActual(def));
    EXPECT_EQ(def.field(QStringLiteral("CANT_MAX"))->size, 0);
    EXPECT_EQ(
        verificador()
            .DefinicionDiccionario(QStringLiteral("Ventas15Tiendas"), QStringLiteral("Categorias"))
            .field(QStringLiteral("DESCRIPCION"))
            ->size,
        240);
    // An unknown database name is an error of its own type, not an empty definition.
    EXPECT_THROW(
        verificador().DefinicionDiccionario(QStringLiteral("NoExiste"), QStringLiteral("X")),
        NotFoundError);
}
