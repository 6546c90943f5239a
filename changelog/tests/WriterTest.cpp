// The writers: where each one logs, the whole-table logs, the category image flag,
// failures that roll back the change they record, and cached updates.
#include "ChangeLogFixture.h"

#include <functional>

using namespace changelog_test;
using namespace sa::tabledb;
using sa::changelog::BitacoraError;
using sa::changelog::TdtmBitacora;

namespace {

// An expected entry whose three middle flags are false. Pass fresh as true for an entry the log
// has just written and false for one still as it was seeded.
Entry keyedEntry(const char* movimiento, bool fresh) {
    return Entry{movimiento, false, false, false, fresh};
}

// One case of the loop below. The callable hides the writers' differing signatures, while table
// and storedKey tell where the entry must turn up, which is not always under the key exactly as
// passed.
struct KeyedWriter {
    const char* table;
    QString storedKey;
    std::function<void(TdtmBitacora&, char)> write;
};

// Integer keys must be found as text, 12 as "12" and -8 as "-8". Trailing blanks go, so "W7   " is
// looked up as "W7", but the leading blanks of "   17" are part of the stored key.
TEST_F(ChangeLogTest, EachKeyedWriterLogsItsKeyAsTextInItsOwnLog) {
    const KeyedWriter writers[] = {
        {"BCATEGORIAS", "12", [](TdtmBitacora& b, char m) { b.RegistraCategoria(12, m, false); }},
        {"BPEDIDOS", "000000042",
         [](TdtmBitacora& b, char m) { b.RegistraPedido("000000042", m); }},
        {"BCLIENTES", "   17", [](TdtmBitacora& b, char m) { b.RegistraCliente("   17", m); }},
        {"BVISITANTES", "W7", [](TdtmBitacora& b, char m) { b.RegistraVisitante("W7   ", m); }},
        {"BMONEDAS", "2", [](TdtmBitacora& b, char m) { b.RegistraMoneda("2", m); }},
        {"BLINEAS", "LIN01", [](TdtmBitacora& b, char m) { b.RegistraLinea("LIN01", m); }},
        {"BSUBCATEGORIAS", "-8", [](TdtmBitacora& b, char m) { b.RegistraSubcategoria(-8, m); }},
        {"BCONCCXC", "-1", [](TdtmBitacora& b, char m) { b.RegistraConcCxc(-1, m); }},
        {"BZONAS", "ZONAS", [](TdtmBitacora& b, char m) { b.RegistraZona("ZONAS", m); }},
        {"BZONADEF", "D1", [](TdtmBitacora& b, char m) { b.RegistraZonaDef("D1", m); }},
        {"BTINFOPAGOS", "6", [](TdtmBitacora& b, char m) { b.RegistraInfoPago("6", m); }},
    };
    for (const KeyedWriter& w : writers) {
        // "-" then "+" is a change in every keyed log.
        w.write(*log, '-');
        // The second write has to merge with the first: two separate entries would fail the count,
        // and an entry merely overwritten would read "+" instead of "*".
        w.write(*log, '+');
        EXPECT_EQ(count(w.table), 1) << w.table;
        auto e = entry(w.table, {w.storedKey});
        ASSERT_TRUE(e) << w.table;
        EXPECT_EQ(e->movimiento, "*") << w.table;
        EXPECT_TRUE(e->fresh) << w.table;
    }
}

// The order of the writes matters: key 3 is logged right after a call that passed true, so a flag
// that outlived its call would show up in row 3.
TEST_F(ChangeLogTest, CategoryImageFlagHoldsOnlyForItsOwnCall) {
    log->RegistraCategoria(1, '+', false);
    log->RegistraCategoria(2, '+', true);
    // A category row written without a flag after them gets false.
    log->GrabaMovimiento(log->tblCategoria(), QStringLiteral("3"), '+');
    EXPECT_FALSE(entry("BCATEGORIAS", {"1"})->imagen);
    EXPECT_TRUE(entry("BCATEGORIAS", {"2"})->imagen);
    EXPECT_FALSE(entry("BCATEGORIAS", {"3"})->imagen);
}

TEST_F(ChangeLogTest, WholeTableLogsKeepOneMarkedRow) {
    log->tblPartidas().open();  // the rebuild's log, which AbreBitacoras leaves closed
    const std::pair<const char*, void (TdtmBitacora::*)()> logs[] = {
        {"BPOLITICAS", &TdtmBitacora::RegistraPoliticas},
        {"BPAGOS", &TdtmBitacora::RegistraPagos},
        {"BVENDEDORES", &TdtmBitacora::RegistraVendedores},
        {"BESQIMPUESTOS", &TdtmBitacora::RegistraEsqImpuestos},
        {"BPARTIDAS", &TdtmBitacora::RegistraPartidas},
    };
    // Each writer runs twice, first on an empty log and then on a log that already holds its row,
    // so both the append and the re-marking are checked.
    for (const auto& [table, write] : logs) {
        ((*log).*write)();
        EXPECT_EQ(count(table), 1) << table;
        // A row sent already (MOVIMIENTO false, an old time) is marked again.
        Table t(*db, QLatin1String(table));
        t.open();
        t.first();
        t.edit();
        t.field(QStringLiteral("MOVIMIENTO")).setBoolean(false);
        // Without this old time the last check could pass on the time left by the first write.
        t.field(QStringLiteral("ULTIMAACT")).setDateTime(seededTime());
        t.post();
        ((*log).*write)();
        EXPECT_EQ(count(table), 1) << table;
        // The empty key is enough to find the entry, since the log holds one row. MOVIMIENTO is a
        // boolean in these logs, hence "true" in place of a movement sign.
        EXPECT_EQ(entry(table, {}), (Entry{"true", false, false, false, true})) << table;
    }
}

// The pending entry has the two-part key K and 0, while the index selected by the caller covers
// CVE_PRODUCTO alone. A '-' cancels a pending '+', so 0 rows remain; a lookup that missed the
// entry would leave at least one.
TEST_F(ChangeLogTest, MergeLooksUpThePrimaryIndexWhateverTheCallerSelected) {
    seed("BPRODUCTOS", {"K", 0}, "+", true);
    log->tblProducto().setIndexFieldNames(QStringLiteral("CVE_PRODUCTO"));
    log->RegistraProducto(QStringLiteral("K"), '-', false);
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

TEST(ChangeLogBinding, AnUnboundLogRefusesToWrite) {
    TdtmBitacora log;
    EXPECT_FALSE(log.isBound());
    EXPECT_THROW(log.RegistraCliente(QStringLiteral("1"), '+'), BitacoraError);
    // Closing must stay harmless without a database, as no binding ever took place here.
    EXPECT_NO_THROW(log.CierraBitacoras());
}

// --- failures --------------------------------------------------------------------------

struct ChangeLogFailureTest : ChangeLogTest {
    void addCustomer(const QString& key, const QString& name) {
        Table t(*db, QStringLiteral("CLIENTES"));
        t.open();
        addRow(t, {{"CVE_CLIENTE", key}, {"NOMBRE", name}});
    }
    // Opens a table of its own at each call, so it shows what the database holds now, not what an
    // earlier cursor had read. An unknown key gives an empty string.
    QString customerName(const QString& key) {
        Table t(*db, QStringLiteral("CLIENTES"));
        t.open();
        return t.findKey({key}) ? t.field(QStringLiteral("NOMBRE")).asString() : QString();
    }
    // The change a caller records, and its log entry, in one transaction.
    void renameAndLog(const QString& key, const QString& name, char movimiento) {
        // Only the commit at the end keeps the change. An exception from the log call leaves the
        // function before it, and the transaction's destructor then rolls the rename back. A
        // failed ASSERT_TRUE also returns without committing, but it ends only this helper, not
        // the calling test.
        Transaction transaction(*db);
        Table t(*db, QStringLiteral("CLIENTES"));
        t.open();
        ASSERT_TRUE(t.findKey({key}));
        t.edit();
        t.field(QStringLiteral("NOMBRE")).setString(name);
        t.post();
        log->RegistraCliente(key, movimiento);
        transaction.commit();
    }
    // Every append to `table` fails from now on, as on a full disk.
    void failAppendsTo(const char* table) {
        // The trigger stops inserts only, so a merge can still delete the old entry before its
        // append fails. RAISE(ABORT) undoes just the failing statement and leaves the transaction
        // open, so undoing the earlier steps is up to the code under test. For BCLIENTES the
        // trigger is named falla_BCLIENTES.
        Query(*db, QStringLiteral("CREATE TRIGGER falla_%1 BEFORE INSERT ON %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END")
                       .arg(QLatin1String(table)))
            .exec();
    }
};

TEST_F(ChangeLogFailureTest, LockedLogEntryRollsBackTheChangeItRecords) {
    // A minimal retry setting without a pause makes the locked write fail at once instead of
    // holding up the test.
    session->setLockRetries(LockRetries{1, std::chrono::milliseconds(0)});
    addCustomer(QStringLiteral("C1"), QStringLiteral("Antes"));
    seed("BCLIENTES", {"C1"}, "*");
    {
        // Another station holds the pending entry in edit.
        Session other(QStringLiteral("Otra"));
        // A second session on the same folder plays the other station; its edit below is what
        // locks the entry.
        Database otherDb(other, qpath(folder));
        Table held(otherDb, QStringLiteral("BCLIENTES"));
        held.open();
        ASSERT_TRUE(held.findKey({"C1"}));
        held.edit();
        EXPECT_THROW(renameAndLog(QStringLiteral("C1"), QStringLiteral("Después"), '-'),
                     RecordLockedError);
        // Both halves are checked: the customer keeps the old name, and the entry is still the
        // seeded '*' with its old time.
        EXPECT_EQ(customerName(QStringLiteral("C1")), QStringLiteral("Antes"));
        EXPECT_EQ(entry("BCLIENTES", {"C1"}), keyedEntry("*", false));
    }
    // The other station's objects were destroyed with the block above, which released the entry.
    // The same call now succeeds, and '-' replaces the pending '*'.
    renameAndLog(QStringLiteral("C1"), QStringLiteral("Después"), '-');
    EXPECT_EQ(customerName(QStringLiteral("C1")), QStringLiteral("Después"));
    EXPECT_EQ(entry("BCLIENTES", {"C1"}), keyedEntry("-", true));
}

// Merging '-' into a pending '*' deletes the old entry and appends a new one. The trigger breaks
// the second step, so the test shows that the delete and the rename are both taken back.
TEST_F(ChangeLogFailureTest, FailedAppendUndoesTheDeleteAndTheRecordedChange) {
    addCustomer(QStringLiteral("C1"), QStringLiteral("Antes"));
    seed("BCLIENTES", {"C1"}, "*");
    failAppendsTo("BCLIENTES");
    try {
        renameAndLog(QStringLiteral("C1"), QStringLiteral("Después"), '-');
        FAIL() << "the merge did not fail";
    } catch (const BitacoraError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Ocurrio un error al grabar el movimiento en la bitacora."));
        // The message is the general one for the user; the engine's own text must survive in the
        // detail.
        EXPECT_NE(e.detail().find("disco lleno"), std::string::npos) << e.detail();
    }
    EXPECT_EQ(customerName(QStringLiteral("C1")), QStringLiteral("Antes"));
    EXPECT_EQ(entry("BCLIENTES", {"C1"}), keyedEntry("*", false));
    // Without a transaction of the caller's, the merge is one of its own.
    EXPECT_THROW(log->RegistraCliente(QStringLiteral("C1"), '-'), BitacoraError);
    EXPECT_EQ(entry("BCLIENTES", {"C1"}), keyedEntry("*", false));
}

// Nothing is pending for C2, so the merge goes straight to an append, with no delete before it.
// The failure must still reach the caller and undo the rename.
TEST_F(ChangeLogFailureTest, FailedChangeEntryIsReportedNotSwallowed) {
    addCustomer(QStringLiteral("C2"), QStringLiteral("Antes"));
    failAppendsTo("BCLIENTES");
    EXPECT_THROW(renameAndLog(QStringLiteral("C2"), QStringLiteral("Después"), '*'), BitacoraError);
    EXPECT_EQ(customerName(QStringLiteral("C2")), QStringLiteral("Antes"));
    EXPECT_EQ(count("BCLIENTES"), 0);
}

TEST_F(ChangeLogFailureTest, FailedProductEntryNamesTheProductAndCategory) {
    failAppendsTo("BPRODUCTOS");
    try {
        log->RegistraProductoCategoria(5, QStringLiteral("TORNILLO"), '+');
        FAIL() << "the merge did not fail";
    } catch (const BitacoraError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error en el producto TORNILLO de la categoría 5"));
    }
    // The log is usable afterwards: the failed row was given up.
    EXPECT_EQ(log->tblProducto().state(), TableState::Browse);
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

// --- cached updates ----------------------------------------------------------------------

TEST_F(ChangeLogTest, CachedLogIsAppliedOrCancelledWithTheRowItRecords) {
    Table productos(*db, QStringLiteral("PRODUCTOS"));
    productos.open();
    // The cancelled pass comes first: if it left the product or its entry behind, its own checks
    // would fail, and the accepted pass, which adds the same key, would not start from nothing.
    for (bool accept : {false, true}) {
        productos.beginCachedUpdates();
        log->tblProducto().beginCachedUpdates();
        addRow(productos, {{"CVE_PRODUCTO", "NUEVO"}, {"DESCRIP_CORT", "Nuevo"}});
        log->RegistraProducto(QStringLiteral("NUEVO"), '+', true);
        if (accept) {
            // Both tables go into one call, so the product and its log entry are applied together.
            db->applyUpdates({&productos, &log->tblProducto()});
        } else {
            productos.cancelUpdates();
            log->tblProducto().cancelUpdates();
        }
        EXPECT_EQ(count("PRODUCTOS"), accept ? 1 : 0);
        // The entry must exist exactly when the product does: absent after the cancel, present
        // after the apply.
        EXPECT_EQ(entry("BPRODUCTOS", {"NUEVO", 0}).has_value(), accept);
    }
    EXPECT_EQ(entry("BPRODUCTOS", {"NUEVO", 0}), (Entry{"+", false, true, true, true}));
}

}  // namespace
