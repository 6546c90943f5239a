// The same company kept on the ERP's own files and on the database engine: what the
// writers write, the readers read back alike, through the static library.
#include "ErpLinkTesting.h"

#include "ErpRecords.h"
#include "erpfiles/BaseLib.h"

#ifdef ERPLINK_TEST_POSTGRES
#include "bde/tests/BdeTestSupport.h"
#endif

namespace erplinktest {
namespace {

namespace fx = sa::erpfixture;

// Company 2 is company 1 written again with these files on the engine: the documents
// (headers and lines in one file), customers, receivables, products, stock and what
// the writers read besides.
const std::vector<short> kOnEngine = {fx::kVentas,      fx::kClientes,        fx::kCuentasCobrar,
                                      fx::kProductos,   fx::kMovimientos,     fx::kVendedores,
                                      fx::kExistencias, fx::kConceptosCobrar, fx::kLineas,
                                      fx::kMonedas,     fx::kEsquemas};

class EngineKind : public FixtureErp {
protected:
    void SetUp() override {
        FixtureErp::SetUp();
        if (HasFatalFailure())
            return;
        m_engineData = m_erp / "datos02";
        fx::writeCompany({m_erp, m_engineData, 2}, kOnEngine);
    }
    // Company `company` is company 1 written again with the files on this store.
    void writeEngineCompany(int company, const fx::EngineStore& store) {
        const fs::path data = m_erp / ("datos0" + std::to_string(company));
        fx::writeCompany({m_erp, data, company}, kOnEngine, store);
    }
    void connect(int company) {
        PARAM_CONEXION record = conexion(company);
        const fs::path data =
            company == 1
                ? m_data
                : (company == 2 ? m_engineData : m_erp / ("datos0" + std::to_string(company)));
        put(record.dataDir, data.string() + "/");
        ASSERT_EQ(conecta(record), 1) << (record.message ? record.message : "");
    }
    static PARAM_DOCTO docto(std::string& image) {
        PARAM_DOCTO d{};
        d.record = image.data();
        d.error = -1;
        return d;
    }
    // What a company answers to one series of writes and reads.
    std::vector<std::string> run(int company) {
        std::vector<std::string> answers;
        connect(company);
        std::string record = customer("", "Nueva Tienda del Baj\xEDo");
        PARAM_DOCTO d = docto(record);
        d.observation1 = "Cliente preferente";
        const std::int32_t customerWritten = query(ERPLINK_OP_WRITE_CUSTOMER, &d);
        answers.push_back("customer " + std::to_string(customerWritten) + " " +
                          std::to_string(d.error) + " " + d.key);
        std::string payment = receivable("1", 10, "1", 10.0, date(20, 3, 2024), 'S');
        PARAM_DOCTO p = docto(payment);
        const std::int32_t paymentWritten = query(ERPLINK_OP_WRITE_RECEIVABLE, &p);
        answers.push_back("payment " + std::to_string(paymentWritten) + " " +
                          std::to_string(p.error) + " " + p.key);
        std::string order = salesDocument('P', "6", date(20, 3, 2024),
                                          {{"A001", 3, 10.0}, {"C003", 1, 120.0}}, "", 150.004);
        PARAM_DOCTO o = docto(order);
        const std::int32_t orderWritten = query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &o);
        answers.push_back("order " + std::to_string(orderWritten) + " " + std::to_string(o.error) +
                          " " + o.key);
        for (const char* key : {"A001            ", "C003            "}) {
            PARAM_CONSULTA c{};
            c.key = key;
            c.error = -1;
            query(ERPLINK_OP_READ_PRODUCT, &c);
            answers.push_back(c.record ? std::string(static_cast<const char*>(c.record), 361)
                                       : "no product");
        }
        PARAM_CONSULTA c{};
        c.key = "P      3";
        c.error = -1;
        query(ERPLINK_OP_READ_SALES_DOCUMENT, &c);
        answers.push_back(c.record ? std::string(static_cast<const char*>(c.record), 3 * 260)
                                   : "no order");
        // The walks of the readers, forward from the first record; documents by each of
        // their indexes. A document's lines share its file, and on the engine the
        // table's own index holds them too: a walk hands out the headers only, as the
        // ERP's own index files hold nothing else.
        const std::vector<std::pair<std::int16_t, std::int16_t>> walks = {
            {1, 0}, {1, 'i'}, {1, 'j'}, {3, 0}, {4, 0}, {5, 0}};
        for (const auto& [entity, subkind] : walks)
            answers.push_back(walk(entity, subkind, 5, 4));
        // Backward from the last one, and from the last document of a type.
        answers.push_back(walk(1, 0, 11, 10));
        answers.push_back(walk(1, 'i', 11, 10));
        std::string last = "last P";
        if (act(1, 1) == 1) {
            m_last = PARAM_LECTURA{};
            m_last.entity = 1;
            m_last.action = 18;
            m_last.key = "P";
            if (query(ERPLINK_OP_READER_ACTION, &m_last) == 1 && act(1, 3) == 1)
                last += " " + std::string(static_cast<const char*>(m_last.record), 24) + "/" +
                        std::to_string(m_last.lines);
        }
        act(1, 2);
        answers.push_back(last);
        desconecta();
        return answers;
    }
    // The records a reader hands out from `start` (5 first, 11 last) stepping with
    // `step` (4 next, 10 previous): each record's first bytes and its line count.
    std::string walk(std::int16_t entity, std::int16_t subkind, std::int16_t start,
                     std::int16_t step) {
        std::string answer = "walk " + std::to_string(entity) + " " + std::to_string(subkind) +
                             " " + std::to_string(start);
        if (act(entity, 1, subkind) == 1 && act(entity, start) == 1 && act(entity, 3) == 1) {
            for (int n = 0; n < 40; ++n) {
                answer += " " + std::string(static_cast<const char*>(m_last.record), 24) + "/" +
                          std::to_string(m_last.lines);
                if (act(entity, step) != 1 || act(entity, 3) != 1)
                    break;
            }
        }
        act(entity, 2);
        return answer;
    }
    std::int32_t act(std::int16_t entity, std::int16_t action, std::int16_t subkind = 0) {
        m_last = PARAM_LECTURA{};
        m_last.entity = entity;
        m_last.action = action;
        m_last.subkind = subkind;
        m_last.record = reinterpret_cast<void*>(1);
        return query(ERPLINK_OP_READER_ACTION, &m_last);
    }

    PARAM_LECTURA m_last{};

    fs::path m_engineData;
};

TEST_F(EngineKind, TheSameWritesReadBackAlikeOnTheEngineAndOnTheErpsOwnFiles) {
    EXPECT_FALSE(fs::exists(m_engineData / "CLIE.D02")) << "the customers are on the engine";
    EXPECT_FALSE(fs::exists(m_engineData / "FACT.D02")) << "and so are the documents";
    EXPECT_TRUE(fs::exists(m_engineData / "OBFA.D02")) << "their texts are own files";
    EXPECT_TRUE(fs::exists(m_engineData / "bde.sqlite"));

    const std::vector<std::string> own = run(1);
    const std::vector<std::string> engine = run(2);
    ASSERT_EQ(own.size(), engine.size());
    EXPECT_EQ(own[0], "customer 1 0     6");
    EXPECT_EQ(own[1], "payment 1 0         1");
    EXPECT_EQ(own[2], "order 1 0       3");
    for (std::size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(engine[i], own[i]) << "answer " << i;
}

// The same company on a dBASE folder: its tables are no files of their own, and the
// connection's check of the files asks the engine about them.
TEST_F(EngineKind, TheSameWritesReadBackAlikeOnADbaseFolder) {
    writeEngineCompany(5, {ZUB_DRV_DBASE, "", "", ""});
    EXPECT_FALSE(fs::exists(m_erp / "datos05" / "CLIE.D05"));
    EXPECT_TRUE(fs::exists(m_erp / "datos05" / "CLIE05.MDX")) << "a dBASE production index";
    const std::vector<std::string> own = run(1);
    const std::vector<std::string> dbase = run(5);
    ASSERT_EQ(own.size(), dbase.size());
    for (std::size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(dbase[i], own[i]) << "answer " << i;
}

#ifdef ERPLINK_TEST_POSTGRES
// The same company on a PostgreSQL server reached under an alias typed MSSQL and under
// one typed ORACLE, as the ERP user it connects as.
TEST_F(EngineKind, TheSameWritesReadBackAlikeOnAServerAliasOfEachKind) {
    namespace bt = sa::bde::test;
    static bool made = false;
    if (!made) {
        bt::pgServer().addUser("ADMIN", "secreto");
        bt::pgServer().addDatabase("erp", "ADMIN");
        made = true;
    }
    const std::string source = bt::pgServer().source("erp");
    bt::configureAliases(m_dir.path(), {{"ERPMS", "MSSQL", source, "ADMIN", {}},
                                        {"ERPORA", "ORACLE", source, "ADMIN", {}}});
    writeEngineCompany(3, {ZUB_DRV_MSSQL, "ERPMS", "ADMIN", "secreto"});
    writeEngineCompany(4, {ZUB_DRV_ORACLE, "ERPORA", "ADMIN", "secreto"});
    EXPECT_FALSE(fs::exists(m_erp / "datos03" / "CLIE.D03")) << "the customers are on the server";
    EXPECT_FALSE(fs::exists(m_erp / "datos03" / "bde.sqlite"));

    const std::vector<std::string> own = run(1);
    for (int company : {3, 4}) {
        SCOPED_TRACE(company);
        const std::vector<std::string> server = run(company);
        ASSERT_EQ(own.size(), server.size());
        for (std::size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(server[i], own[i]) << "answer " << i;
    }
}
#endif

}  // namespace
}  // namespace erplinktest
