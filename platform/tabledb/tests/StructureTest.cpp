// Table-level operations: restructure, rename, empty, drop, copy, export and import,
// verification and repair.
#include "TestTables.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tabledb_test;

namespace {

// Fixture with a product table filled through a cursor inside one transaction, so the rows reach
// the database in a single commit. Row i gets a key and a description padded to four digits: i = 7
// gives K0007 and dK0007. The padding makes text order equal numeric order, and the fixed lengths
// let the damage tests below find and patch these strings in the raw file.
struct Filled : Scratch {
    explicit Filled(int rows = 20) {
        db->createTable(productTable());
        Table t(*db, QStringLiteral("PRODUCTOS"));
        t.open();
        Transaction transaction(*db);
        for (int i = 1; i <= rows; ++i)
            addProduct(t, QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')),
                       QStringLiteral("dK%1").arg(i, 4, 10, QLatin1Char('0')), QString::number(i));
        transaction.commit();
    }
};

// Counts through SQL rather than through a Table cursor, so the check does not depend on the class
// that wrote the rows. The name goes between double quotes as an identifier, since a table name
// cannot be a bound parameter.
long long rows(Database& db, const QString& table) {
    Query q(db, QStringLiteral("SELECT count(*) AS N FROM \"%1\"").arg(table));
    q.open();
    return q.field(QStringLiteral("N")).asInteger();
}

}  // namespace

TEST(Structure, RestructureKeepsTheRowsConvertingFieldsByName) {
    Scratch s;
    TableDef old;
    old.name = QStringLiteral("ZONAS");
    old.fields = {{QStringLiteral("CVE_ZONA"), FieldType::String, 5},
                  {QStringLiteral("NIVEL"), FieldType::Integer, 0},
                  {QStringLiteral("TEXTO"), FieldType::String, 10},
                  {QStringLiteral("MONTO"), FieldType::Currency, 0}};
    old.indexes = {IndexDef::fromText(QString(), QStringLiteral("CVE_ZONA"), QStringLiteral("0"))};
    s.db->createTable(old);
    {
        Table t(*s.db, QStringLiteral("ZONAS"));
        t.open();
        for (int i = 1; i <= 3; ++i) {
            t.append();
            t.setValue(QStringLiteral("CVE_ZONA"), QStringLiteral("Z%1").arg(i));
            t.setValue(QStringLiteral("NIVEL"), i * 11);
            // Twelve characters for a field declared with ten; the restructure below shortens it
            // further, to the first four.
            t.setValue(QStringLiteral("TEXTO"), QStringLiteral("zona larga %1").arg(i));
            t.setValue(QStringLiteral("MONTO"), i);
            t.post();
        }
        // The cursor t is still open here, and a restructure needs the table to itself. The
        // enclosing block ends right after, which closes the cursor before the real attempt.
        EXPECT_THROW(s.db->restructureTable(old), TableInUseError);
    }

    TableDef next;
    // The lower-case spelling must still reach the table created as ZONAS. Against the old
    // definition, NIVEL changes type, TEXTO shrinks, MONTO disappears and NUEVO is added, so one
    // call covers each kind of field change.
    next.name = QStringLiteral("zonas");
    next.fields = {{QStringLiteral("CVE_ZONA"), FieldType::String, 5},
                   {QStringLiteral("NIVEL"), FieldType::String, 4},
                   {QStringLiteral("TEXTO"), FieldType::String, 4},
                   {QStringLiteral("NUEVO"), FieldType::Float, 0}};
    next.indexes = {IndexDef::fromText(QString(), QStringLiteral("CVE_ZONA"), QStringLiteral("0")),
                    IndexDef::fromText(QStringLiteral("POR_TEXTO"), QStringLiteral("TEXTO"),
                                       QStringLiteral("3"))};
    std::vector<int> progress;
    s.db->restructureTable(next, [&](int p) { progress.push_back(p); });
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);

    // The call above said zonas, but the stored definition is compared under the spelling the
    // table was created with.
    next.name = QStringLiteral("ZONAS");
    EXPECT_EQ(s.db->tableDef(QStringLiteral("ZONAS")), next);
    Table t(*s.db, QStringLiteral("ZONAS"));
    t.open();
    // The integers 11, 22 and 33 come back as text, matched to the new field by name.
    EXPECT_EQ(walk(t, QStringLiteral("NIVEL")),
              QStringList({QStringLiteral("11"), QStringLiteral("22"), QStringLiteral("33")}));
    // Text too long for the narrower field is cut rather than refused: "zona larga 1" ends as
    // "zona" in all three rows.
    EXPECT_EQ(
        walk(t, QStringLiteral("TEXTO")),
        QStringList({QStringLiteral("zona"), QStringLiteral("zona"), QStringLiteral("zona")}));
    ASSERT_TRUE(t.first());
    // A field without a counterpart in the old table starts as null, not as zero.
    EXPECT_TRUE(t.field(QStringLiteral("NUEVO")).isNull());
}

TEST(Structure, RenameEmptyAndDropNeedTheTableFree) {
    Filled f;
    f.db->renameTable(QStringLiteral("productos"), QStringLiteral("ARTICULOS"));
    EXPECT_EQ(f.db->tableNames(), QStringList{QStringLiteral("ARTICULOS")});
    TableDef expected = productTable(QStringLiteral("ARTICULOS"));
    EXPECT_EQ(f.db->tableDef(QStringLiteral("ARTICULOS")), expected);
    // Only the case changes, so the new name matches the table's own current name; that must not
    // count as a clash with an existing table.
    f.db->renameTable(QStringLiteral("ARTICULOS"), QStringLiteral("Articulos"));
    EXPECT_EQ(f.db->tableNames(), QStringList{QStringLiteral("Articulos")});

    Table t(*f.db, QStringLiteral("ARTICULOS"));
    t.open();
    t.setIndexName(QStringLiteral("POR_DESCRIP"));
    // The stored description is dK0007, so finding DK0007 shows both that the index survived the
    // two renames and that its search ignores case.
    EXPECT_TRUE(t.findKey({QStringLiteral("DK0007")}));
    EXPECT_THROW(f.db->emptyTable(QStringLiteral("ARTICULOS")), TableInUseError);
    // Even the cursor's own request is refused while it is open in shared mode. It has to close
    // and reopen exclusively before emptying works.
    EXPECT_THROW(t.emptyTable(), TableInUseError);
    t.close();
    t.openExclusive();
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    // The exclusive cursor must let go before the drop, which also needs the table free.
    t.close();
    f.db->dropTable(QStringLiteral("articulos"));
    EXPECT_FALSE(f.db->tableExists(QStringLiteral("ARTICULOS")));
    EXPECT_THROW(f.db->dropTable(QStringLiteral("ARTICULOS")), NotFoundError);
}

TEST(Structure, TablesCopyBetweenFoldersAndExportIntoFilesOfTheirOwn) {
    Filled f(5);
    sa::test::TempDir other("otra");
    QString otherFolder = QString::fromStdString(other.path().string());
    Database target(f.session, otherFolder, Database::Mode::OpenOrCreate);
    f.db->copyTable(QStringLiteral("PRODUCTOS"), target);
    EXPECT_EQ(target.tableDef(QStringLiteral("PRODUCTOS")), productTable());
    EXPECT_EQ(rows(target, QStringLiteral("PRODUCTOS")), 5);
    // A plain EXPECT_THROW would check only the type; catching the error allows its code to be
    // compared too.
    try {
        f.db->copyTable(QStringLiteral("PRODUCTOS"), target);
        FAIL() << "copied over an existing table";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::AlreadyExists);
    }

    QString file = otherFolder + QStringLiteral("/PRODUCTOS.DAT");
    // The older file is not a database at all, so opening the export afterwards proves that the
    // content was replaced. Export overwrites its target, unlike copyTable and importTable, which
    // refuse an existing table.
    sa::test::writeFile(other / "PRODUCTOS.DAT", "an older export");
    f.db->exportTable(QStringLiteral("PRODUCTOS"), file);
    {
        Database single = Database::openFile(f.session, file);
        EXPECT_EQ(single.tableNames(), QStringList{QStringLiteral("PRODUCTOS")});
        Table t(single, QStringLiteral("PRODUCTOS"));
        t.open();
        EXPECT_EQ(t.recordCount(), 5);
        // A table opened from a single exported file can be read but refuses to enter edit mode.
        EXPECT_THROW(t.edit(), Error);
    }
    // A snapshot of the whole database replaces what the file held and reads alone.
    const QString copia = otherFolder + QStringLiteral("/copia.sqlite");
    sa::test::writeFile(other / "copia.sqlite", "an older copy");
    f.db->snapshotTo(copia);
    // Checked before the snapshot is opened, so the absence of side files is the work of
    // snapshotTo alone.
    EXPECT_FALSE(QFileInfo::exists(copia + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(copia + QStringLiteral("-wal")));
    {
        Database single = Database::openFile(f.session, copia);
        EXPECT_EQ(rows(single, QStringLiteral("PRODUCTOS")), 5);
    }
    sa::test::TempDir third("tercera");
    Database fresh(f.session, QString::fromStdString(third.path().string()),
                   Database::Mode::OpenOrCreate);
    EXPECT_EQ(fresh.importTable(file), QStringLiteral("PRODUCTOS"));
    EXPECT_EQ(rows(fresh, QStringLiteral("PRODUCTOS")), 5);
    EXPECT_EQ(fresh.tableDef(QStringLiteral("PRODUCTOS")), productTable());
    try {
        fresh.importTable(file);
        FAIL() << "an import replaced a table";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::AlreadyExists);
    }
    // The refused import must neither add its five rows to the existing ones nor remove them.
    EXPECT_EQ(rows(fresh, QStringLiteral("PRODUCTOS")), 5);
}

TEST(Structure, VerificationFindsADamagedTableAndRepairBringsItBack) {
    // Held by pointer so that the database can be closed on its own while the session and the
    // temporary folder live on for the reopening below.
    auto filled = std::make_unique<Filled>(20);
    QString folder = filled->folder;
    long long pageSize = 0, indexPage = 0;
    {
        Query q(*filled->db, QStringLiteral("PRAGMA page_size"));
        q.open();
        pageSize = q.field(0).asInteger();
        // The root page is enough because an index of twenty short keys fits in one page. In LIKE
        // an underscore matches any character, hence the escape; the leading % allows for a prefix
        // before the index name.
        Query root(*filled->db,
                   QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' "
                                  "AND name LIKE '%POR\\_DESCRIP' ESCAPE '\\'"));
        root.open();
        indexPage = root.field(0).asInteger();
    }
    EXPECT_TRUE(filled->db->verifyTable(QStringLiteral("PRODUCTOS")).ok);
    // Closing the connection comes before touching the bytes, so that the file on disk is complete
    // and no open connection holds cached pages.
    filled->db.reset();

    // Damage one key inside the index page, leaving the page's structure whole.
    std::string path = (filled->dir.path() / "tablas.sqlite").string();
    std::string bytes = sa::test::readFile(path);
    // SQLite numbers pages from 1. With pages of 4096 bytes, page 5 would start at byte 16384.
    std::size_t start = static_cast<std::size_t>((indexPage - 1) * pageSize);
    std::size_t at = bytes.find("dK0005", start);
    ASSERT_NE(at, std::string::npos);
    // The search runs to the end of the file, so a match beyond this page would belong to
    // something else, such as the table's own record.
    ASSERT_LT(at, start + static_cast<std::size_t>(pageSize));
    // The replacement has the same six bytes, so no offset or length in the page changes. The key
    // now stands out of order between dK0004 and dK0006 and no longer agrees with its row.
    bytes.replace(at, 6, "dK9995");
    sa::test::writeFile(path, bytes);

    Database db(filled->session, folder);
    std::vector<int> progress;
    VerifyResult check =
        db.verifyTable(QStringLiteral("PRODUCTOS"), [&](int p) { progress.push_back(p); });
    EXPECT_FALSE(check.ok);
    EXPECT_FALSE(check.problems.isEmpty());
    EXPECT_EQ(progress.back(), 100);

    RepairResult repair = db.repairTable(QStringLiteral("PRODUCTOS"));
    EXPECT_TRUE(repair.repaired);
    // Only the index was altered, so all twenty rows can still be read from the table itself.
    EXPECT_EQ(repair.rowsKept, 20);
    EXPECT_EQ(repair.rowsLost, 0);
    EXPECT_TRUE(db.verifyTable(QStringLiteral("PRODUCTOS")).ok);
    EXPECT_EQ(db.tableDef(QStringLiteral("PRODUCTOS")), productTable());
    EXPECT_FALSE(db.repairTable(QStringLiteral("PRODUCTOS")).repaired);  // nothing left to mend

    Table t(db, QStringLiteral("PRODUCTOS"));
    t.open();
    t.setIndexName(QStringLiteral("POR_DESCRIP"));
    // Looks up the very key that was overwritten, through the index that held it.
    ASSERT_TRUE(t.findKey({QStringLiteral("dk0005")}));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("K0005"));
    EXPECT_EQ(t.recordCount(), 20);
}

// A restructure reads every row into the new table; when the table is damaged part of
// the way, it fails and leaves the table as it was rather than keep the rows it read.
TEST(Structure, RestructureOfADamagedTableFailsAndKeepsTheTable) {
    // Enough rows that K0390 comes late in the table: the restructure has already read many good
    // rows when it meets the bad one.
    auto filled = std::make_unique<Filled>(400);
    QString folder = filled->folder;
    long long pageSize = 0;
    {
        Query q(*filled->db, QStringLiteral("PRAGMA page_size"));
        q.open();
        pageSize = q.field(0).asInteger();
    }
    filled->db.reset();

    // Damage the record of one row in the table's tree (a leaf page, type 13): its
    // first field's header claims a text longer than the record, so reading the row
    // fails while the pages stay whole. The record is a header of eight bytes (its
    // size, then the types of the seven fields: text of 5 is 23) before the values.
    std::string path = (filled->dir.path() / "tablas.sqlite").string();
    std::string bytes = sa::test::readFile(path);
    std::size_t damaged = 0;
    // The two strings touch because a record stores its field values back to back, code first and
    // then description. The text may occur elsewhere in the file, so each match is tested before
    // it is altered.
    for (std::size_t at = bytes.find("K0390dK0390"); at != std::string::npos;
         at = bytes.find("K0390dK0390", at + 1)) {
        // Integer division rounds down to the start of the page: with pages of 4096 bytes, offset
        // 10000 gives 2 and then 8192. The first page is skipped because the file header sits at
        // its start, ahead of the page type.
        std::size_t start = at / static_cast<std::size_t>(pageSize) * pageSize;
        if (start > 0 && bytes[start] == 13 && bytes[at - 8] == 8 && bytes[at - 7] == 23) {
            // SQLite encodes a text of n bytes as 13 + 2n, so 5 gives 23 and 127 gives 57. 127 is
            // also the largest value that fits in one byte, which keeps the header at eight bytes.
            bytes[at - 7] = 0x7f;  // a text of 57 bytes
            ++damaged;
        }
    }
    // With no match the test would prove nothing, and with several it would be unclear which
    // record had been damaged.
    ASSERT_EQ(damaged, 1u);
    sa::test::writeFile(path, bytes);

    Database db(filled->session, folder);
    TableDef wider = productTable();
    wider.fields << FieldDef{QStringLiteral("EXTRA"), FieldType::Integer, 0};
    EXPECT_THROW(db.restructureTable(wider), DamagedError);
    EXPECT_EQ(db.tableDef(QStringLiteral("PRODUCTOS")), productTable());
    // count(*) counts the entries without decoding their fields, so the damaged row is included.
    EXPECT_EQ(rows(db, QStringLiteral("PRODUCTOS")), 400);
    // The working table must go away with the failed attempt.
    EXPECT_FALSE(db.tableExists(QStringLiteral("PRODUCTOS__tdb_new")));
}

// A database kept in a write-ahead log holds rows in the log until a checkpoint; every
// copy made of it is one whole file in the rollback journal (moved about, packed,
// opened read-only) that holds those rows, and leaves nothing beside it.
TEST(Structure, CopiesExportsAndSnapshotsOfALoggedDatabaseAreWholeFiles) {
    Filled created(5);
    Database db(created.session, created.folder);  // opened, not created
    {
        Query q(db, QStringLiteral("PRAGMA journal_mode"));
        q.open();
        ASSERT_EQ(q.field(0).asString(), QStringLiteral("wal"));
    }
    Table t(db, QStringLiteral("PRODUCTOS"));
    t.open();
    addProduct(t, QStringLiteral("EN_LOG"), QStringLiteral("x"));  // still in the log
    t.close();

    sa::test::TempDir out("copias");
    // Bytes 18 and 19 of an SQLite file are its write and read versions: 1 for the rollback
    // journal, 2 for the write-ahead log. A file too short to have them yields zeros, which fail
    // the comparison instead of reading past the end.
    auto header = [](const std::filesystem::path& file) {
        std::string bytes = sa::test::readFile(file);
        return bytes.size() > 19 ? std::make_pair(int(bytes[18]), int(bytes[19]))
                                 : std::make_pair(0, 0);
    };
    const QString exported = QString::fromStdString((out / "PRODUCTOS.DAT").string());
    db.exportTable(QStringLiteral("PRODUCTOS"), exported);
    // Runs the SQL statement directly, so a snapshot requested through a query is held to the same
    // rules as the export.
    Query snapshot(db, QStringLiteral("VACUUM INTO :archivo"));
    snapshot.bind(QStringLiteral("archivo"),
                  QString::fromStdString((out / "foto.sqlite").string()));
    snapshot.exec();
    EXPECT_EQ(sa::test::listTree(out.path()),
              (std::vector<std::string>{"PRODUCTOS.DAT", "foto.sqlite"}));
    for (const char* name : {"PRODUCTOS.DAT", "foto.sqlite"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(header(out / name), std::make_pair(1, 1));  // the rollback journal
        Database single =
            Database::openFile(created.session, QString::fromStdString((out / name).string()));
        Table copy(single, QStringLiteral("PRODUCTOS"));
        copy.open();
        // Five rows from the fixture plus EN_LOG, which a bare copy of the main file could miss.
        EXPECT_EQ(copy.recordCount(), 6);
        EXPECT_TRUE(copy.findKey({QStringLiteral("EN_LOG")}));
    }
    // Listed again because opening and reading the copies must not leave side files either.
    EXPECT_EQ(sa::test::listTree(out.path()),
              (std::vector<std::string>{"PRODUCTOS.DAT", "foto.sqlite"}));

    sa::test::TempDir other("otra");
    const QString otherFolder = QString::fromStdString(other.path().string());
    Database target(created.session, otherFolder, Database::Mode::OpenOrCreate);
    db.copyTable(QStringLiteral("PRODUCTOS"), target);
    EXPECT_EQ(rows(target, QStringLiteral("PRODUCTOS")), 6);

    // The last connection to close writes the log back and removes it.
    created.db.reset();
    // Pointing db at another folder closes its connection to the first one, the last still open
    // there after the reset above. Only the database and its lock file should then remain.
    db = Database(created.session, otherFolder);
    EXPECT_EQ(sa::test::listTree(created.dir.path()),
              (std::vector<std::string>{"tablas.locks", "tablas.sqlite"}));
}
