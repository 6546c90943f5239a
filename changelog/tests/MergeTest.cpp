// Every (pending entry, new movement) pair of each merge, worked out by hand from the
// merge rules, run through the writers on a real store database. "fresh" tells an entry
// the merge wrote, or a pending entry it kept under a new time, from the seeded row
// left as it was (a movement the log does not know).
#include "ChangeLogFixture.h"

#include <functional>

using namespace changelog_test;
using sa::changelog::TdtmBitacora;

namespace {

std::optional<Entry> none() {
    return std::nullopt;
}
Entry keyed(const char* movimiento, bool fresh) {
    return Entry{movimiento, false, false, false, fresh};
}
Entry product(const char* movimiento, bool precio, bool producto, bool imagen, bool fresh) {
    return Entry{movimiento, precio, producto, imagen, fresh};
}

struct Case {
    const char* pending;  // nullptr: no entry pending
    char movement;
    std::optional<Entry> expected;
};

std::string describe(const Case& c) {
    return std::string("pending '") + (c.pending ? c.pending : "none") + "', new '" + c.movement +
           "'";
}

// Keyed logs: a deletion followed by an addition is a change.
const Case kKeyed[] = {
    {nullptr, '*', keyed("*", true)},
    {nullptr, '+', keyed("+", true)},
    {nullptr, '-', keyed("-", true)},
    {nullptr, '$', none()},
    {nullptr, 'x', none()},

    {"-", '*', keyed("-", true)},
    {"-", '+', keyed("*", true)},
    {"-", '-', keyed("-", true)},
    {"-", '$', keyed("-", false)},

    {"+", '*', keyed("+", true)},
    {"+", '+', keyed("+", true)},
    {"+", '-', none()},
    {"+", 'x', keyed("+", false)},

    {"*", '*', keyed("*", true)},
    {"*", '+', keyed("*", true)},
    {"*", '-', keyed("-", true)},
    {"*", 'F', keyed("*", false)},
};

TEST_F(ChangeLogTest, KeyedMergeFollowsItsTableForEveryPair) {
    int n = 0;
    for (const Case& c : kKeyed) {
        const QString key = QStringLiteral("C%1").arg(++n);
        if (c.pending)
            seed("BCLIENTES", {key}, c.pending);
        log->RegistraCliente(key, c.movement);
        EXPECT_EQ(entry("BCLIENTES", {key}), c.expected) << describe(c);
    }
    EXPECT_EQ(count("BCLIENTES"), 14);
}

// Shipment and cross-sell logs: a deletion followed by an addition is a change.
const Case kComposite[] = {
    {nullptr, '*', keyed("*", true)},
    {nullptr, '+', keyed("+", true)},
    {nullptr, '-', keyed("-", true)},
    {nullptr, '$', none()},

    {"-", '*', keyed("-", true)},
    {"-", '+', keyed("*", true)},
    {"-", '-', keyed("-", true)},
    {"-", 'x', keyed("-", false)},

    {"+", '*', keyed("+", true)},
    {"+", '+', keyed("+", true)},
    {"+", '-', none()},
    {"+", '$', keyed("+", false)},

    {"*", '*', keyed("*", true)},
    {"*", '+', keyed("*", true)},
    {"*", '-', keyed("-", true)},
    {"*", 'F', keyed("*", false)},
};

struct CompositeLog {
    const char* table;
    std::function<QVariantList(int)> key;  // primary index values of the n-th key
    std::function<void(TdtmBitacora&, int, char)> write;
};

TEST_F(ChangeLogTest, ShipmentAndCrossSellMergesFollowTheirTableForEveryPair) {
    const CompositeLog logs[] = {
        {"BENVIOS",
         [](int n) {
             return QVariantList{QStringLiteral("Z%1").arg(n), "TF"};
         },
         [](TdtmBitacora& b, int n, char m) {
             b.RegistraEnvio(QStringLiteral("Z%1").arg(n), QStringLiteral("TF"), m);
         }},
        {"BCCRUZADAS",
         [](int n) {
             return QVariantList{QStringLiteral("P%1").arg(n), 4, 9};
         },
         [](TdtmBitacora& b, int n, char m) {
             b.RegistraCCruzada(QStringLiteral("P%1").arg(n), 4, m, 9);
         }},
        // The index orders the cross-sold product's category before its key.
        {"BPCRUZADOS",
         [](int n) {
             return QVariantList{QStringLiteral("P%1").arg(n), -3, 7, "OTRO"};
         },
         [](TdtmBitacora& b, int n, char m) {
             b.RegistraPCruzado(QStringLiteral("P%1").arg(n), -3, m, QStringLiteral("OTRO"), 7);
         }},
    };
    for (const CompositeLog& l : logs) {
        int n = 0;
        for (const Case& c : kComposite) {
            ++n;
            if (c.pending)
                seed(l.table, l.key(n), c.pending);
            l.write(*log, n, c.movement);
            EXPECT_EQ(entry(l.table, l.key(n)), c.expected) << l.table << ": " << describe(c);
        }
        EXPECT_EQ(count(l.table), 14) << l.table;
    }
}

// The product log. Seeded rows carry IMAGEN false and the PRECIO a writer would have
// given them ('*' and '$' true); the writers are called with the image flag true, so
// IMAGEN tells whether a rewritten row kept the pending row's flag. A deletion followed
// by an addition is a change (with PRECIO, as a change is written), as in the keyed logs.
struct ProductCase {
    int category;         // 0: the product itself (RegistraProducto)
    const char* pending;  // nullptr: none
    bool pendingProduct;  // the pending row's PRODUCTO
    char movement;
    std::optional<Entry> expected;
};

const ProductCase kProduct[] = {
    // Product-level rows (category 0).
    {0, nullptr, true, '$', product("$", true, true, true, true)},
    {0, "-", true, '$', product("-", true, true, false, true)},
    {0, "+", true, '$', product("+", true, true, false, true)},
    {0, "*", true, '$', product("*", true, true, false, true)},
    {0, "$", true, '$', product("$", true, true, false, true)},

    {0, nullptr, true, '*', product("*", true, true, true, true)},
    {0, "-", true, '*', product("-", false, true, false, true)},
    {0, "+", true, '*', product("+", false, true, false, true)},
    {0, "*", true, '*', product("*", true, true, false, true)},
    {0, "$", true, '*', product("*", true, true, false, true)},

    {0, nullptr, true, '+', product("+", false, true, true, true)},
    {0, "-", true, '+', product("*", true, true, true, true)},
    {0, "+", true, '+', product("+", false, true, false, true)},
    {0, "*", true, '+', product("*", true, true, false, true)},
    {0, "$", true, '+', product("$", true, true, false, true)},

    {0, nullptr, true, '-', product("-", false, true, true, true)},
    {0, "-", true, '-', product("-", false, true, true, true)},
    {0, "+", true, '-', none()},
    {0, "*", true, '-', product("-", false, true, true, true)},
    {0, "$", true, '-', product("-", false, true, true, true)},

    {0, nullptr, true, 'F', product("+", false, true, true, true)},
    {0, nullptr, true, 'x', none()},
    {0, "*", true, 'x', product("*", true, true, false, false)},

    // Category-level rows (RegistraProductoCategoria, category 5).
    {5, nullptr, false, '$', product("$", true, false, true, true)},
    {5, "-", false, '$', product("-", true, false, false, true)},
    {5, "+", false, '$', product("+", true, false, false, true)},
    {5, "*", false, '$', product("*", true, false, false, true)},
    {5, "$", false, '$', product("$", true, false, false, true)},

    {5, nullptr, false, '*', product("*", true, false, true, true)},
    {5, "-", false, '*', product("-", false, false, false, true)},
    {5, "+", false, '*', product("*", true, false, false, true)},
    {5, "*", false, '*', product("*", true, false, false, true)},
    {5, "$", false, '*', product("*", true, false, false, true)},

    {5, nullptr, false, '+', product("+", false, false, true, true)},
    {5, "-", false, '+', product("*", true, false, true, true)},
    {5, "+", false, '+', product("+", false, false, false, true)},
    {5, "*", false, '+', product("*", true, false, false, true)},
    {5, "$", false, '+', product("$", true, false, false, true)},

    {5, nullptr, false, '-', product("-", false, false, true, true)},
    {5, "-", false, '-', product("-", false, false, false, true)},
    {5, "+", false, '-', none()},
    {5, "*", false, '-', product("-", false, false, false, true)},
    {5, "$", false, '-', product("-", false, false, false, true)},

    // 'F' and 'f': an addition at the level of the whole product.
    {5, nullptr, false, 'F', product("+", false, true, true, true)},
    {5, nullptr, false, 'f', product("+", false, true, true, true)},
    {5, "-", false, 'F', product("*", true, true, true, true)},
    {5, "*", false, 'f', product("*", true, false, false, true)},

    // Category-level keys whose pending row is product-level (written with 'F').
    {5, "+", true, '*', product("+", false, true, false, true)},
    {5, "*", true, '*', product("*", true, true, false, true)},
    {5, "$", true, '*', product("*", true, true, false, true)},
    {5, "+", true, '-', none()},
    {5, "*", true, '-', product("-", false, false, false, true)},

    {5, nullptr, false, 'x', none()},
    {5, "+", false, '#', product("+", false, false, false, false)},
};

TEST_F(ChangeLogTest, ProductMergeFollowsItsTableForEveryPairAtBothLevels) {
    int n = 0;
    for (const ProductCase& c : kProduct) {
        const QString key = QStringLiteral("PROD%1").arg(++n);
        if (c.pending) {
            const bool precio = QLatin1String(c.pending) == QLatin1String("*") ||
                                QLatin1String(c.pending) == QLatin1String("$");
            seed("BPRODUCTOS", {key, c.category}, c.pending, c.pendingProduct, precio, false);
        }
        if (c.category == 0)
            log->RegistraProducto(key, c.movement, true);
        else
            log->RegistraProductoCategoria(c.category, key, c.movement);
        EXPECT_EQ(entry("BPRODUCTOS", {key, c.category}), c.expected)
            << "category " << c.category << ", pending '" << (c.pending ? c.pending : "none")
            << "' (product " << c.pendingProduct << "), new '" << c.movement << "'";
    }
}

TEST_F(ChangeLogTest, ProductMergeLeavesTheOtherLevelsOfTheProductAlone) {
    seed("BPRODUCTOS", {"K", 0}, "+", true);
    seed("BPRODUCTOS", {"K", 3}, "+", false);
    log->RegistraProductoCategoria(7, QStringLiteral("K"), '-');
    log->RegistraProducto(QStringLiteral("K"), '$', false);
    EXPECT_EQ(entry("BPRODUCTOS", {"K", 0}), product("+", true, true, false, true));
    EXPECT_EQ(entry("BPRODUCTOS", {"K", 3}), product("+", false, false, false, false));
    EXPECT_EQ(entry("BPRODUCTOS", {"K", 7}), product("-", false, false, true, true));
}

// The transmission clears a sent entry only while it holds the time packaged: every
// merge that finds an entry pending leaves one with a later time, also within the
// millisecond of the pending one and when the pending time lies ahead of the clock.
TEST_F(ChangeLogTest, AMergeOnAPendingEntryAlwaysLeavesALaterTimeThanItsOwn) {
    // Ahead of the clock: a merge at "now" would write an earlier time.
    const QDateTime pendiente = QDateTime::currentDateTime().addDays(1);
    struct Caso {
        const char* table;
        QVariantList key;
        const char* pending;
        bool product;
        std::function<void(TdtmBitacora&)> write;
        const char* left;  // the movement left for the key
    };
    const Caso casos[] = {
        {"BPEDIDOS", {"10"}, "*", false, [](TdtmBitacora& b) { b.RegistraPedido("10", '*'); }, "*"},
        {"BPEDIDOS", {"11"}, "+", false, [](TdtmBitacora& b) { b.RegistraPedido("11", '*'); }, "+"},
        {"BPEDIDOS", {"12"}, "-", false, [](TdtmBitacora& b) { b.RegistraPedido("12", '+'); }, "*"},
        {"BPEDIDOS", {"13"}, "*", false, [](TdtmBitacora& b) { b.RegistraPedido("13", '-'); }, "-"},
        {"BPRODUCTOS",
         {"P1", 0},
         "*",
         true,
         [](TdtmBitacora& b) { b.RegistraProducto("P1", '$', false); },
         "*"},
        {"BPRODUCTOS",
         {"P2", 0},
         "$",
         true,
         [](TdtmBitacora& b) { b.RegistraProducto("P2", '*', false); },
         "*"},
        {"BPRODUCTOS",
         {"P3", 0},
         "+",
         true,
         [](TdtmBitacora& b) { b.RegistraProducto("P3", '+', false); },
         "+"},
        {"BPRODUCTOS",
         {"P4", 5},
         "+",
         false,
         [](TdtmBitacora& b) { b.RegistraProductoCategoria(5, "P4", '*'); },
         "*"},
        {"BENVIOS",
         {"Z1", "TF"},
         "*",
         false,
         [](TdtmBitacora& b) { b.RegistraEnvio("Z1", "TF", '*'); },
         "*"},
        {"BENVIOS",
         {"Z2", "TF"},
         "*",
         false,
         [](TdtmBitacora& b) { b.RegistraEnvio("Z2", "TF", '-'); },
         "-"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.table) + " " + c.key.front().toString().toStdString());
        seed(c.table, c.key, c.pending, c.product);
        sa::tabledb::Table t(*db, QLatin1String(c.table));
        t.open();
        ASSERT_TRUE(t.findKey(c.key));
        t.edit();
        t.field(QStringLiteral("ULTIMAACT")).setDateTime(pendiente);
        t.post();
        c.write(*log);
        t.refresh();
        ASSERT_TRUE(t.findKey(c.key));
        EXPECT_EQ(t.field(QStringLiteral("MOVIMIENTO")).asString(), QLatin1String(c.left));
        EXPECT_EQ(t.field(QStringLiteral("ULTIMAACT")).asDateTime(), pendiente.addMSecs(1));
    }
    // The single row of a whole-table log.
    log->RegistraPoliticas();
    sa::tabledb::Table politicas(*db, QStringLiteral("BPOLITICAS"));
    politicas.open();
    ASSERT_TRUE(politicas.first());
    politicas.edit();
    politicas.field(QStringLiteral("ULTIMAACT")).setDateTime(pendiente);
    politicas.post();
    log->RegistraPoliticas();
    politicas.refresh();
    ASSERT_TRUE(politicas.first());
    EXPECT_EQ(politicas.field(QStringLiteral("ULTIMAACT")).asDateTime(), pendiente.addMSecs(1));
}

}  // namespace
