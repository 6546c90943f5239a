// Inventory costing (operation 14 and CosteoOnLine) on a fixture company: the unit
// costs, averages, stocks and layers it leaves, worked out by hand from the costing
// rules, and the failures that change nothing.
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErpLinkTesting.h"
#include "ErpRecords.h"
#include "erpbase/Base.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubIdx.h"
#include "erplibshared/LstZubFil.h"
#include "erplink/CosteoBatch.h"
#include "erplink/CosteoOnLine.h"
#include "testsupport/ChildProcess.h"

namespace erplinktest {
namespace {

constexpr unsigned kA001 = 1;  // the fixture's first product
constexpr std::size_t kMovimiento = 121, kProducto = 361;

struct Movement {
    char kind;  // below '3' an entry
    double quantity;
    double cost;
    int day;
};

std::string movement(const std::string& product, char warehouse, const Movement& m) {
    std::string r(kMovimiento, '\0');
    text(r, 0, 16, product);
    r[16] = m.kind;
    text(r, 17, 10, "COSTEO");
    text(r, 27, 5, "");
    r.replace(32, 3, date(m.day, 4, 2024));
    put(r, 39, m.quantity);
    put(r, 55, m.cost);
    put(r, 63, m.cost);
    r[71] = warehouse;
    text(r, 81, 2, "PZ");
    return r;
}

class ErpCosting : public FixtureErp {
protected:
    // A company that does not open ends the test (nothing after it would have files).
    void connect() {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error(std::string("the company does not open: ") +
                                     (record.message ? record.message : ""));
    }
    fs::path file(const char* name) const { return m_data / name; }
    static ZubFil* open(short n) {
        ZubFil* f = Base::LstArchs != nullptr
                        ? Base::LstArchs->SacaLst(static_cast<unsigned short>(n))
                        : nullptr;
        if (f == nullptr)
            throw std::runtime_error("file " + std::to_string(n) + " is not open");
        return f;
    }

    // Sets product n's costing method, stock and average cost.
    static void setProduct(unsigned n, char method, double stock, double average) {
        std::string r(kProducto, '\0');
        ASSERT_EQ(open(27)->Lee(n, r.data(), 1, 0), 0);
        r[115] = method;
        put(r, 179, stock);
        put(r, 187, average);
        ASSERT_EQ(open(27)->Esc(n, r.data(), 1, 0), 0);
    }
    std::string productRecord(unsigned n) const { return recordOf(file("INVE.D01"), 361, n); }
    std::string movementRecord(unsigned n) const { return recordOf(file("MINV.D01"), 121, n); }
    std::int32_t movements() const { return at<std::int32_t>(movementRecord(0), 0); }

    // Costs a movement through operation 14: its result, the error number out.
    std::int32_t cost(std::string& record, std::int32_t& error) {
        double out = 0;
        std::memset(&out, 0xEE, sizeof out);
        const std::int32_t result = query(ERPLINK_OP_COST_MOVEMENT, record.data(), &out);
        std::memcpy(&error, &out, sizeof error);
        return result;
    }
    std::int32_t cost(std::string& record) {
        std::int32_t error = 0;
        return cost(record, error);
    }

    // A stock record of the product in the warehouse (several warehouses).
    static unsigned addStock(const std::string& product, char warehouse, double stock) {
        std::string r(149, ' ');
        text(r, 0, 16, product);
        r[16] = warehouse;
        put(r, 28, stock);
        std::string key = r.substr(0, 17);
        key.resize(100, '\0');
        return ZubActualiza(dynamic_cast<ZubDat*>(open(31)), dynamic_cast<ZubIdx*>(open(9)), 0,
                            r.data(), key.data(), 17, ZUB_ACT_ALTA, 0, nullptr)
            .registro;
    }
};

// The costing examples, each on its own warehouse character (so its own layers) of the
// first product, set up with a method, a stock and an average before its movements.
TEST_F(ErpCosting, CostsExitsAndEntriesByTheirProductsMethodToTheCent) {
    connect();
    struct Case {
        const char* what;
        char method;
        double stock;
        double average;
        std::vector<Movement> before;  // costed first
        Movement movement;
        double unitCost;              // the movement's
        double newAverage;            // the product's after it
        double newStock;              // the product's after it
        std::vector<double> pending;  // of the entries of `before`, after it
    };
    const std::vector<Case> cases = {
        // The entries leave the average (4 x 2 + 8 x 3) / 12 = 2.66667; an exit at
        // another cost moves it: (-10 x 2.6 + 12 x 2.66667) / 2 = 3.00002.
        {"first in consumes the oldest layers",
         'E',
         0,
         0,
         {{'1', 4, 2.0, 1}, {'1', 8, 3.0, 2}},
         {'5', 10, 0, 3},
         2.6,
         3.00002,
         2,
         {0, 2}},
        {"last in consumes the newest layers",
         'U',
         0,
         0,
         {{'1', 4, 2.0, 1}, {'1', 8, 3.0, 2}},
         {'5', 10, 0, 3},
         2.8,
         2.00002,
         2,
         {2, 0}},
        // Average after the entries: (4 x 2 + 5 x 1) / 9 = 1.44444, then
        // (8 x 3 + 9 x 1.44444) / 17 = 2.17647; the exit takes 4 x 2 + 8 x 3 from the
        // layers and 1 x 2.17647 at the average: 34.17647 / 13 = 2.62896; the average
        // becomes (-34.17647 + 17 x 2.17647) / 4 = 0.70588.
        {"what the layers do not cover goes at the average",
         'E',
         5,
         1.0,
         {{'1', 4, 2.0, 1}, {'1', 8, 3.0, 2}},
         {'5', 13, 0, 3},
         2.62896,
         0.70588,
         4,
         {0, 0}},
        {"an entry onto an average", 'P', 10, 3.0, {}, {'1', 10, 5.0, 1}, 5.0, 4.0, 20, {}},
        {"an exit at the average", 'P', 10, 3.0, {}, {'5', 4, 0, 1}, 3.0, 3.0, 6, {}},
        {"a standard entry takes the standard cost",
         'S',
         10,
         7.5,
         {},
         {'1', 10, 5.0, 1},
         7.5,
         7.5,
         20,
         {}},
        {"a standard exit takes the standard cost",
         'S',
         10,
         7.5,
         {},
         {'5', 2, 0, 1},
         7.5,
         7.5,
         8,
         {}},
        // (10 x 5 - 15 x 3) / -5 would make the average -1: a stock still below zero
        // after the entry keeps the average it had.
        {"an entry onto a stock that stays below zero keeps the average",
         'P',
         -15,
         3.0,
         {},
         {'1', 10, 5.0, 1},
         5.0,
         3.0,
         -5,
         {}},
    };
    char warehouse = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++warehouse;
        setProduct(kA001, c.method, c.stock, c.average);
        std::vector<unsigned> entries;
        for (const Movement& m : c.before) {
            std::string r = movement("A001", warehouse, m);
            ASSERT_EQ(cost(r), 1);
            entries.push_back(static_cast<unsigned>(movements()));
        }
        std::string r = movement("A001", warehouse, c.movement);
        std::int32_t error = -1;
        ASSERT_EQ(cost(r, error), 1);
        EXPECT_NEAR(at<double>(r, 63), c.unitCost, 1e-9);
        const std::string written = movementRecord(static_cast<unsigned>(movements()));
        EXPECT_EQ(written, r) << "the movement as costed";
        const std::string p = productRecord(kA001);
        EXPECT_NEAR(at<double>(p, 187), c.newAverage, 1e-9);
        EXPECT_NEAR(at<double>(p, 179), c.newStock, 1e-9);
        EXPECT_NEAR(at<double>(r, 87), c.newStock, 1e-9) << "the stock after it";
        for (std::size_t i = 0; i < c.pending.size(); ++i)
            EXPECT_NEAR(at<double>(movementRecord(entries[i]), 47), c.pending[i], 1e-9) << i;
        for (double value : {at<double>(r, 63), at<double>(p, 187)})
            EXPECT_TRUE(std::isfinite(value));
    }
}

TEST_F(ErpCosting, AnEntryGivesItsUnitCostAsTheLastCostAndItsQuantityAsALayer) {
    connect();
    setProduct(kA001, 'E', 0, 0);
    std::string r = movement("A001", '1', {'1', 6, 2.345678, 1});
    ASSERT_EQ(cost(r), 1);
    const unsigned n = static_cast<unsigned>(movements());
    EXPECT_EQ(at<double>(movementRecord(n), 47), 6.0) << "pending: the whole entry";
    EXPECT_NEAR(at<double>(productRecord(kA001), 195), 2.34568, 1e-9);
    // Product, warehouse, date (year, month, day), record (most significant first), kind.
    std::string key = std::string("A001") + std::string(12, ' ') + "1" + "\x7C\x04\x01";
    key += std::string{0, 0, 0, static_cast<char>(n)} + "1";
    EXPECT_EQ(findKey(file("MINV1.X01"), 25, key), n);
}

TEST_F(ErpCosting, RefusesWhatCannotBeCostedAndChangesNothing) {
    connect();
    setProduct(kA001, 'P', 3, 2.0);
    struct Case {
        const char* what;
        std::string record;
        std::int32_t error;
    };
    const std::vector<Case> cases = {
        {"an exit beyond the stock", movement("A001", '1', {'5', 5, 0, 1}), 5},
        {"no quantity", movement("A001", '1', {'1', 0, 4.0, 1}), 1},
        {"a product the company does not have", movement("Z999", '1', {'1', 1, 4.0, 1}), 120},
    };
    const std::string product = productRecord(kA001);
    const std::int32_t before = movements();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string r = c.record;
        put(r, 63, 9.0);
        std::int32_t error = -1;
        EXPECT_EQ(cost(r, error), 0);
        EXPECT_EQ(error, c.error);
        if (c.error == 5) {
            EXPECT_EQ(at<double>(r, 63), 0.0) << "no stock: no cost";
        }
    }
    EXPECT_EQ(productRecord(kA001), product);
    EXPECT_EQ(movements(), before);
    std::string r = movement("A001", '1', {'1', 1, 1.0, 1});
    EXPECT_EQ(query(ERPLINK_OP_COST_MOVEMENT, nullptr, nullptr), 0);
    EXPECT_EQ(query(ERPLINK_OP_COST_MOVEMENT, r.data(), nullptr), 1) << "costs without out";
}

// A movement that cannot be written (the files may not reach where the next movement
// goes; the product lies below) takes back the product's stock and costs, and the
// layers its exit consumed.
TEST_F(ErpCosting, AMovementThatCannotBeWrittenTakesTheCostingBack) {
    connect();
    setProduct(kA001, 'E', 0, 0);
    for (int day = 1; day <= 6; ++day) {
        std::string r = movement("A001", '1', {'1', 2, 1.0 + day, day});
        ASSERT_EQ(cost(r), 1);
    }
    ASSERT_EQ(movements(), 6);
    desconecta();
    const std::string product = productRecord(kA001);
    const std::string movementsBefore = slurp(file("MINV.D01"));
    sa::test::runInChildren(1, [&](int) {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("no connection");
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{800, 800};  // product 1 at 361, movement 7 at 847
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string exit = movement("A001", '1', {'5', 3, 0, 7});
        std::int32_t error = -1;
        if (cost(exit, error) != 0 || error != 6)
            throw std::runtime_error("the movement was written: " + std::to_string(error));
        desconecta();
    });
    EXPECT_EQ(productRecord(kA001), product) << "stock and average as they were";
    EXPECT_EQ(slurp(file("MINV.D01")), movementsBefore) << "the first layers' pending back";
}

// With several warehouses the stock that an exit may take is its warehouse's, while
// the average is the product's over its whole stock.
TEST_F(ErpCosting, WithSeveralWarehousesChecksTheWarehousesStockAndAveragesTheProducts) {
    sa::erpfixture::setParameter(m_erp, 1, 34, 'S');
    connect();
    setProduct(kA001, 'P', 30, 2.0);
    const unsigned one = addStock("A001", '1', 3);
    const unsigned two = addStock("A001", '2', 27);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    std::string exit = movement("A001", '1', {'5', 5, 0, 1});
    std::int32_t error = -1;
    EXPECT_EQ(cost(exit, error), 0);
    EXPECT_EQ(error, 5) << "warehouse 1 holds 3";
    std::string entry = movement("A001", '1', {'1', 10, 6.0, 1});
    ASSERT_EQ(cost(entry), 1);
    EXPECT_NEAR(at<double>(productRecord(kA001), 187), 3.0, 1e-9) << "(10 x 6 + 30 x 2) / 40";
    EXPECT_NEAR(at<double>(productRecord(kA001), 179), 40.0, 1e-9);
    const std::string stock = recordOf(file("MULT.D01"), 149, one);
    EXPECT_NEAR(at<double>(stock, 28), 13.0, 1e-9);
    EXPECT_NEAR(at<double>(entry, 87), 13.0, 1e-9) << "the warehouse's stock after it";
    std::string elsewhere = movement("A001", '3', {'1', 1, 1.0, 1});
    EXPECT_EQ(cost(elsewhere, error), 0);
    EXPECT_EQ(error, 154) << "no stock record in warehouse 3";
}

// A product whose stock is below zero in total while its warehouse holds some: the
// product's stock after the entry is zero, an average over nothing.
TEST_F(ErpCosting, AnAverageOverNoStockStaysAsItWas) {
    sa::erpfixture::setParameter(m_erp, 1, 34, 'S');
    connect();
    setProduct(kA001, 'P', -10, 3.0);
    addStock("A001", '1', 5);
    std::string entry = movement("A001", '1', {'1', 10, 5.0, 1});
    ASSERT_EQ(cost(entry), 1);
    const double average = at<double>(productRecord(kA001), 187);
    EXPECT_TRUE(std::isfinite(average));
    EXPECT_EQ(average, 3.0);
    EXPECT_EQ(at<double>(productRecord(kA001), 179), 0.0);
}

// A transfer between two warehouses: the exit from the first at the average, the entry
// into the second at the average the exit left, both movements with their keys; a
// movement in another unit converts by the product's factor, and a factor of zero
// converts nothing.
TEST_F(ErpCosting, TransfersBetweenWarehousesAtTheAverage) {
    sa::erpfixture::setParameter(m_erp, 1, 34, 'S');
    connect();
    setProduct(kA001, 'P', 10, 3.0);
    const unsigned one = addStock("A001", '1', 10);
    const unsigned two = addStock("A001", '2', 0);
    struct Case {
        const char* what;
        std::string unit;
        double factor;
        double quantity;
        double moved;  // in the product's unit
    };
    const std::vector<Case> cases = {
        {"in the product's unit", "PZ", 1.0, 4, 4},
        {"in boxes of 2", "CJ", 2.0, 1, 2},
        {"in a unit without a factor", "KG", 0.0, 1, 1},
    };
    double first = 10, second = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string p(kProducto, '\0');
        ASSERT_EQ(open(27)->Lee(kA001, p.data(), 1, 0), 0);
        put(p, 226, c.factor);
        ASSERT_EQ(open(27)->Esc(kA001, p.data(), 1, 0), 0);
        std::string r = movement("A001", '1', {'5', c.quantity, 0, 2});
        text(r, 81, 2, c.unit);
        sa::erplink::TRASP_MINV transfer{'1', '2', '5', '1', kA001, one, two, 0};
        sa::erplink::CosteoOnLine costeo(Base::LstArchs);
        ASSERT_TRUE(costeo.IniciaArchs());
        ASSERT_TRUE(costeo.CosteaTraspaso(r.data(), &transfer));
        first -= c.moved;
        second += c.moved;
        EXPECT_NEAR(at<double>(recordOf(file("MULT.D01"), 149, one), 28), first, 1e-9);
        EXPECT_NEAR(at<double>(recordOf(file("MULT.D01"), 149, two), 28), second, 1e-9);
        EXPECT_NEAR(at<double>(productRecord(kA001), 179), 10.0, 1e-9);
        EXPECT_NEAR(at<double>(productRecord(kA001), 187), 3.0, 1e-9);
        const unsigned out = transfer.movimientoOrigen;
        ASSERT_NE(out, 0u);
        EXPECT_EQ(costeo.written(), out + 1);
        const std::string exit = movementRecord(out), entry = movementRecord(out + 1);
        EXPECT_EQ(exit[16], '5');
        EXPECT_EQ(exit[71], '1');
        EXPECT_EQ(entry[16], '1');
        EXPECT_EQ(entry[71], '2');
        EXPECT_EQ(at<double>(entry, 39), c.quantity) << "in the movement's unit";
        EXPECT_TRUE(std::isfinite(at<double>(entry, 63)));
        for (unsigned n : {out, out + 1}) {
            const std::string m = movementRecord(n);
            std::string key = m.substr(0, 16) + m[71] + "\x7C\x04\x02";
            key += std::string{0, 0, 0, static_cast<char>(n)} + m[16];
            EXPECT_EQ(findKey(file("MINV1.X01"), 25, key), n);
        }
    }
}

}  // namespace
}  // namespace erplinktest

namespace erplinktest {
namespace {

// A line of an invoice batch: the batch's product record and files, its movement. The
// product and the warehouse stock change in the block only; the movement is written.
TEST_F(ErpCosting, ABatchLineCostsOnTheBatchsRecordsAndWritesOnlyItsMovement) {
    connect();
    struct Case {
        const char* what;
        char method;
        double stock, average;
        std::vector<Movement> before;  // costed first through the company (layers)
        Movement line;
        bool done;
        short kind;  // the error kind when not done
        double unitCost, newAverage, newStock;
    };
    const std::vector<Case> cases = {
        {"first in: (4 x 2 + 6 x 3) / 10",
         'E',
         12,
         2.66667,
         {{'1', 4, 2.0, 1}, {'1', 8, 3.0, 2}},
         {'5', 10, 0, 3},
         true,
         0,
         2.6,
         3.00002,
         2},
        {"last in: (8 x 3 + 2 x 2) / 10",
         'U',
         12,
         2.66667,
         {{'1', 4, 2.0, 1}, {'1', 8, 3.0, 2}},
         {'5', 10, 0, 3},
         true,
         0,
         2.8,
         2.00002,
         2},
        {"an entry onto an average", 'P', 10, 3.0, {}, {'1', 10, 5.0, 1}, true, 0, 5.0, 4.0, 20},
        {"a standard entry takes the standard cost",
         'S',
         10,
         7.5,
         {},
         {'1', 10, 5.0, 1},
         true,
         0,
         7.5,
         7.5,
         20},
        {"an exit beyond the stock", 'P', 3, 2.0, {}, {'5', 5, 0, 1}, false, 5, 0.0, 2.0, 3},
        {"no quantity", 'P', 3, 2.0, {}, {'1', 0, 4.0, 1}, false, 1, 4.0, 2.0, 3},
    };
    char warehouse = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++warehouse;
        setProduct(kA001, c.method, 0, 0);
        for (const Movement& m : c.before) {
            std::string r = movement("A001", warehouse, m);
            ASSERT_EQ(cost(r), 1);
        }
        const std::string onFile = productRecord(kA001);
        const std::int32_t before = movements();

        sa::erplink::ACT_FACT_INVE batch{};
        std::memcpy(batch.producto, onFile.data(), kProducto);
        batch.producto[115] = c.method;
        std::memcpy(batch.producto + 179, &c.stock, sizeof c.stock);
        std::memcpy(batch.producto + 187, &c.average, sizeof c.average);
        const std::string line = movement("A001", warehouse, c.line);
        std::memcpy(batch.movimiento, line.data(), kMovimiento);
        batch.productos = open(27);
        batch.movimientos = open(28);
        batch.indiceMovimientos = open(6);
        batch.existencias = open(31);
        sa::erplink::CosteoBatch costeo(&batch);
        EXPECT_EQ(costeo.EjecutaCosteo(kA001, 0), c.done);
        EXPECT_EQ(costeo.errorKind(), c.kind);
        const std::string costed(batch.movimiento, kMovimiento);
        EXPECT_NEAR(at<double>(costed, 63), c.unitCost, 1e-9);
        EXPECT_EQ(at<double>(costed, 39), c.line.quantity) << "its quantity back";
        EXPECT_NEAR(at<double>(std::string(batch.producto, kProducto), 187), c.newAverage, 1e-9);
        EXPECT_NEAR(at<double>(std::string(batch.producto, kProducto), 179), c.newStock, 1e-9);
        EXPECT_EQ(productRecord(kA001), onFile) << "the product is the batch's to write";
        EXPECT_EQ(movements(), before + (c.done ? 1 : 0));
        if (c.done) {
            EXPECT_EQ(movementRecord(static_cast<unsigned>(movements())), costed);
        }
    }
}

// A batch exit whose movement cannot be written (the movements file counts as many
// records as it can hold) consumes no layer: the layers it took are given back, and
// the batch's product and warehouse stock stay as they were.
TEST_F(ErpCosting, ABatchExitWhoseMovementIsNotWrittenGivesItsLayersBack) {
    connect();
    setProduct(kA001, 'E', 0, 0);
    for (const Movement& m : {Movement{'1', 4, 2.0, 1}, Movement{'1', 8, 3.0, 2}}) {
        std::string r = movement("A001", 'z', m);
        ASSERT_EQ(cost(r), 1);
    }
    const std::int32_t layers = movements();
    std::string control(kMovimiento, '\0');
    ASSERT_EQ(open(28)->Lee(0, control.data(), 1, 0), 0);
    put<std::int32_t>(control, 0, std::numeric_limits<std::int32_t>::max());
    ASSERT_EQ(open(28)->Esc(0, control.data(), 1, 0), 0);

    sa::erplink::ACT_FACT_INVE batch{};
    const std::string onFile = productRecord(kA001);
    std::memcpy(batch.producto, onFile.data(), kProducto);
    const double stock = 12, average = 2.66667;
    std::memcpy(batch.producto + 179, &stock, sizeof stock);
    std::memcpy(batch.producto + 187, &average, sizeof average);
    const std::string product(batch.producto, kProducto);
    batch.existenciaAlmacen = 12;
    const std::string line = movement("A001", 'z', {'5', 10, 0, 3});
    std::memcpy(batch.movimiento, line.data(), kMovimiento);
    batch.productos = open(27);
    batch.movimientos = open(28);
    batch.indiceMovimientos = open(6);
    batch.existencias = open(31);
    sa::erplink::CosteoBatch costeo(&batch);
    EXPECT_FALSE(costeo.EjecutaCosteo(kA001, 0));
    EXPECT_EQ(costeo.errorKind(), 6);
    EXPECT_EQ(at<double>(movementRecord(static_cast<unsigned>(layers) - 1), 47), 4.0)
        << "the first layer whole";
    EXPECT_EQ(at<double>(movementRecord(static_cast<unsigned>(layers)), 47), 8.0)
        << "the second layer whole";
    EXPECT_EQ(std::string(batch.producto, kProducto), product) << "the batch's product";
    EXPECT_EQ(batch.existenciaAlmacen, 12.0);
}

}  // namespace
}  // namespace erplinktest
