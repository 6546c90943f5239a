/*
 * Writes fixture companies into scratch folders and checks the files byte by byte, mostly by
 * finding a record number through an index and then reading that record from the data file at
 * number times length. The offsets used are sums of the field lengths in the fixture's layouts, so
 * a layout change must be carried over here. Later tests add invoices, products and records to a
 * company already written, and the last ones keep files on a database engine and compare them with
 * the ERP's own.
 */
#include "erpfixture/ErpFixture.h"
#include "erpfixture/SalesDocuments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "bde/tests/BdeTestSupport.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubDatBDE.h"
#include "erpfiles/ZubIdx.h"
#include "erplibshared/Observaciones.h"
#include "pe/VersionReader.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"

namespace {

namespace fx = sa::erpfixture;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, and
// taking a record beyond its start then throws std::out_of_range, which fails the test.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the bytes because fields are not aligned in a record: a double may start at offset 37.
// The offset plus the size of T must lie within the record.
template <typename T>
T at(const std::string& record, std::size_t offset) {
    T value{};
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// The bytes of a value as they lie in this machine's memory, which is the files' order on a
// little-endian machine: 1.0f gives 00 00 80 3F.
template <typename T>
std::string le(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A company written into a scratch folder, its files read by path.
struct FixtureCompany : testing::Test {
    sa::test::TempDir dir{"fixture"};
    // Built from dir, so it must stay declared after it.
    std::filesystem::path data = dir / "erp" / "datos01";
    // Runs before each test, so a test may change the company's files without affecting the
    // others.
    void SetUp() override { fx::build({dir / "erp", data, 1}); }

    // Record 0 is the control record, so the first customer is at 1 x 580. The length must be the
    // one in the dictionary.
    std::string record(const char* file, short length, unsigned n) {
        return slurp(data / file).substr(n * static_cast<std::size_t>(length), length);
    }
    // Answers the record number for a whole key, or 0 when the key is missing; 0 is free for that
    // because it is the control record's number. The check on opening is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    unsigned find(const char* index, short keyLength, const std::string& key) {
        ZubIdx idx((data / index).c_str(), keyLength);
        unsigned record = 0;
        EXPECT_EQ(idx.Abre(), 0);
        return idx.Busca(key.c_str(), &record, 0) ? record : 0;
    }
};

TEST_F(FixtureCompany, WritesTheProgramTheSettingsAndTheCompanyFiles) {
    EXPECT_EQ(sa::pe::readVersionString(dir / "erp" / "ErpWin.exe", "080A04E4", "ProductVersion"),
              "3.00");
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile settings(dir / "erp" / "ErpWin.01", options);
    EXPECT_EQ(settings.readString("CLIE", "tipo"), "TOLVANE");
    EXPECT_FALSE(settings.sectionExists("empresaw.varo")) << "a file never configured";

    const auto& dictionary = fx::fixtureDictionary();
    // An ASSERT, since the loop below indexes the list without checking.
    ASSERT_EQ(dictionary.size(), 58u);
    EXPECT_TRUE(std::filesystem::exists(data / "CLIE.D01"));
    EXPECT_TRUE(std::filesystem::exists(data / "CLIE1.X01"));
    EXPECT_TRUE(std::filesystem::exists(data / "ARCH33.D01"));
    // Covers placeholders as well as described files; a nonzero indexOf decides between the
    // extensions .X01 and .D01.
    for (int n = 0; n <= 37; ++n) {
        const auto& e = dictionary[static_cast<std::size_t>(n)];
        std::string name = e.name + (e.indexOf ? ".X01" : ".D01");
        EXPECT_TRUE(std::filesystem::exists(data / name)) << "a work file: " << name;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "erp" / "empresaw.varo"));
}

TEST_F(FixtureCompany, DescribesEveryRecordWhollyAndKeysOnlyItsOwnFields) {
    const auto& dictionary = fx::fixtureDictionary();
    for (const auto& layout : fx::fixtureLayouts()) {
        const fx::DictionaryEntry* entry = nullptr;
        // Joins a layout to its file by resource id. Indexes are passed over, as they have no
        // layout of their own.
        for (const auto& e : dictionary)
            if (e.indexOf == 0 && e.resources[0] == layout.id)
                entry = &e;
        ASSERT_NE(entry, nullptr) << layout.layout.file;
        EXPECT_EQ(entry->name, layout.layout.file);
        int length = 0;
        for (const auto& f : layout.layout.fields)
            length += f.length;
        EXPECT_EQ(length, entry->length) << entry->name;
    }
}

TEST_F(FixtureCompany, NumbersItsCustomersAndFindsThemByKeyAndByName) {
    std::string control = record("CLIE.D01", 580, 0);
    EXPECT_EQ(at<std::int32_t>(control, 0), 6);
    EXPECT_EQ(at<std::int32_t>(control, 4), 5) << "the last key the ERP numbered";
    const auto& customers = fx::fixtureCustomers();
    for (std::size_t i = 0; i < customers.size(); ++i) {
        // Customers are written in list order from record 1 on, so the index must lead from the
        // key of position i to record i + 1.
        unsigned n = find("CLIE1.X01", 5, customers[i].key);
        ASSERT_EQ(n, i + 1) << customers[i].key;
        std::string customer = record("CLIE.D01", 580, n);
        EXPECT_EQ(customer.substr(0, 6), customers[i].key + "A");
        EXPECT_EQ(customer.substr(6, customers[i].name.size()), customers[i].name);
    }
    EXPECT_EQ(find("CLIE2.X01", 4, "ABAR"), 1u) << "by the first word of its name";
    EXPECT_EQ(find("CLIE2.X01", 4, "ORTE"), 4u);
    std::string first = record("CLIE.D01", 580, 1);
    // The twelve fields before DIASCRE take 230 bytes; credit days, last sale date, seller,
    // discount and credit limit add 2+3+5+4+8, which puts SALDO at 252.
    EXPECT_DOUBLE_EQ(at<double>(first, 252), 32.2) << "balance: invoice 52.20 less 20.00 paid";
    EXPECT_EQ(at<std::int16_t>(first, 230), 30) << "credit days";
}

TEST_F(FixtureCompany, AnOrderLeadsToItsInvoiceWithTheirLinesBehindThem) {
    unsigned order = find("FACT1.X01", 8, "P      1");
    ASSERT_NE(order, 0u);
    std::string header = record("FACT.D01", 260, order);
    // Record mark '1', type P, the number in seven characters and the customer in five.
    EXPECT_EQ(header.substr(0, 14), "1P      1    1");
    // NUM_PARTIDAS, the count of line records that directly follow the header; these start with
    // '2' and repeat the type and number.
    EXPECT_EQ(at<std::int16_t>(header, 122), 2);
    for (unsigned line = 1; line <= 2; ++line)
        EXPECT_EQ(record("FACT.D01", 260, order + line).substr(0, 9), "2P      1");
    // The type letter and number stored here are exactly a FACT1 key, so they can be used for the
    // next search unchanged.
    EXPECT_EQ(header.substr(168, 8), "F      1") << "the document that came from it";
    unsigned invoice = find("FACT1.X01", 8, header.substr(168, 8));
    ASSERT_NE(invoice, 0u);
    EXPECT_DOUBLE_EQ(at<double>(record("FACT.D01", 260, invoice), 37), 45.0);

    EXPECT_EQ(find("FACT2.X01", 13, "    1F      1"), invoice);
    // The date in the key is year less 1900, month and day: 7C 03 0B is 11 March 2024.
    EXPECT_EQ(find("FACT3.X01", 11, std::string("P") + "\x7C\x03\x0B" + "      2"), order + 6);
    std::string control = record("FACT.D01", 260, 0);
    // Counts headers and lines alike: order 2 begins six records after order 1 and is followed by
    // one line, which makes 8.
    EXPECT_EQ(at<std::int32_t>(control, 0), 8);
    EXPECT_EQ(at<std::int32_t>(control, 8), 1) << "last invoice";
    EXPECT_EQ(at<std::int32_t>(control, 16), 2) << "last order";
}

TEST_F(FixtureCompany, TheInvoicesReceivablesFollowItsKeyByDocument) {
    // The charge as the receivable layout lays it out, byte by byte.
    std::string charge = "    1A\x01      1        1        1" + le(52.2);
    // Dates in a record are day, month and year less 1900: 5 March 2024 and its due date, 4 April
    // 2024, 30 days later as the customer's credit days say.
    charge += std::string("\x05\x03\x7C\x04\x04\x7C", 6) + "USR00A" + le<std::int32_t>(0);
    charge += le<std::int32_t>(0) + "    1 1" + le(1.0f) + le(52.2) + "N" + std::string(9, '\0');
    ASSERT_EQ(charge.size(), 89u);

    ZubIdxDup index((data / "CUEN1.X01").c_str(), 16);
    ASSERT_EQ(index.Abre(), 0);
    // The first movement at or after the customer, the invoice and concept 1.
    unsigned n = 0;
    // The key given is 15 of the 16 bytes: customer, reference and concept, without the closing
    // CCONREFER.
    index.BuscaPrimeraParcial("    1        1\x01", &n, 2);
    EXPECT_EQ(record("CUEN.D01", 89, n), charge);
    // The next entry in key order is the payment, because it shares the customer and reference and
    // its concept 10 sorts after 1.
    ASSERT_TRUE(index.Mueve(&n, 1));
    std::string payment = record("CUEN.D01", 89, n);
    EXPECT_EQ(payment[6], 10) << "the payment";
    EXPECT_DOUBLE_EQ(at<double>(payment, 32), 20.0);
    EXPECT_EQ(payment[79], 'S') << "applies to the invoice";
    EXPECT_FALSE(index.Mueve(&n, 1));
}

TEST_F(FixtureCompany, AnInvoicedOrderLeadsToANewInvoiceWithItsChargeAndPayment) {
    // Order 2 is the one still without an invoice. 139.2 is its 120.0 plus 16 percent, paid in
    // full on 2 June 2025, so charge and payment below have the same amount.
    ASSERT_EQ(fx::invoiceOrder({dir / "erp", data, 1}, "2", 139.2, 2, 6, 2025), 2);
    const unsigned order = find("FACT1.X01", 8, "P      2");
    ASSERT_NE(order, 0u);
    const std::string header = record("FACT.D01", 260, order);
    EXPECT_EQ(header.substr(168, 8), "F      2");
    EXPECT_EQ(header[127], 1) << "wholly invoiced";
    const unsigned invoice = find("FACT1.X01", 8, "F      2");
    ASSERT_NE(invoice, 0u);
    const std::string h = record("FACT.D01", 260, invoice);
    EXPECT_EQ(h.substr(0, 14), "1F      2    2");
    // The invoice takes the date passed in the call, 2 June 2025: 7D is 125, counted from 1900.
    EXPECT_EQ(h.substr(28, 3), "\x02\x06\x7D");
    EXPECT_DOUBLE_EQ(at<double>(h, 37), 120.0);
    // The line record stands right behind its header; its product key is padded with blanks to 16
    // characters.
    EXPECT_EQ(record("FACT.D01", 260, invoice + 1).substr(0, 25), "2F      2C003            ");
    EXPECT_EQ(find("FACT2.X01", 13, "    2F      2"), invoice);
    EXPECT_EQ(at<std::int32_t>(record("FACT.D01", 260, 0), 8), 2) << "last invoice";

    ZubIdxDup index((data / "CUEN1.X01").c_str(), 16);
    ASSERT_EQ(index.Abre(), 0);
    unsigned n = 0;
    index.BuscaPrimeraParcial("    2        2\x01", &n, 2);
    const std::string charge = record("CUEN.D01", 89, n);
    EXPECT_EQ(charge.substr(0, 7), "    2A\x01");
    EXPECT_DOUBLE_EQ(at<double>(charge, 32), 139.2);
    ASSERT_TRUE(index.Mueve(&n, 1));
    const std::string payment = record("CUEN.D01", 89, n);
    EXPECT_EQ(payment[6], 10);
    EXPECT_DOUBLE_EQ(at<double>(payment, 32), 139.2);
    EXPECT_THROW(fx::invoiceOrder({dir / "erp", data, 1}, "99", 0, 2, 6, 2025), std::runtime_error);
}

TEST_F(FixtureCompany, TheCompanyFileHoldsTheCompanyAndItsParameters) {
    const std::string file = slurp(dir / "erp" / "empresaw.varo");
    // Three records at the head and six for the one company.
    ASSERT_EQ(file.size(), 9u * 666);
    // Numbers records from 1, unlike record() above, so the company's own records are 4 to 9.
    auto rec = [&](int n) { return file.substr(static_cast<std::size_t>(n - 1) * 666, 666); };
    EXPECT_EQ(rec(1).substr(0, 5), "    9");
    std::string name(fx::kCompanyName);
    // The name field is 60 bytes long and filled up with '@', not with blanks.
    EXPECT_EQ(rec(4).substr(3, 60), name + std::string(60 - name.size(), '@'));
    const std::string parameters = rec(5);
    // Parameter p is stored at byte p + 15 of the first parameter record: 21 at 36, 39 at 54 and
    // 68 at 83.
    const std::map<int, char> flags = {{21, 'N'}, {26, 'S'},  {30, 'A'}, {34, 'N'},
                                       {35, 'S'}, {39, '\0'}, {66, 'S'}, {68, 'S'}};
    for (auto [parameter, value] : flags)
        EXPECT_EQ(parameters[static_cast<std::size_t>(36 + parameter - 21)], value) << parameter;
    // Compared as a C string, so the check ends at the zero byte after the path and ignores the
    // rest of the field.
    EXPECT_STREQ(parameters.c_str() + 90, (data.string() + "/").c_str());
    EXPECT_EQ(rec(6)[202], 'S') << "several currencies";
    EXPECT_EQ(rec(7).substr(234, 18), "IVA               ");
}

TEST(FixtureCompanyList, WritesManyCompaniesInOneFileKeepingTheOthers) {
    sa::test::TempDir folder("companies");
    const std::filesystem::path erp = folder / "erp";
    fx::writeCompanyEntries(erp, {{2, "Segunda", erp / "d2"}, {3, "Tercera", erp / "d3"}});
    // Company 1 is written last on purpose: its place lies before those of companies 2 and 3,
    // which must survive the second call.
    fx::writeCompanyEntries(erp, {{1, "Primera", erp / "d1"}});
    const std::string file = slurp(erp / "empresaw.varo");
    // Three head records and six for each of three companies. Company c starts at record 6 x c -
    // 2, that is 4, 10 and 16.
    ASSERT_EQ(file.size(), 21u * 666);
    auto rec = [&](int n) { return file.substr(static_cast<std::size_t>(n - 1) * 666, 666); };
    EXPECT_EQ(rec(1).substr(0, 5), "   21");
    EXPECT_EQ(rec(4).substr(3, 60), "Primera" + std::string(53, '@'));
    EXPECT_EQ(rec(10).substr(3, 60), "Segunda" + std::string(53, '@'));
    EXPECT_EQ(rec(16).substr(3, 60), "Tercera" + std::string(53, '@'));
    EXPECT_STREQ(rec(17).c_str() + 90, ((erp / "d3").string() + "/").c_str());
    EXPECT_FALSE(std::filesystem::exists(erp / "d3")) << "no data written";
}

TEST_F(FixtureCompany, AProductCarriesItsObservation) {
    unsigned n = find("INVE1.X01", 16, "A001            ");
    ASSERT_EQ(n, 1u);
    std::string product = record("INVE.D01", 361, n);
    EXPECT_DOUBLE_EQ(at<double>(product, 117), 10.0);
    // The product holds only the number of its observation, at NUM_OBS; the text is in OBIN and is
    // looked up with that number.
    std::int32_t observation = at<std::int32_t>(product, 219);
    ZubDat notes((data / "OBIN.D01").c_str(), 35);
    ASSERT_EQ(notes.Abre(), 0);
    // One byte more than the limit passed to ObsConsulta, which leaves room for the closing zero.
    char text[256];
    ASSERT_TRUE(ObsConsulta(&notes, observation, text, 255));
    EXPECT_STREQ(text, "Producto de temporada");
    // C9 is the capital of E9 in Windows-1252, so the mask is in capitals for accented letters
    // too.
    EXPECT_EQ(find("INVE2.X01", 4, "CAF\xC9"), 4u) << "the mask of \"Caf\xE9\"";
}

TEST_F(FixtureCompany, AddedProductsAndRecordsFollowTheCompanysOwnAndChangeInPlace) {
    fx::addProducts({dir / "erp", data, 1}, {{"Z900", "Tornillo", "LIN03", 2.0, 500}});
    const unsigned n = find("INVE1.X01", 16, "Z900            ");
    ASSERT_EQ(n, 5u) << "after the fixture's four products";
    EXPECT_DOUBLE_EQ(at<double>(record("INVE.D01", 361, n), 117), 2.0);
    // Offset 149 is PRECIO5, four doubles after PRECIO1; an added product gets 80 percent of its
    // price there, here 1.6.
    EXPECT_DOUBLE_EQ(at<double>(record("INVE.D01", 361, n), 149), 2.0 * 0.8);
    EXPECT_EQ(find("INVE2.X01", 4, "TORN"), n) << "its description's mask";

    std::string policy(115, ' ');
    fx::appendRecords({dir / "erp", data, 1}, fx::kPoliticas, {policy, policy});
    EXPECT_EQ(record("POLI.D01", 115, 2), policy);
    // Five bytes instead of the 115 of the file's record: a wrong length is refused.
    EXPECT_THROW(fx::appendRecords({dir / "erp", data, 1}, fx::kPoliticas, {"short"}),
                 std::runtime_error);

    const int changed = fx::changeRecords(data, 1, "CLIN", 53, [](char* line) {
        if (std::string(line, 5) != "LIN02")
            return false;
        // Byte 5 is the first of the description, right after the five-byte key, so CLIN can be
        // changed without touching a key.
        line[5] = 'X';
        return true;
    });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(record("CLIN.D01", 53, 2)[5], 'X');
}

}  // namespace

namespace {

TEST(FixtureEngineCompany, KeepsTheChosenFilesOnTheEngineWithTheSameRecords) {
    sa::test::TempDir dir("fixture");
    const auto program = dir / "erp";
    const auto data = dir / "erp" / "datos01";
    fx::writeProgram(program);
    // Only the files in the set go to the engine; INVE stays an ERP file in the same company,
    // which the settings record file by file.
    fx::writeCompany({program, data, 1}, {fx::kClientes, fx::kVentas});
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile settings(program / "ErpWin.01", options);
    EXPECT_EQ(settings.readString("CLIE", "tipo"), "PARADOX");
    EXPECT_EQ(settings.readString("FACT", "tipo"), "PARADOX");
    EXPECT_EQ(settings.readString("INVE", "tipo"), "TOLVANE");
    EXPECT_FALSE(std::filesystem::exists(data / "CLIE.D01"));
    EXPECT_FALSE(std::filesystem::exists(data / "CLIE1.X01"));
    EXPECT_TRUE(std::filesystem::exists(data / "INVE.D01"));
    EXPECT_TRUE(std::filesystem::exists(data / "bde.sqlite"));
    EXPECT_THROW(fx::writeCompany({program, data, 1}, {fx::kProveedores}), std::runtime_error)
        << "a file without a record layout cannot be kept on the engine";
}

}  // namespace

namespace {

// The customers of a company kept on each kind of the engine read back as the own
// files' customers.
TEST(FixtureEngineCompany, KeepsACompanyOnADbaseFolderAndOnAServerAliasWithTheSameRecords) {
    sa::test::TempDir dir("fixture");
    const auto program = dir / "erp";
    fx::writeProgram(program);
    const auto own = dir / "erp" / "propios";
    fx::writeCompany({program, own, 1});
    // The reference: the same company kept in the ERP's own files, in a folder of its own so that
    // the cases below do not overwrite it.
    const std::string customers = slurp(own / "CLIE.D01");
    // The server alias is backed by an SQLite file in the scratch folder, so no server is needed.
    sa::bde::test::configureAliases(
        dir.path(),
        {{"ERPSQL", "MSSQL", sa::bde::test::sqliteSource(dir / "erp.db"), "ADMIN", {}}});
    struct Case {
        fx::EngineStore store;
        const char* tipo;
        std::string ruta;
        std::string table;
    };
    // The dBase table is addressed by its path in the data folder, the server table by the alias
    // and a slash; in both the company number 01 follows the file name.
    const std::vector<Case> cases = {
        {{ZUB_DRV_DBASE, "", "", ""}, "DBASE", "", (dir / "erp" / "datos01" / "CLIE01").string()},
        {{ZUB_DRV_MSSQL, "ERPSQL", "ADMIN", "secreto"}, "MSSQL", "ERPSQL/", "ERPSQL/CLIE01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipo);
        const auto data = dir / "erp" / "datos01";
        fx::writeCompany({program, data, 1}, {fx::kClientes, fx::kVentas}, c.store);
        sa::win::IniFile::Options options;
        options.encoding = sa::win::Encoding::Windows1252;
        sa::win::IniFile settings(program / "ErpWin.01", options);
        EXPECT_EQ(settings.readString("CLIE", "tipo"), c.tipo);
        EXPECT_EQ(settings.readString("CLIE", "ruta"), c.ruta);
        EXPECT_EQ(settings.readString("INVE", "tipo"), "TOLVANE");
        EXPECT_FALSE(std::filesystem::exists(data / "CLIE.D01"));

        // BaseLib keeps its program folder and settings name in static members, which must be set
        // before the dictionary is loaded.
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s/",
                      program.string().c_str());
        std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
        ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
        const DescArch& entry = BaseLib::arch_sys[fx::kClientes];
        // These buffers outlive a case: the second pass finds them allocated and only fills them
        // again.
        if (BaseLib::nameUsr == nullptr) {
            BaseLib::nameUsr = new char[80]();
            BaseLib::passUsr = new char[80]();
        }
        std::snprintf(BaseLib::nameUsr, 80, "ADMIN");
        std::snprintf(BaseLib::passUsr, 80, "secreto");
        // Record length and both layout ids come from the loaded dictionary, so the table is read
        // as the company describes it.
        ZubDatBDE table(c.table.c_str(), "", c.store.kind, entry.longitud, entry.recursos[0],
                        entry.recursos[1]);
        for (unsigned n = 1; n <= 5; ++n) {
            std::string record(static_cast<std::size_t>(entry.longitud), '\0');
            ASSERT_EQ(table.Lee(n, record.data(), 1, 0), 0) << n;
            // Compares all 580 bytes. Record n of the table is record n of the ERP's file, whose
            // control record is skipped by starting at 1.
            EXPECT_EQ(record, customers.substr(n * record.size(), record.size())) << n;
        }
        // Closed while the dictionary is still loaded; entry refers into it and must not be used
        // after the unload.
        table.Cierra(0);
        BaseLib::UnLoadFileDescription();
    }
}

}  // namespace
