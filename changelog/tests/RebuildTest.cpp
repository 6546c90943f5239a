// The rebuild of a whole store's log: every row of every mirrored table logged as an
// addition through the merges, in a private session, in batches.
#include "ChangeLogFixture.h"

#include <QDir>

using namespace changelog_test;
using namespace sa::tabledb;
using sa::changelog::RebuildBatches;
using sa::changelog::TdtmBitacora;

namespace {

using Rows = std::vector<std::string>;

// The row each whole-table log leaves after a rebuild. EmptyStoreGetsOnlyTheWholeTableRows
// compares this list with dump() unsorted, so it has to stay in the order dump() gives.
const Rows kWholeTableRows = {
    "BPOLITICAS|T", "BPAGOS|T", "BVENDEDORES|T", "BESQIMPUESTOS|T", "BPARTIDAS|T",
};

// Takes its rows by value, so the caller's list stays as it was and a temporary list can be passed
// straight in.
Rows withWholeTableRows(Rows rows) {
    rows.insert(rows.end(), kWholeTableRows.begin(), kWholeTableRows.end());
    return rows;
}

// Adds to the fixture a way to start a rebuild and a filled store with its expected log. The
// rebuild is told only folders and a store number, never `db`; the tests then read what it wrote
// through `db`.
struct ChangeLogRebuildTest : ChangeLogTest {
    // StoreAdmin's program folder as the open-store record holds it.
    QString carpetaPrograma() const { return qpath(programFolder).replace(u'/', u'\\') + u'\\'; }
    // The default number "1" is the fixture's own store, the one `db` has open. The Tiendas folder
    // is passed with the store number and the program folder, so a store can be found either below
    // Tiendas or through the registry kept there.
    bool rebuild(TdtmBitacora& module, const QString& number = QStringLiteral("1")) {
        return module.ReconstruyeBitacoras(qpath(programFolder / "Tiendas"), number,
                                           carpetaPrograma());
    }
    // Opens the table anew for each row, which is fine for a handful. The tests with hundreds of
    // rows keep one table open inside a transaction instead.
    void add(const char* table, std::initializer_list<std::pair<const char*, QVariant>> fields) {
        Table t(*db, QLatin1String(table));
        t.open();
        addRow(t, fields);
    }
    // A store with rows in every mirrored table, and entries pending from before.
    void fillStore() {
        add("CATEGORIAS", {{"CVE_CATEGORIA", 1}, {"NOMBRE", "Uno"}});
        // OMITIR_IMAGEN is the reverse of the log's IMAGEN: true here is expected as F for
        // category 2, while category 1, which leaves it unset, is expected as T.
        add("CATEGORIAS", {{"CVE_CATEGORIA", 2}, {"NOMBRE", "Dos"}, {"OMITIR_IMAGEN", true}});
        add("CCRUZADAS", {{"CVE_PRODUCTO", "P1"}, {"CVE_SUBCATEGORIA", 1}, {"CVE_CATEGORIA", 2}});
        add("CLIENTES", {{"CVE_CLIENTE", "    1"}});
        add("CLIENTES", {{"CVE_CLIENTE", "   20"}});
        add("CONCCXC", {{"NUM_CPTO", -1}});
        add("CONCCXC", {{"NUM_CPTO", 3}});
        add("ENVIOS", {{"CVE_ZONA", "ZN"}, {"CVE_TFLETE", "TF1"}});
        add("LINEAS", {{"CLV_LIN", "L1"}});
        add("MONEDAS", {{"NUM_MONED", "1"}});
        add("PCRUZADOS", {{"CVE_PRODUCTO", "P1"},
                          {"CVE_SUBCATEGORIA", 1},
                          {"CVE_PCATEGORIA", 2},
                          {"CVE_PCRUZADO", "P2"}});
        add("PEDIDOS", {{"CVE_PEDIDO", "000000001"}});
        add("PRODUCTOS", {{"CVE_PRODUCTO", "P1"}});
        add("PRODUCTOS", {{"CVE_PRODUCTO", "P2"}, {"OMITIR_IMAGEN", true}});
        // Each product-in-category row is logged in BPRODUCTOS too, under its category and with
        // PRODUCTO false. P1 therefore has two entries, category 0 for the product itself and
        // category 1 for this row.
        add("CATRIAPROD", {{"CVE_CATEGORIA", 1}, {"CVE_PRODUCTO", "P1"}});
        add("CATRIAPROD", {{"CVE_CATEGORIA", 2}, {"CVE_PRODUCTO", "P2"}});
        // No key is given; the expected entry BSUBCATEGORIAS|1 relies on the first row of the
        // table getting key 1.
        add("SUBCATEGORIAS", {{"DESCRIPCION", "Ver también"}});
        add("TINFOPAGOS", {{"CVE_TPAGO", 2}});
        add("VISITANTES", {{"CVE_VISITANTE", "V1"}});
        add("ZONADEF", {{"CVE_DEF", "D1"}});
        add("ZONAS", {{"CVE_ZONA", "ZONAS"}});
        add("PAGOS", {{"CVE_PEDIDO", "000000001"}});  // a table that has no log of its own

        // Entries left from before, each meeting the rebuild differently. The deletions of
        // customer 20 and product P2 meet an existing row, so '-' followed by '+' becomes '*'.
        // Line L9 has no row in LINEAS, so nothing is merged into it and it stays '-'. The order's
        // '*' followed by '+' stays '*'.
        seed("BCLIENTES", {"   20"}, "-");
        seed("BPRODUCTOS", {"P2", 0}, "-", true);
        seed("BLINEAS", {"L9"}, "-");
        seed("BPEDIDOS", {"000000001"}, "*");
    }
    // The log of fillStore() after a rebuild. Product rows: key, category, movement,
    // PRECIO, PRODUCTO, IMAGEN; categories: key, movement, IMAGEN.
    Rows expectedLog() const {
        // Compared only after sorting both sides, so the order here is free. P2 shows the two
        // levels apart: its product row has IMAGEN F because the product omits its image, yet its
        // category 2 row has T, as that level does not take the product's flag.
        return withWholeTableRows({
            "BPRODUCTOS|P1|0|+|F|T|T",
            "BPRODUCTOS|P1|1|+|F|F|T",
            "BPRODUCTOS|P2|0|*|T|T|F",  // a pending deletion turns into a change
            "BPRODUCTOS|P2|2|+|F|F|T",
            "BCATEGORIAS|1|+|T",
            "BCATEGORIAS|2|+|F",
            "BMONEDAS|1|+",
            "BLINEAS|L1|+",
            "BLINEAS|L9|-",          // a deleted row stays deleted
            "BPEDIDOS|000000001|*",  // pending change
            "BCLIENTES|    1|+",
            "BCLIENTES|   20|*",  // a pending deletion turns into a change
            "BCCRUZADAS|P1|1|2|+",
            "BPCRUZADOS|P1|1|2|P2|+",
            "BSUBCATEGORIAS|1|+",
            "BCONCCXC|-1|+",
            "BCONCCXC|3|+",
            "BZONAS|ZONAS|+",
            "BENVIOS|ZN|TF1|+",
            "BTINFOPAGOS|2|+",
            "BZONADEF|D1|+",
            "BVISITANTES|V1|+",
        });
    }
};

// Sorts a copy, for comparisons where only the set of rows matters and not the order of the tables
// in the dump.
Rows sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Whatever rebuilds have left in their working folder under the temporary directory. The tests
// expect none after success and after failure alike. A base folder that does not exist also gives
// an empty list.
Rows privateFolders() {
    Rows names;
    QDir base(QDir::tempPath() + QStringLiteral("/StoreAdmin/ReconsBita"));
    for (const QString& name : base.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        names.push_back(name.toStdString());
    return names;
}

TEST_F(ChangeLogRebuildTest, EmptyStoreGetsOnlyTheWholeTableRows) {
    TdtmBitacora module;
    EXPECT_TRUE(rebuild(module)) << module.lastRebuildError().toStdString();
    EXPECT_EQ(dump(), kWholeTableRows);
    EXPECT_TRUE(module.lastRebuildError().isEmpty());
    // The module had no database before the call, so it must have none after it: the binding used
    // during the rebuild does not outlive it.
    EXPECT_FALSE(module.isBound());
    EXPECT_EQ(privateFolders(), Rows{});
}

TEST_F(ChangeLogRebuildTest, EveryRowIsLoggedAsAnAdditionThroughTheMerges) {
    fillStore();
    TdtmBitacora module;
    // Two rows a batch, so that even this small store needs many batches and entries that belong
    // together, such as P1's two, may fall into different ones.
    module.setRebuildBatches(
        RebuildBatches{std::chrono::milliseconds(100), 2, std::chrono::milliseconds(0)});
    ASSERT_TRUE(rebuild(module)) << module.lastRebuildError().toStdString();
    EXPECT_EQ(sorted(dump()), sorted(expectedLog()));
    EXPECT_EQ(privateFolders(), Rows{});
}

TEST_F(ChangeLogRebuildTest, TablesLongerThanAPageAreLoggedWholeAcrossBatches) {
    {
        // The rows have to be committed before the rebuild starts, because it reads the store
        // through a session of its own and would not see them otherwise. The single transaction
        // also spares a commit per row.
        Transaction transaction(*db);
        Table t(*db, QStringLiteral("CLIENTES"));
        t.open();
        for (int i = 0; i < 1234; ++i)
            addRow(t, {{"CVE_CLIENTE", QStringLiteral("%1").arg(i, 5)}});
        transaction.commit();
    }
    TdtmBitacora module;
    // 1234 rows in batches of 333 make three full batches and one of 235, so the last one is cut
    // short by the end of the table.
    module.setRebuildBatches(
        RebuildBatches{std::chrono::hours(1), 333, std::chrono::milliseconds(0)});
    ASSERT_TRUE(rebuild(module)) << module.lastRebuildError().toStdString();
    EXPECT_EQ(count("BCLIENTES"), 1234);
    // The first and last rows, both sides of the first batch boundary (332 and 333), and both
    // sides of 500 and 1000, where pages of 500 would meet. A row skipped or read twice at a seam
    // would show here or in the count.
    for (int i : {0, 332, 333, 499, 500, 999, 1000, 1233})
        EXPECT_EQ(entry("BCLIENTES", {QStringLiteral("%1").arg(i, 5)}),
                  (Entry{"+", false, false, false, true}))
            << i;
}

// The keys of a log in the order its entries were written.
Rows writtenOrder(Database& db, const char* log, const char* key) {
    // SQLite gives a new row the highest rowid plus one, so rowid order is insertion order as long
    // as the log started out empty. An entry a merge updates in place keeps its rowid. Table and
    // column names cannot be bound as parameters, hence the text substitution; callers pass
    // literals.
    Query q(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(QLatin1String(key), QLatin1String(log)));
    q.open();
    Rows keys;
    for (bool more = q.first(); more; more = q.next())
        keys.push_back(q.field(0).asString().toStdString());
    return keys;
}

// 0..n-1 in an order far from their own.
std::vector<int> scrambled(int n) {
    // Multiplying by the prime 7919 modulo n visits each index exactly once unless n is a multiple
    // of 7919. For n = 1234 the order starts 0, 515, 1030, 311. The product is widened to long
    // long so that a large i cannot overflow int.
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        order.push_back(static_cast<int>((static_cast<long long>(i) * 7919) % n));
    return order;
}

TEST_F(ChangeLogRebuildTest, RowsAreLoggedInKeyOrderWhateverOrderTheyWereStoredIn) {
    constexpr int kRows = 1234;
    {
        Transaction transaction(*db);
        Table t(*db, QStringLiteral("PRODUCTOS"));
        t.open();
        // Zero padding to five digits makes text order equal number order, so the expected list is
        // simply 0 to 1233 while the rows are stored scrambled. Every third product omits its
        // image, which lets the later checks tell that each entry got the flag of its own row.
        for (int i : scrambled(kRows))
            addRow(t, {{"CVE_PRODUCTO", QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'))},
                       {"OMITIR_IMAGEN", i % 3 == 0}});
        transaction.commit();
    }
    TdtmBitacora module;
    // 7 divides neither 500 nor 1234, so batches end in the middle of a page and the last one
    // holds only two rows (176 * 7 = 1232).
    module.setRebuildBatches(
        RebuildBatches{std::chrono::hours(1), 7, std::chrono::milliseconds(0)});
    ASSERT_TRUE(rebuild(module)) << module.lastRebuildError().toStdString();
    Rows expected;
    for (int i = 0; i < kRows; ++i)
        expected.push_back(QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')).toStdString());
    EXPECT_EQ(writtenOrder(*db, "BPRODUCTOS", "CVE_PRODUCTO"), expected);
    for (int i : {0, 1, 3, 499, 500, 501, 1000, 1233})
        EXPECT_EQ(entry("BPRODUCTOS", {QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')), 0}),
                  (Entry{"+", false, true, i % 3 != 0, true}))
            << i;
}

TEST_F(ChangeLogRebuildTest, CompositeKeysWithEmptyFieldsAreWalkedWholeAcrossPagesAndBatches) {
    // Products (one empty) x groups (one empty) x categories x cross-sold products
    // (one empty): more rows than a page, many sharing their leading key fields.
    const QStringList products = {QString(), QStringLiteral("P1"), QStringLiteral("P2")};
    // The empty group is logged as 0, so 0 must not be added as a group of its own: both would
    // share one log key and the expected list would hold a duplicate.
    const QVariantList groups = {QVariant(), 1, 2};
    const QList<int> categories = {1, 2};
    QStringList crossSold = {QString()};
    for (int i = 0; i < 40; ++i)
        crossSold << QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'));
    struct Row {
        QString product;
        QVariant group;
        int category;
        QString crossSold;
    };
    std::vector<Row> rows;
    Rows expected;
    for (const QString& product : products)
        for (const QVariant& group : groups)
            for (int category : categories)
                for (const QString& cross : crossSold) {
                    // 3 products * 3 groups * 2 categories * 41 cross-sold keys give 738 rows.
                    // Each combination of product, group and category is shared by 41 of them, so
                    // a walk resuming from a partial key would skip or repeat rows.
                    rows.push_back({product, group, category, cross});
                    // An empty group is logged as group 0.
                    expected.push_back(QStringLiteral("BPCRUZADOS|%1|%2|%3|%4|+")
                                           .arg(product)
                                           .arg(group.isNull() ? 0 : group.toInt())
                                           .arg(category)
                                           .arg(cross)
                                           .toStdString());
                }
    {
        Transaction transaction(*db);
        Table t(*db, QStringLiteral("PCRUZADOS"));
        t.open();
        for (int i : scrambled(static_cast<int>(rows.size()))) {
            const Row& row = rows[static_cast<std::size_t>(i)];
            addRow(t, {{"CVE_PRODUCTO", row.product},
                       {"CVE_SUBCATEGORIA", row.group},
                       {"CVE_PCATEGORIA", row.category},
                       {"CVE_PCRUZADO", row.crossSold}});
        }
        transaction.commit();
    }
    const int batchRows[] = {7, 500, 0};
    for (int batch : batchRows) {
        // Empties the log of the previous pass; otherwise a pass that logged nothing would still
        // find the earlier entries and succeed.
        Query(*db, QStringLiteral("DELETE FROM BPCRUZADOS")).exec();
        TdtmBitacora module;
        module.setRebuildBatches(
            RebuildBatches{std::chrono::hours(1), batch, std::chrono::milliseconds(0)});
        ASSERT_TRUE(rebuild(module)) << batch << ": " << module.lastRebuildError().toStdString();
        Rows logged = dump();
        // rfind with position 0 returns 0 when the row starts with the prefix and npos otherwise.
        // Used as a condition, 0 means keep and npos means erase, so only the BPCRUZADOS rows
        // remain.
        std::erase_if(logged, [](const std::string& row) { return row.rfind("BPCRUZADOS|", 0); });
        EXPECT_EQ(sorted(logged), sorted(expected)) << "batches of " << batch << " rows";
    }
}

// Checks that the walk takes its order from the table's primary index definition, direction and
// case rule included, and does not assume ascending binary order.
TEST_F(ChangeLogRebuildTest, APrimaryIndexOfItsOwnOrderIsFollowed) {
    // Customers keyed by a descending, case-insensitive primary index.
    TableDef def = db->tableDef(QStringLiteral("CLIENTES"));
    for (IndexDef& index : def.indexes)
        if (index.options.primary)
            index.options.descending = index.options.caseInsensitive = true;
    // Done while CLIENTES is still empty, so the rows added below are stored under the new index
    // from the start.
    db->restructureTable(def);
    Rows expected;
    for (int i = 299; i >= 0; --i)
        expected.push_back(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    // The mixed case is what makes the order telling. Ignoring case, descending puts B before a;
    // comparing bytes, descending would put a (0x61) before B (0x42). A walk that ignored the case
    // option would give the two halves the other way round.
    for (int i = 299; i >= 0; --i)
        expected.push_back(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    expected.push_back(std::string());  // an empty key comes last in a descending index
    {
        Transaction transaction(*db);
        Table t(*db, QStringLiteral("CLIENTES"));
        t.open();
        for (int i : scrambled(static_cast<int>(expected.size())))
            addRow(t, {{"CVE_CLIENTE",
                        QString::fromStdString(expected[static_cast<std::size_t>(i)])}});
        transaction.commit();
    }
    TdtmBitacora module;
    module.setRebuildBatches(
        RebuildBatches{std::chrono::hours(1), 7, std::chrono::milliseconds(0)});
    ASSERT_TRUE(rebuild(module)) << module.lastRebuildError().toStdString();
    EXPECT_EQ(writtenOrder(*db, "BCLIENTES", "CVE_CLIENTE"), expected);
}

// A merge of '+' into a pending '+' gives the entry a later time, as the merge tests show. Equal
// dumps with times therefore mean that the second rebuild does not rewrite keyed entries that
// already say what it would log.
TEST_F(ChangeLogRebuildTest, RunningTwiceAddsNothing) {
    fillStore();
    TdtmBitacora module;
    ASSERT_TRUE(rebuild(module)) << module.lastRebuildError().toStdString();
    Rows first = dump(true);
    ASSERT_TRUE(rebuild(module)) << module.lastRebuildError().toStdString();
    Rows second = dump(true);
    // Keyed entries are left exactly as they were, times included; only the
    // whole-table rows are marked again.
    auto keyedOnly = [](Rows rows) {
        // Matches on the table name with its bar, "BPAGOS|" for instance, so that the comparison
        // covers the whole name and the rest of the row, the time included, does not matter.
        std::erase_if(rows, [](const std::string& row) {
            for (const std::string& whole : kWholeTableRows)
                if (row.rfind(whole.substr(0, whole.find('|') + 1), 0) == 0)
                    return true;
            return false;
        });
        return rows;
    };
    EXPECT_EQ(keyedOnly(second), keyedOnly(first));
    EXPECT_EQ(sorted(dump()), sorted(expectedLog()));
}

// The rebuild runs on a module already in use. It has to work on the store through its own session
// and then put back the module's database and the open or closed state of its logs.
TEST_F(ChangeLogRebuildTest, CallersBindingAndOpenLogsAreLeftAsTheyWere) {
    // `log` is bound to the caller's database with its logs open.
    log->RegistraCliente(QStringLiteral("ANTES"), '+');
    ASSERT_TRUE(rebuild(*log)) << log->lastRebuildError().toStdString();
    EXPECT_TRUE(log->isBound());
    EXPECT_TRUE(log->tblCliente().isOpen());
    // The rebuild writes to BPARTIDAS itself, so a log table it forgot to restore would be found
    // open here.
    EXPECT_FALSE(log->tblPartidas().isOpen());
    // Compares addresses: the module must be back on the very same Database object, not on another
    // one opened on the same store.
    EXPECT_EQ(&log->tblCliente().database(), db.get());
    log->RegistraCliente(QStringLiteral("DESPUES"), '+');
    EXPECT_EQ(entry("BCLIENTES", {"DESPUES"}), (Entry{"+", false, false, false, true}));
    // CLIENTES has no rows, so the rebuild adds no customer and only ANTES and DESPUES are
    // counted.
    EXPECT_EQ(count("BCLIENTES"), 2);
}

// A store the stores registry keeps outside the program folder (DIR_LOCAL of its row,
// written as the Windows-era rows have it) is rebuilt in that folder; a registry that is
// there and cannot be read fails the rebuild and touches nothing.
TEST_F(ChangeLogRebuildTest, AStoreKeptElsewhereIsRebuiltInTheFolderTheRegistryNames) {
    fillStore();
    const std::filesystem::path registro = programFolder / "Tiendas";
    {
        // The block closes the registry's database before the rebuild opens it and before its file
        // is cut short further down.
        Session s(QStringLiteral("Registro"));
        Database r(s, qpath(registro), Database::Mode::OpenOrCreate);
        Query(r, QStringLiteral("CREATE TABLE TIENDAS (CVE_TIENDA INTEGER PRIMARY KEY, "
                                "DIR_LOCAL VARCHAR(255))"))
            .exec();
        Query alta(r, QStringLiteral("INSERT INTO TIENDAS VALUES (7, :d)"));
        // Stored with backslashes and a trailing one. CarpetaTienda is expected to return the same
        // folder with forward slashes and without the trailing separator.
        alta.bind(QStringLiteral("d"), qpath(folder).replace(u'/', u'\\') + u'\\');
        alta.exec();
    }
    // No Tiendas/Tienda7: the store's folder is the one its row names.
    TdtmBitacora module;
    ASSERT_TRUE(rebuild(module, QStringLiteral("7"))) << module.lastRebuildError().toStdString();
    EXPECT_EQ(sorted(dump()), sorted(expectedLog()));
    EXPECT_EQ(sa::changelog::CarpetaTienda(qpath(registro), QStringLiteral("7"), carpetaPrograma()),
              qpath(folder));

    // With the log emptied first, a single customer entry written by the failing rebuild would
    // make the count below differ from 0.
    Query(*db, QStringLiteral("DELETE FROM BCLIENTES")).exec();
    // 100 bytes is the length of the SQLite file header, so the file is still there but its schema
    // page is cut off. That is the case of a registry that exists and cannot be read, as opposed
    // to one that is absent.
    std::filesystem::resize_file(registro / "tablas.sqlite", 100);
    TdtmBitacora otro;
    EXPECT_FALSE(rebuild(otro, QStringLiteral("7")));
    EXPECT_FALSE(otro.lastRebuildError().isEmpty());
    EXPECT_EQ(count("BCLIENTES"), 0);
    EXPECT_EQ(privateFolders(), Rows{});
}

TEST_F(ChangeLogRebuildTest, MissingStoreFailsClearlyAndTouchesNothing) {
    TdtmBitacora module;
    EXPECT_FALSE(rebuild(module, QStringLiteral("9")));
    EXPECT_TRUE(module.lastRebuildError().contains(QStringLiteral("Tienda9")))
        << module.lastRebuildError().toStdString();
    EXPECT_TRUE(module.lastRebuildError().contains(QStringLiteral("does not exist")));
    EXPECT_EQ(privateFolders(), Rows{});
    // Not even the whole-table rows appear, so the failed call did not fall back on the fixture's
    // store.
    EXPECT_EQ(dump(), Rows{});
}

TEST_F(ChangeLogRebuildTest, StoreFolderWithoutDatabaseOrAStrangeNumberFails) {
    std::filesystem::create_directories(programFolder / "Tiendas" / "Tienda2");
    const std::pair<const char*, const char*> cases[] = {
        {"2", "tablas.sqlite"},           // a folder without the store database
        {"../Tienda1", "not a decimal"},  // a number that would lead elsewhere
        {"", "not a decimal"},
    };
    for (const auto& [number, said] : cases) {
        // A new module for each case, so the error text examined can only come from that case.
        TdtmBitacora module;
        EXPECT_FALSE(rebuild(module, QLatin1String(number))) << number;
        EXPECT_TRUE(module.lastRebuildError().contains(QLatin1String(said)))
            << number << ": " << module.lastRebuildError().toStdString();
    }
    EXPECT_EQ(privateFolders(), Rows{});
    EXPECT_EQ(dump(), Rows{});
}

TEST_F(ChangeLogRebuildTest, FailureMidWayReturnsFalseAndRestoresTheCaller) {
    fillStore();
    // fillStore has one zone, so the rebuild fails on that insert after other tables may already
    // have been logged. In SQLite, RAISE(ABORT) undoes only the statement and leaves the
    // transaction open; rolling back the batch is up to the rebuild. The trigger's text must reach
    // lastRebuildError.
    Query(*db, QStringLiteral("CREATE TRIGGER falla BEFORE INSERT ON BZONAS "
                              "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"))
        .exec();
    EXPECT_FALSE(rebuild(*log));
    EXPECT_TRUE(log->lastRebuildError().contains(QStringLiteral("disco lleno")))
        << log->lastRebuildError().toStdString();
    EXPECT_EQ(&log->tblCliente().database(), db.get());
    EXPECT_TRUE(log->tblCliente().isOpen());
    EXPECT_EQ(privateFolders(), Rows{});
    // Nothing of the failed batch is left; the caller's module still logs.
    EXPECT_FALSE(entry("BZONAS", {"ZONAS"}));
    // The trigger would refuse any insert into BZONAS, so it has to go before the module is shown
    // to log a zone again.
    Query(*db, QStringLiteral("DROP TRIGGER falla")).exec();
    log->RegistraZona(QStringLiteral("OTRA"), '+');
    EXPECT_TRUE(entry("BZONAS", {"OTRA"}));
}

}  // namespace
