/*
 * Checks creation from the dictionary on two levels. The first two tests feed single rows to the
 * field and index converters and need no database. The other two run createDatabaseOf against a
 * Registry, a small dictionary written to a temporary folder, and then inspect the target folder.
 * Success is checked through a separate session, failure through the text of the exception and the
 * files left behind. The failure test runs its steps in order on one registry and one target, so
 * each step has to leave them fit for the next.
 */
#include "dbcreate/BaseDatos.h"
#include "testsupport/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using namespace sa::dbcreate;
using sa::test::TempDir;

namespace {

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Builds a definition in memory only. The tests use it both to create tables and as the expected
// value to compare with.
TableDef tableOf(const char* name, std::initializer_list<FieldDef> fields,
                 QList<IndexDef> indexes = {}) {
    TableDef def;
    def.name = QString::fromLatin1(name);
    def.fields = fields;
    def.indexes = indexes;
    return def;
}

// A stores registry holding a small dictionary: definition 1 "Tienda" with two
// tables, definition 2 "Envio" with one.
struct Registry {
    // The order of these members matters: the database needs the session and the folder when it is
    // opened, and destruction runs in reverse, so the database closes first.
    TempDir dir{"registro"};
    Session session{QStringLiteral("Registro")};
    std::unique_ptr<Database> db;

    Registry() {
        // The folder is new and holds no database yet, hence OpenOrCreate.
        db = std::make_unique<Database>(session, qpath(dir.path()), Database::Mode::OpenOrCreate);
        const auto I = FieldType::Integer;
        const auto S = FieldType::String;
        // The option text "0" makes each of these the primary index. The one of CAMPOS is what
        // setTipo searches, so its three fields fix the order of the key values there.
        db->createTables({
            tableOf("DATABASE", {{"CVE_BASEDEDATOS", I, 0}, {"RUTA_ALIAS", S, 31}},
                    {IndexDef::fromText("", "CVE_BASEDEDATOS", "0")}),
            tableOf("TABLAS",
                    {{"CVE_BASEDEDATOS", I, 0},
                     {"CVE_TABLA", I, 0},
                     {"NOMBRE", S, 31},
                     {"DESCRIPCION_LARGA", S, 100}},
                    {IndexDef::fromText("", "CVE_BASEDEDATOS;CVE_TABLA", "0")}),
            tableOf("CAMPOS",
                    {{"CVE_BASEDEDATOS", I, 0},
                     {"CVE_TABLA", I, 0},
                     {"CVE_CAMPO", I, 0},
                     {"NOMBRE", S, 31},
                     {"TIPO", FieldType::Smallint, 0},
                     {"LONGITUD", FieldType::Smallint, 0}},
                    {IndexDef::fromText("", "CVE_BASEDEDATOS;CVE_TABLA;CVE_CAMPO", "0")}),
            tableOf("INDICES",
                    {{"CVE_BASEDEDATOS", I, 0},
                     {"CVE_TABLA", I, 0},
                     {"NOMBRE", S, 31},
                     {"CAMPOS", S, 255},
                     {"OPCIONES", S, 10}},
                    {IndexDef::fromText("", "CVE_BASEDEDATOS;CVE_TABLA;NOMBRE", "0")}),
        });
        add("DATABASE", {1, "Tienda"});
        add("DATABASE", {2, "Envio"});
        add("TABLAS", {1, 1, "ARTICULOS", "Artículos"});
        add("TABLAS", {1, 2, "NOTAS", "Notas sin índices"});
        add("TABLAS", {2, 1, "SALIDA", "Salida"});
        // Fields on purpose out of order: CVE_CAMPO decides.
        add("CAMPOS", {1, 1, 2, "DESCRIPCION", 2, 40});
        add("CAMPOS", {1, 1, 1, "CLAVE", 2, 16});
        // TIPO is the type number plus one: 8 stands for 7, Currency, and the 17 of the next row
        // for 16, Memo.
        add("CAMPOS", {1, 1, 3, "PRECIO", 8, 0});
        add("CAMPOS", {1, 1, 4, "TEXTO", 17, 0});
        add("CAMPOS", {1, 2, 1, "NUMERO", 15, 0});
        // The length of 1000 is there to be ignored: NOTA has to come out as a Memo of 240.
        add("CAMPOS", {1, 2, 2, "NOTA", 17, 1000});
        add("CAMPOS", {2, 1, 1, "LINEA", 2, 80});
        add("INDICES", {1, 1, "", "CLAVE", "01"});
        // Only the 3 counts, for case-insensitive; the two x set nothing. The table is later
        // expected to equal one built with plain "3".
        add("INDICES", {1, 1, "POR_DESCRIPCION", "DESCRIPCION", "3xx"});
    }
    // Values go in by position, so a list has to follow the field order of the table's definition
    // above.
    void add(const char* table, const QVariantList& values) {
        Table t(*db, QString::fromLatin1(table));
        t.open();
        t.append();
        for (int i = 0; i < values.size(); ++i)
            t.field(i).setValue(values[i]);
        t.post();
    }
    // Changes the TIPO of one stored field; (1, 2, 2) is NOTAS.NOTA. ASSERT_TRUE needs a function
    // returning void, and when it fails it leaves only this function, so the calling test goes on.
    void setTipo(int database, int table, int field, int tipo) {
        Table t(*db, QStringLiteral("CAMPOS"));
        t.open();
        ASSERT_TRUE(t.findKey({database, table, field}));
        t.edit();
        t.field(QStringLiteral("TIPO")).setInteger(tipo);
        t.post();
    }
    QString folder() const { return qpath(dir.path()); }
};

}  // namespace

TEST(DictionaryTypes, TipoIsTheTypeNumberPlusOneAndOnlySomeTypesTakeASize) {
    struct Case {
        // Many rows give a length to a type that must drop it: TIPO 3 with 9 is a Smallint of size
        // 0, and FixedChar with 5 gets 0 too. 1 and 37 lie just outside the valid range on either
        // side.
        int tipo, longitud;
        FieldType type;
        int size;
    } cases[] = {
        {2, 16, FieldType::String, 16},   {3, 9, FieldType::Smallint, 0},
        {4, 9, FieldType::Integer, 0},    {5, 0, FieldType::Word, 0},
        {6, 1, FieldType::Boolean, 0},    {7, 8, FieldType::Float, 0},
        {8, 4, FieldType::Currency, 0},   {9, 2, FieldType::BCD, 2},
        {10, 0, FieldType::Date, 0},      {11, 0, FieldType::Time, 0},
        {12, 0, FieldType::DateTime, 0},  {13, 8, FieldType::Bytes, 8},
        {14, 9, FieldType::VarBytes, 9},  {15, 4, FieldType::AutoInc, 0},
        {16, 10, FieldType::Blob, 10},    {17, 0, FieldType::Memo, 240},
        {17, 80, FieldType::Memo, 240},   {17, 5000, FieldType::Memo, 240},
        {18, 6, FieldType::Graphic, 6},   {19, 50, FieldType::FmtMemo, 0},
        {24, 5, FieldType::FixedChar, 0}, {26, 0, FieldType::Largeint, 0},
        {36, 38, FieldType::Guid, 0},     {1, 10, FieldType::Unknown, 0},
        {0, 10, FieldType::Unknown, 0},   {37, 10, FieldType::Unknown, 0},
        {-2, 10, FieldType::Unknown, 0},
    };
    for (const auto& c : cases) {
        // The blanks around the name check in every case that it is trimmed.
        FieldDef f = fieldFromDictionary(QStringLiteral(" CAMPO "), c.tipo, c.longitud);
        EXPECT_EQ(f.name, QStringLiteral("CAMPO"));
        EXPECT_EQ(f.type, c.type) << "TIPO " << c.tipo;
        EXPECT_EQ(f.size, c.size) << "TIPO " << c.tipo << " LONGITUD " << c.longitud;
    }
}

TEST(DictionaryIndexes, OpcionesSetOneOptionPerCharacterOfTheFirstSix) {
    struct Case {
        const char* opciones;
        // The flags stand in the order of the digits, so "3" sets the fourth. In "xxxxxx3" the 3
        // is the seventh character and is not read, while in "000003" it is the sixth and still
        // counts.
        IndexOptions expected;
    } cases[] = {
        {"01", {true, true, false, false, false, false}},
        {"0", {true, false, false, false, false, false}},
        {"3", {false, false, false, true, false, false}},
        {"x2y", {false, false, true, false, false, false}},
        {"012345", {true, true, true, true, true, true}},
        {"xxxxxx3", {false, false, false, false, false, false}},
        {"000003", {true, false, false, true, false, false}},
        {"", {}},
        {"9a-", {}},
    };
    for (const auto& c : cases) {
        // The blank after the semicolon checks that field names are trimmed when the list is
        // split.
        IndexDef index = indexFromDictionary(QStringLiteral("I"), QStringLiteral("A; B"),
                                             QString::fromLatin1(c.opciones));
        EXPECT_EQ(index.options, c.expected) << c.opciones;
        EXPECT_EQ(index.fields, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    }
}

TEST(DbCreate, CreatesEveryTableOfTheDefinitionFromTheDictionary) {
    Registry registry;
    TempDir store("tienda");
    // One path ends in a backslash and the other in a slash; both have to be accepted.
    QStringList created =
        createDatabaseOf(registry.folder() + QStringLiteral("\\"), QStringLiteral("Tienda"),
                         qpath(store.path()) + QStringLiteral("/"));
    // The names come in CVE_TABLA order, and SALIDA is absent because it belongs to definition 2.
    EXPECT_EQ(created, QStringList({QStringLiteral("ARTICULOS"), QStringLiteral("NOTAS")}));

    Session session(QStringLiteral("S"));
    Database db(session, qpath(store.path()));
    EXPECT_EQ(db.tableNames(), created);
    TableDef articulos = db.tableDef(QStringLiteral("ARTICULOS"));
    // CLAVE comes first although its row was added after DESCRIPCION, since its CVE_CAMPO is 1.
    TableDef expected = tableOf("ARTICULOS",
                                {{"CLAVE", FieldType::String, 16},
                                 {"DESCRIPCION", FieldType::String, 40},
                                 {"PRECIO", FieldType::Currency, 0},
                                 {"TEXTO", FieldType::Memo, 240}},
                                {IndexDef::fromText("", "CLAVE", "01"),
                                 IndexDef::fromText("POR_DESCRIPCION", "DESCRIPCION", "3")});
    EXPECT_EQ(articulos, expected);
    TableDef notas = db.tableDef(QStringLiteral("NOTAS"));
    EXPECT_TRUE(notas.indexes.isEmpty());
    // value(1) gives a default field when there is no second one, so a missing field fails the
    // comparison and does not end the program.
    EXPECT_EQ(notas.fields.value(1), (FieldDef{QStringLiteral("NOTA"), FieldType::Memo, 240}));
    EXPECT_TRUE(
        QDir(QDir::tempPath() + QStringLiteral("/StoreAdmin/PrivDir/Diccionario")).exists());
    EXPECT_TRUE(QDir(QDir::tempPath() + QStringLiteral("/StoreAdmin/PrivDir/Nueva")).exists());
}

TEST(DbCreate, BadInputIsNamedAndNothingIsCreatedOrDeleted) {
    Registry registry;
    TempDir store("tienda");
    const QString target = qpath(store.path());
    // Runs one call that has to fail with a text containing `named`. It catches std::exception
    // because the reasons come from different layers, the dictionary as well as the table
    // database. A call that succeeds is recorded as a failure and the test goes on.
    auto expectFailure = [&](const QString& dictionary, const QString& alias, const QString& into,
                             const QString& named) {
        try {
            createDatabaseOf(dictionary, alias, into);
            ADD_FAILURE() << "created " << alias.toStdString() << " from "
                          << dictionary.toStdString();
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(named)) << e.what();
        }
    };

    expectFailure(registry.folder(), QStringLiteral("NoExiste"), target,
                  QStringLiteral("NoExiste"));
    expectFailure(registry.folder() + QStringLiteral("/falta"), QStringLiteral("Tienda"), target,
                  QStringLiteral("falta"));
    expectFailure(registry.folder(), QStringLiteral("Tienda"), target + QStringLiteral("/falta"),
                  QStringLiteral("falta"));
    EXPECT_TRUE(sa::test::listTree(store.path()).empty());

    // TIPO 1 is just below the range. ARTICULOS comes before NOTAS and is valid, so the empty
    // folder afterwards shows that the tables ahead of the bad one are not left behind either.
    registry.setTipo(1, 2, 2, 1);  // NOTAS.NOTA of the undefined type
    expectFailure(registry.folder(), QStringLiteral("Tienda"), target, QStringLiteral("NOTA"));
    EXPECT_TRUE(sa::test::listTree(store.path()).empty());
    // Put back to Memo; otherwise the next case would fail over the field's type and not over the
    // existing table.
    registry.setTipo(1, 2, 2, 17);

    // A target that already holds one of the tables keeps exactly what it had.
    {
        // The inner block closes this database before the file is read for comparison.
        Session session(QStringLiteral("S"));
        Database db(session, target, Database::Mode::OpenOrCreate);
        // Only the name collides: this NOTAS has a field of its own, and ARTICULOS is not there
        // yet. Equal bytes afterwards show that neither was touched or added.
        db.createTable(tableOf("NOTAS", {{"PROPIA", FieldType::Integer, 0}}));
    }
    std::string before = sa::test::readFile(store / "tablas.sqlite");
    expectFailure(registry.folder(), QStringLiteral("Tienda"), target, QStringLiteral("NOTAS"));
    EXPECT_EQ(sa::test::readFile(store / "tablas.sqlite"), before);

    // A damaged dictionary.
    TempDir broken("roto");
    sa::test::writeFile(broken / "tablas.sqlite", std::string(2048, '\x07'));
    // A fresh target is needed, because the first one holds a database by now and could not be
    // checked for being empty.
    TempDir empty("vacia");
    expectFailure(qpath(broken.path()), QStringLiteral("Tienda"), qpath(empty.path()),
                  QStringLiteral("damaged"));
    EXPECT_TRUE(sa::test::listTree(empty.path()).empty());
}
