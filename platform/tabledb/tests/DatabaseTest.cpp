/*
 * Exercises opening a database folder, creating tables and looking up tables and fields, with most
 * of the weight on failures. Each failing call must throw an error of the expected kind whose
 * message names the culprit, and the tests then look at the folder or the table list to see that
 * nothing was left behind. Names are matched without regard to case but reported as they were
 * created.
 */
#include "TestTables.h"

#include <gtest/gtest.h>

using namespace tabledb_test;
using sa::test::TempDir;

namespace {
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}
}  // namespace

TEST(Database, OpeningAMissingDatabaseFailsAndCreatesNothing) {
    TempDir dir("db");
    Session session(QStringLiteral("S"));
    // FAIL() records the failure and returns from the test without throwing, so the catch below
    // sees only what the constructor throws. An error of another type leaves the test and is
    // reported by the framework.
    try {
        Database db(session, qpath(dir / "no-such-folder"));
        FAIL() << "opened a missing folder";
    } catch (const NotFoundError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no-such-folder"))) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));

    // Now the folder exists but holds no database, so the message has to name the missing file
    // instead of the folder.
    try {
        Database db(session, qpath(dir.path()));
        FAIL() << "opened a folder without a database";
    } catch (const NotFoundError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("tablas.sqlite"))) << e.what();
    }
    // SQLite can create a file on opening, so an empty folder shows that the database was not
    // opened in that way.
    EXPECT_TRUE(sa::test::listTree(dir.path()).empty());
}

TEST(Database, ADamagedFileIsNamedAndLeftAsItWas) {
    TempDir dir("db");
    // A whole page of 'x' lacks the header that every SQLite database starts with, so it cannot be
    // read as one.
    sa::test::writeFile(dir / "tablas.sqlite", std::string(4096, 'x'));
    Session session(QStringLiteral("S"));
    try {
        Database db(session, qpath(dir.path()));
        FAIL() << "opened a damaged file";
    } catch (const DamagedError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("tablas.sqlite"))) << e.what();
    }
    EXPECT_EQ(sa::test::readFile(dir / "tablas.sqlite"), std::string(4096, 'x'));
    // The listing also rules out a journal or a copy left next to the damaged file.
    EXPECT_EQ(sa::test::listTree(dir.path()), std::vector<std::string>{"tablas.sqlite"});
}

TEST(Database, CreationKeepsEveryDeclaredTypeSizeAndIndex) {
    Scratch s;
    TableDef def;
    def.name = QStringLiteral("TODOS");
    const struct {
        FieldType type;
        int size;
    } fields[] = {{FieldType::String, 30},  {FieldType::Smallint, 0},  {FieldType::Integer, 0},
                  {FieldType::Word, 0},     {FieldType::Boolean, 0},   {FieldType::Float, 0},
                  {FieldType::Currency, 0}, {FieldType::BCD, 2},       {FieldType::Date, 0},
                  {FieldType::Time, 0},     {FieldType::DateTime, 0},  {FieldType::Bytes, 8},
                  {FieldType::VarBytes, 9}, {FieldType::AutoInc, 0},   {FieldType::Blob, 0},
                  {FieldType::Blob, 10},    {FieldType::Memo, 240},    {FieldType::Graphic, 5},
                  {FieldType::FmtMemo, 0},  {FieldType::FixedChar, 3}, {FieldType::Largeint, 0},
                  {FieldType::Guid, 0}};
    // Fields are named by position, F1 to F22, and the indexes below refer to them: F14 is the
    // AutoInc, F1 the String, F3 the Integer and F9 the Date. A type inserted in the middle shifts
    // these names.
    int n = 0;
    for (const auto& f : fields)
        def.fields << FieldDef{QStringLiteral("F%1").arg(++n), f.type, f.size};
    def.indexes = {IndexDef::fromText(QString(), QStringLiteral("F14"), QStringLiteral("01")),
                   IndexDef::fromText(QStringLiteral("POR_NOMBRE"), QStringLiteral("F1;F3"),
                                      QStringLiteral("123")),
                   IndexDef::fromText(QStringLiteral("SIMPLE"), QStringLiteral("F9"), QString())};
    s.db->createTable(def);

    // A second Database on the same folder has to read the definition from storage, so the
    // comparison does not rest on what s.db remembers. The lookups use other capitals than the
    // creation, yet the listed name keeps its own.
    Database again(s.session, s.folder);
    EXPECT_EQ(again.tableDef(QStringLiteral("todos")), def);
    EXPECT_TRUE(again.tableExists(QStringLiteral("Todos")));
    EXPECT_EQ(again.tableNames(), QStringList{QStringLiteral("TODOS")});
}

TEST(Database, RefusesDefinitionsTheEngineRefusedNamingTheCulprit) {
    Scratch s;
    // Gives each case a fresh definition with one plain field, so that the refusal comes from what
    // spoil() adds.
    auto base = [] {
        TableDef def;
        def.name = QStringLiteral("MALA");
        def.fields = {{QStringLiteral("CLAVE"), FieldType::String, 5}};
        return def;
    };
    struct Case {
        const char* culprit;
        std::function<void(TableDef&)> spoil;
    } cases[] = {
        {"RARO",
         [](TableDef& d) {
             d.fields << FieldDef{QStringLiteral("RARO"), FieldType::Unknown, 0};
         }},
        {"CURSOR",
         [](TableDef& d) {
             d.fields << FieldDef{QStringLiteral("CURSOR"), FieldType::Cursor, 0};
         }},
        {"ANCHO",
         [](TableDef& d) {
             d.fields << FieldDef{QStringLiteral("ANCHO"), FieldType::WideString, 10};
         }},
        {"SINLARGO",
         [](TableDef& d) {
             d.fields << FieldDef{QStringLiteral("SINLARGO"), FieldType::String, 0};
         }},
        {"CLAVE",
         [](TableDef& d) {
             // Differs from the existing CLAVE only in case, which must already count as a
             // duplicate.
             d.fields << FieldDef{QStringLiteral("clave"), FieldType::Integer, 0};
         }},
        {"EXPR",
         [](TableDef& d) {
             d.indexes << IndexDef::fromText(QStringLiteral("EXPR"), QStringLiteral("CLAVE"),
                                             QStringLiteral("4"));
         }},
        {"VIEJO",
         [](TableDef& d) {
             d.indexes << IndexDef::fromText(QStringLiteral("VIEJO"), QStringLiteral("CLAVE"),
                                             QStringLiteral("5"));
         }},
        {"FALTA",
         [](TableDef& d) {
             // The message has to name the missing field, not the index X that asks for it.
             d.indexes << IndexDef::fromText(QStringLiteral("X"), QStringLiteral("FALTA"),
                                             QString());
         }},
        {"primary",
         [](TableDef& d) {
             // Here the clash lies between the two indexes, both created with the option text "0";
             // the message must mention "primary".
             d.indexes << IndexDef::fromText(QString(), QStringLiteral("CLAVE"),
                                             QStringLiteral("0"))
                       << IndexDef::fromText(QStringLiteral("OTRA"), QStringLiteral("CLAVE"),
                                             QStringLiteral("0"));
         }},
    };
    for (const auto& c : cases) {
        TableDef def = base();
        c.spoil(def);
        try {
            s.db->createTable(def);
            ADD_FAILURE() << "created a table with " << c.culprit;
        } catch (const Error& e) {
            // The code must match as well as the name, so an unrelated failure does not pass. The
            // name is compared without case because one case writes "clave" for CLAVE.
            EXPECT_EQ(e.code(), ErrorCode::NotSupported) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.culprit), Qt::CaseInsensitive))
                << e.what();
        }
    }
    // Checked after all the refusals: not one of them may leave a table behind.
    EXPECT_TRUE(s.db->tableNames().isEmpty());
}

TEST(Database, CreatesSeveralTablesAllOrNone) {
    Scratch s;
    s.db->createTable(productTable(QStringLiteral("EXISTE")));
    try {
        // The good table comes first in the list, so creating them one by one without undoing
        // would leave NUEVA behind. The second clashes with EXISTE despite its lower case.
        s.db->createTables(
            {productTable(QStringLiteral("NUEVA")), productTable(QStringLiteral("existe"))});
        FAIL() << "created over an existing table";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::AlreadyExists);
        EXPECT_TRUE(e.message().contains(QStringLiteral("existe"))) << e.what();
    }
    EXPECT_EQ(s.db->tableNames(), QStringList{QStringLiteral("EXISTE")});
}

TEST(Database, AMissingTableOrFieldIsNamed) {
    Scratch s;
    s.db->createTable(productTable());
    // Naming a table that does not exist is no error yet; the failure is expected from open().
    Table missing(*s.db, QStringLiteral("NO_HAY"));
    try {
        missing.open();
        FAIL();
    } catch (const NotFoundError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_HAY"))) << e.what();
    }
    Table t(*s.db, QStringLiteral("productos"));
    t.open();
    // Opened in lower case, but the table reports the name it was created with; the last check
    // asks the same of a field.
    EXPECT_EQ(t.name(), QStringLiteral("PRODUCTOS"));
    try {
        // One suffix away from the real PRECIO, so a lookup that matched just the beginning of a
        // name would be caught.
        t.field(QStringLiteral("PRECIO_X"));
        FAIL();
    } catch (const NotFoundError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRECIO_X"))) << e.what();
    }
    EXPECT_EQ(t.field(QStringLiteral("precio")).name(), QStringLiteral("PRECIO"));
}
