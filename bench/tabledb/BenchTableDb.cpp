// bench_tabledb: the cost of the table layer over plain SQLite.
//
// The same 100,000 rows of the store's product table (every field of PRODUCTOS) are
// inserted inside one transaction, once through tabledb (append, fields by name,
// post) and once through a plain prepared INSERT; then 100,000 random keys are
// looked up, once with Table::findKey and once with a plain prepared SELECT of the two
// fields both read. Both databases have the same layout (a table and a unique index on
// the key) and the same connection settings: the journal tabledb chose for the scratch
// folder (the write-ahead log on a local disk), synchronous FULL, no per-call mutex.
// The table is opened, and the plain statements prepared, before the clock starts.
//
// Five rounds, ours and the baseline's in turns (BenchRuns.h); the goals hold in every
// round: insert and find-key at most 1.5 times the baseline's time. Output ends with:
//     ratio insert: X.XX (min X.XX, max X.XX)
//     ratio findkey: X.XX (min X.XX, max X.XX)
#include "benchcommon/BenchRuns.h"
#include "benchcommon/BenchScale.h"
#include "tabledb/TableDb.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace sa::tabledb;

namespace {

// Both the number of rows inserted and the number of lookups made, so the two sides' times always
// cover equal work.
const int kRows = sa::bench::sized(100000, 2000);  // 2,000 in the short mode (BenchScale.h)

// The order of the entries in kFields is a contract: it sets the column order of both tables, the
// order in which a Product's values are generated, and the parameter positions of the plain
// INSERT.
struct FieldSpec {
    const char* name;
    FieldType type;
    // The width of a String field; the other types carry 0. It reaches the tabledb definition and
    // limits the generated short texts, while the plain table declares TEXT without a width.
    int size;
};

// PRODUCTOS as the store keeps it.
const FieldSpec kFields[] = {
    {"CVE_PRODUCTO", FieldType::String, 16},
    {"DESCRIP_CORT", FieldType::String, 60},
    {"DESCRIP_LAR1", FieldType::String, 255},
    {"DESCRIP_LAR2", FieldType::String, 255},
    {"PRECIO", FieldType::Currency, 0},
    {"PRECIO_VENTAS", FieldType::Currency, 0},
    {"PRECIO_MINIMO", FieldType::Currency, 0},
    {"IMPUESTO1", FieldType::Float, 0},
    {"IMPUESTO2", FieldType::Float, 0},
    {"SUSPENDIDO", FieldType::Boolean, 0},
    {"LIGA", FieldType::String, 255},
    {"CANTIDAD_MIN", FieldType::Float, 0},
    {"CANTIDAD_MAX", FieldType::Float, 0},
    {"PESO_KG", FieldType::Float, 0},
    {"EXISTENCIA", FieldType::Float, 0},
    {"CVE_LINEA", FieldType::String, 5},
    {"VER_PCRUZADOS", FieldType::Boolean, 0},
    {"LISTADO", FieldType::Integer, 0},
    {"PROPORCION", FieldType::Integer, 0},
    {"DISPO_ENLINEA", FieldType::Boolean, 0},
    {"IMAGEN_C", FieldType::String, 255},
    {"PREDETERMINADO_C", FieldType::Boolean, 0},
    {"ALTOIMG_C", FieldType::Smallint, 0},
    {"ANCHOIMG_C", FieldType::Smallint, 0},
    {"IMAGEN_D", FieldType::String, 255},
    {"PREDETERMINADO_D", FieldType::Boolean, 0},
    {"ALTOIMG_D", FieldType::Smallint, 0},
    {"ANCHOIMG_D", FieldType::Smallint, 0},
    {"OMITIR_IMAGEN", FieldType::Boolean, 0},
    {"APLICA_PRODUCTOS", FieldType::Boolean, 0},
    {"LISTADO_PRODUCTOS", FieldType::Integer, 0},
    {"TIPOPROD", FieldType::String, 1},
    {"VOLUMEN", FieldType::Float, 0},
    {"NUM_MONED", FieldType::String, 2},
    {"CVEESQIMP", FieldType::String, 2},
    {"PRECIO2", FieldType::Currency, 0},
    {"PRECIO3", FieldType::Currency, 0},
    {"PRECIO4", FieldType::Currency, 0},
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

// One generated product: a value per field, as a program would hold it.
struct Product {
    // Values are grouped by type, not by field, each vector in kFields order. CVE_PRODUCTO is the
    // first String field, so texts[0] is the product's key, which main relies on when it draws the
    // lookup keys.
    std::vector<QString> texts;
    std::vector<double> numbers;
    std::vector<Currency> money;
    // Holds both the Integer and the Smallint fields, since both fall into the default case of the
    // switches.
    std::vector<qint64> integers;
    std::vector<bool> flags;
};

// The fixed seed makes each run of the same build work on the same rows, so timings can be
// compared between runs.
std::vector<Product> makeProducts() {
    std::mt19937 random(20240601);
    std::vector<int> keys(kRows);
    for (int i = 0; i < kRows; ++i)
        keys[static_cast<std::size_t>(i)] = i;
    // A shuffled permutation of 0 to kRows - 1 keeps every key unique, as the unique indexes
    // demand, while the rows arrive in random key order, so index entries are not simply appended
    // at the end.
    std::shuffle(keys.begin(), keys.end(), random);
    std::vector<Product> products(kRows);
    for (int i = 0; i < kRows; ++i) {
        Product& p = products[static_cast<std::size_t>(i)];
        int k = keys[static_cast<std::size_t>(i)];
        for (const FieldSpec& f : kFields) {
            switch (f.type) {
                case FieldType::String:
                    // The key is P and the number padded to seven digits: k = 42 gives P0000042,
                    // eight characters, well within the field's 16.
                    if (QLatin1String(f.name) == QLatin1String("CVE_PRODUCTO"))
                        p.texts.push_back(QStringLiteral("P%1").arg(k, 7, 10, QLatin1Char('0')));
                    else if (f.size <= 5)
                        p.texts.push_back(QStringLiteral("%1").arg(k % 97).left(f.size));
                    else
                        p.texts.push_back(
                            QStringLiteral("Producto número %1 de la línea %2").arg(k).arg(k % 41));
                    break;
                case FieldType::Currency:
                    p.money.push_back(
                        Currency::fromUnits(static_cast<std::int64_t>(random() % 100000000)));
                    break;
                case FieldType::Float:
                    // Dividing by 8 gives fractions a double holds exactly, such as 10 / 8 = 1.25,
                    // so no rounding enters the data.
                    p.numbers.push_back(static_cast<double>(random() % 10000) / 8.0);
                    break;
                case FieldType::Boolean:
                    p.flags.push_back(random() % 2 == 0);
                    break;
                default:
                    // Staying below 30000 keeps the value within a signed 16-bit integer, as the
                    // Smallint fields share this case.
                    p.integers.push_back(static_cast<qint64>(random() % 30000));
                    break;
            }
        }
    }
    return products;
}

// --- through tabledb --------------------------------------------------------------

TableDef productDef() {
    TableDef def;
    def.name = QStringLiteral("PRODUCTOS");
    for (const FieldSpec& f : kFields)
        def.fields << FieldDef{QString::fromLatin1(f.name), f.type, f.size};
    // The index on the key is defined with the table, so it is maintained during the inserts, like
    // PRODUCTOS_KEY on the plain side.
    def.indexes << IndexDef::fromText(QString(), QStringLiteral("CVE_PRODUCTO"),
                                      QStringLiteral("01"));
    return def;
}

// Field names as a program holds them: texts made once (QStringLiteral).
std::vector<QString> fieldNames() {
    // names[i] belongs to kFields[i]; insertThroughTableDb indexes both with the same i.
    std::vector<QString> names;
    for (const FieldSpec& f : kFields)
        names.push_back(QString::fromLatin1(f.name));
    return names;
}

void insertThroughTableDb(Database& db, Table& t, const std::vector<QString>& names,
                          const std::vector<Product>& products) {
    Transaction transaction(db);
    for (const Product& p : products) {
        t.append();
        // One cursor per value vector, restarted for each product. Only the cursor of the field's
        // own type advances: PRECIO is the fifth field but reads money[0], and PRECIO_VENTAS after
        // it reads money[1]. This works only while the fields are walked in the order makeProducts
        // used.
        std::size_t text = 0, number = 0, money = 0, integer = 0, flag = 0;
        for (int i = 0; i < kFieldCount; ++i) {
            const FieldSpec& f = kFields[i];
            // The field is looked up by name again for every value of every row, so that lookup is
            // part of the cost measured.
            Field field = t.field(names[static_cast<std::size_t>(i)]);
            switch (f.type) {
                case FieldType::String:
                    field.setString(p.texts[text++]);
                    break;
                case FieldType::Currency:
                    field.setCurrency(p.money[money++]);
                    break;
                case FieldType::Float:
                    field.setFloat(p.numbers[number++]);
                    break;
                case FieldType::Boolean:
                    field.setBoolean(p.flags[flag++]);
                    break;
                default:
                    field.setInteger(p.integers[integer++]);
                    break;
            }
        }
        t.post();
    }
    // The commit lies inside the timed function, just as COMMIT does in insertPlain, so both times
    // include making the rows durable.
    transaction.commit();
}

// Returns the sum of the text lengths and prices read. main compares it with the sum from
// lookUpPlain, which must therefore read the same fields and add them in the same order.
double lookUpThroughTableDb(Table& t, const std::vector<QString>& keys) {
    double check = 0;
    for (const QString& key : keys) {
        // Every key was taken from an inserted product, so a miss means the data is wrong and the
        // timing would be worthless.
        if (!t.findKey({key}))
            std::abort();
        check += t.field(QStringLiteral("DESCRIP_CORT")).asString().size();
        check += t.field(QStringLiteral("PRECIO")).asCurrency().toDouble();
    }
    return check;
}

// --- plain SQLite -----------------------------------------------------------------

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
}

sqlite3* openPlain(const QString& file, const std::string& journal) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        std::abort();
    // The journal name comes from journalOf, so a tabledb database must have been opened before
    // the first plain one.
    exec(db, ("PRAGMA journal_mode=" + journal + "; PRAGMA synchronous=FULL").c_str());
    return db;
}

void createPlain(sqlite3* db) {
    std::string sql = "CREATE TABLE PRODUCTOS (";
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldSpec& f = kFields[i];
        // Currency, Boolean and both integer types all become INTEGER; insertPlain binds money as
        // its whole number of units, not as a fraction.
        const char* type = f.type == FieldType::String  ? "TEXT"
                           : f.type == FieldType::Float ? "REAL"
                                                        : "INTEGER";
        sql += std::string(i ? ", " : "") + f.name + " " + type;
    }
    exec(db, (sql + ")").c_str());
    // Created while the table is empty, so each INSERT pays for updating the index. Building it
    // after the load would leave that work out of the timed part.
    exec(db, "CREATE UNIQUE INDEX PRODUCTOS_KEY ON PRODUCTOS (CVE_PRODUCTO)");
}

// The caller owns the statement and must finalize it before closing the connection. The persistent
// flag tells SQLite that the statement will be kept and reused many times.
sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        std::abort();
    }
    return stmt;
}

// The INSERT names no columns, so parameter i + 1 goes to kFields[i]; three fields would give
// VALUES (?, ?, ?).
sqlite3_stmt* prepareInsert(sqlite3* db) {
    std::string sql = "INSERT INTO PRODUCTOS VALUES (";
    for (int i = 0; i < kFieldCount; ++i)
        sql += i ? ", ?" : "?";
    return prepare(db, sql + ")");
}

void insertPlain(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Product>& products) {
    // Takes the write lock at the start instead of at the first INSERT.
    exec(db, "BEGIN IMMEDIATE");
    for (const Product& p : products) {
        std::size_t text = 0, number = 0, money = 0, integer = 0, flag = 0;
        for (int i = 0; i < kFieldCount; ++i) {
            switch (kFields[i].type) {
                case FieldType::String: {
                    QByteArray bytes = p.texts[text++].toUtf8();
                    // SQLite must make its own copy here, because bytes is destroyed at the end of
                    // this case, before sqlite3_step reads the parameter.
                    sqlite3_bind_text(stmt, i + 1, bytes.constData(),
                                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                    break;
                }
                case FieldType::Currency:
                    sqlite3_bind_int64(stmt, i + 1, p.money[money++].units());
                    break;
                case FieldType::Float:
                    sqlite3_bind_double(stmt, i + 1, p.numbers[number++]);
                    break;
                case FieldType::Boolean:
                    sqlite3_bind_int(stmt, i + 1, p.flags[flag++] ? 1 : 0);
                    break;
                default:
                    sqlite3_bind_int64(stmt, i + 1, p.integers[integer++]);
                    break;
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            std::abort();
        // A statement must be reset before it can be bound again. The old bindings survive the
        // reset, but the next row overwrites every one of them.
        sqlite3_reset(stmt);
    }
    exec(db, "COMMIT");
}

double lookUpPlain(sqlite3_stmt* stmt, const std::vector<QString>& keys) {
    double check = 0;
    for (const QString& key : keys) {
        QByteArray bytes = key.toUtf8();
        sqlite3_bind_text(stmt, 1, bytes.constData(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
        // The key is unique, so one step fetches the only possible row; the reset below ends the
        // query without stepping on to SQLITE_DONE.
        if (sqlite3_step(stmt) != SQLITE_ROW)
            std::abort();
        // Converted back to QString so that the length counts UTF-16 units as on the tabledb side:
        // "Producto número 5 de la línea 5" has 31 of them but 33 bytes in UTF-8. The column's
        // text is valid only until the reset.
        check +=
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))).size();
        check += Currency::fromUnits(sqlite3_column_int64(stmt, 1)).toDouble();
        sqlite3_reset(stmt);
    }
    return check;
}

// The journal mode tabledb keeps the database in.
std::string journalOf(Database& db) {
    // Asked through tabledb's own connection, so the answer is the mode really in use in this
    // folder.
    Query q(db, QStringLiteral("PRAGMA journal_mode"));
    q.open();
    return q.field(0).asString().toStdString();
}

constexpr int kRounds = 5;
constexpr double kGoal = 1.5;

}  // namespace

int main() {
    const std::vector<Product> products = makeProducts();
    const std::vector<QString> names = fieldNames();
    std::vector<QString> keys;
    // A generator of its own, so the choice of keys does not depend on how many numbers
    // makeProducts drew. Keys are drawn with repetition: some are looked up several times, others
    // not at all.
    std::mt19937 random(7);
    for (int i = 0; i < kRows; ++i)
        keys.push_back(products[random() % kRows].texts[0]);

    // Declared before the session, database and table, so it is destroyed after them and the
    // folder is removed only once they are gone.
    QTemporaryDir scratch;
    const QString ours = scratch.filePath(QStringLiteral("ours"));
    const QString plainFile = scratch.filePath(QStringLiteral("plain.sqlite"));
    Session session(QStringLiteral("Bench"));
    std::unique_ptr<Database> db;
    std::unique_ptr<Table> table;
    sqlite3* plain = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::string journal;

    const auto freshOurs = [&] {
        // The table was built on the database, so it goes first, and both go before their folder
        // is deleted.
        table.reset();
        db.reset();
        QDir(ours).removeRecursively();
        QDir().mkpath(ours);
        db = std::make_unique<Database>(session, ours, Database::Mode::OpenOrCreate);
        db->createTable(productDef());
        journal = journalOf(*db);
        table = std::make_unique<Table>(*db, QStringLiteral("PRODUCTOS"));
        table->open();
    };
    const auto freshPlain = [&] {
        // Nothing is open in the first round. Later the statement is finalized first, because
        // sqlite3_close refuses to close a connection that still has statements.
        if (plain) {
            sqlite3_finalize(insert);
            sqlite3_close(plain);
        }
        QFile::remove(plainFile);
        // The side files go with the database, so that no log of the previous round lies beside
        // the new file.
        QFile::remove(plainFile + QStringLiteral("-wal"));
        QFile::remove(plainFile + QStringLiteral("-shm"));
        plain = openPlain(plainFile, journal);
        createPlain(plain);
        insert = prepareInsert(plain);
    };

    sa::bench::Rounds insertRounds;
    insertRounds.run(
        kRounds,
        [&] {
            // Rebuilding the store stays outside secondsOf, so each round inserts into an empty
            // table and only the inserts are timed.
            freshOurs();
            return sa::bench::secondsOf(
                [&] { insertThroughTableDb(*db, *table, names, products); });
        },
        [&] {
            freshPlain();
            return sa::bench::secondsOf([&] { insertPlain(plain, insert, products); });
        });

    // Both sides look up in what their last insert left.
    sqlite3_stmt* select =
        prepare(plain, "SELECT DESCRIP_CORT, PRECIO FROM PRODUCTOS WHERE CVE_PRODUCTO = ?");
    sa::bench::Rounds findRounds;
    // Each round overwrites its side's sum, so the comparison below sees the sums of the last
    // round.
    double a = 0, b = 0;
    findRounds.run(
        kRounds,
        [&] { return sa::bench::secondsOf([&] { a = lookUpThroughTableDb(*table, keys); }); },
        [&] { return sa::bench::secondsOf([&] { b = lookUpPlain(select, keys); }); });
    // Exact comparison of doubles is right here: both sides add equal values in the same order, so
    // any rounding is the same too.
    if (a != b) {
        std::fprintf(stderr, "the two lookups read different values\n");
        return 1;
    }
    sqlite3_finalize(select);
    sqlite3_finalize(insert);
    sqlite3_close(plain);

    std::printf("journal %s, %d rounds, the sides in turns\n", journal.c_str(), kRounds);
    insertRounds.printTiming("insert");
    findRounds.printTiming("findkey");
    insertRounds.printGoal("insert", kGoal);
    findRounds.printGoal("findkey", kGoal);
    insertRounds.printRatio("insert");
    findRounds.printRatio("findkey");
    return 0;
}
