// Operations 24, 23 and 19: the ERP's companies without a connection.
#include "ErpLinkTesting.h"

#include <cstddef>
#include <cstring>
#include <functional>

#include "erpfiles/BaseLib.h"

namespace erplinktest {
namespace {

using CompanyList = FixtureErp;

// 120 companies "Empresa 001" to "Empresa 120" in the fixture's company file, company 1
// staying the fixture's; company k's data folder is erp/datosk, and only odd companies
// have the flag byte (their parameter record 6k has 'S' at 202).
void writeManyCompanies(const fs::path& erp) {
    // Company 1 is left out of the entries because the fixture has already written it.
    std::vector<sa::erpfixture::CompanyEntry> entries;
    for (int k = 2; k <= 120; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Empresa %03d", k);
        entries.push_back({k, name, erp / ("datos" + std::to_string(k))});
    }
    sa::erpfixture::writeCompanyEntries(erp, entries);
    // Records are 666 bytes and numbered from 1, so record 6k starts at (6k - 1) * 666. For
    // company 2 that is record 12 at 7326, with its flag at 7528. Zeroing it for even numbers lets
    // a test tell a flag that was read from one that is constant.
    std::string bytes = sa::test::readFile(erp / "empresaw.varo");
    for (int k = 2; k <= 120; k += 2)
        bytes[static_cast<std::size_t>(6 * k - 1) * 666 + 202] = 0;
    sa::test::writeFile(erp / "empresaw.varo", bytes);
}

TEST_F(CompanyList, CountsTheCompaniesOfTheProgramFolder) {
    const std::string folder = m_erp.string();  // without its separator
    // Count and error start at -1, a value neither should end with, so the checks below prove that
    // both were written.
    PARAM_EMPRESAS record{folder.c_str(), -1, -1, {}};
    EXPECT_EQ(query(ERPLINK_OP_COMPANY_COUNT, &record), 1);
    EXPECT_EQ(record.count, 1);
    EXPECT_EQ(record.error, 0);
    EXPECT_EQ(folder, m_erp.string()) << "the caller's text is read only";
    EXPECT_EQ(std::string(BaseLib::SubdirExe), programDir());
}

TEST_F(CompanyList, CountsThroughTheAppPathsEntryWhenNoFolderIsGiven) {
    setAppPath(m_erp.string());
    // A null pointer and an empty text both mean that no folder is given. The cast is needed
    // because the loop's list must deduce one type, and a bare nullptr has its own.
    for (const char* folder : {static_cast<const char*>(nullptr), ""}) {
        PARAM_EMPRESAS record{folder, -1, -1, {}};
        EXPECT_EQ(query(ERPLINK_OP_COMPANY_COUNT, &record), 1);
        EXPECT_EQ(record.count, 1);
    }
}

TEST_F(CompanyList, CountsAllOfMoreThanAHundredCompaniesAndNamesEveryOne) {
    writeManyCompanies(m_erp);
    const std::string folder = programDir();
    // The count comes first because it is the call that names the folder; the names and data
    // records below carry none and work on what it loaded.
    PARAM_EMPRESAS count{folder.c_str(), 0, -1, {}};
    ASSERT_EQ(query(ERPLINK_OP_COMPANY_COUNT, &count), 1);
    EXPECT_EQ(count.count, 120);

    PARAM_NOM_EMPRESAS names{};
    // This operation answers the number of companies itself, not 1 for success as the count does.
    ASSERT_EQ(query(ERPLINK_OP_COMPANY_NAMES, &names), 120);
    ASSERT_EQ(names.count, 120);
    ASSERT_NE(names.names, nullptr);
    const std::string first = sa::erpfixture::kCompanyName;
    // A name fills its 60 characters with blanks and is compared by length, not as a terminated
    // string. "Empresa 002" has 11 characters, hence the 49 blanks expected below.
    EXPECT_EQ(std::string(names.names[0], 60), first + std::string(60 - first.size(), ' '));
    for (int k = 2; k <= 120; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Empresa %03d", k);
        EXPECT_EQ(std::string(names.names[k - 1], 60), name + std::string(49, ' ')) << k;
    }
    // A second call must not reuse or release the first call's block: a caller may still hold
    // those pointers, and they are read again after it.
    PARAM_NOM_EMPRESAS again{};
    EXPECT_EQ(DameNomEmpresas(&again), 120) << "the export is the operation";
    EXPECT_NE(again.names, names.names) << "each call hands out its own names";
    EXPECT_EQ(std::string(names.names[119], 11), "Empresa 120") << "earlier names stay";

    // Two numbers beyond a hundred and two small ones, an odd and an even in both pairs, so the
    // flag is seen set and clear in either range.
    for (int k : {101, 120, 2, 3}) {
        PARAM_EMPRESA company{};
        company.company = k;
        company.error = -1;
        ASSERT_EQ(query(ERPLINK_OP_COMPANY_DATA, &company), 1) << k;
        char name[16];
        std::snprintf(name, sizeof name, "Empresa %03d", k);
        EXPECT_EQ(std::string(company.name, 60), name + std::string(49, ' '));
        // The entry was written without a final separator, and the operation adds one.
        EXPECT_EQ(text(company.dataDir, 80),
                  (m_erp / ("datos" + std::to_string(k))).string() + "/");
        EXPECT_EQ(company.flag, k % 2);
        // EXPECT_EQ takes its arguments by reference, which cannot bind to a packed field at the
        // odd offset 169.
        EXPECT_EQ(std::int32_t{company.error}, 0) << "a copy: the field is packed";
    }
}

TEST_F(CompanyList, FillsTheCompanyRecordAtItsByteOffsets) {
    const std::string folder = programDir();
    PARAM_EMPRESAS count{folder.c_str(), 0, 0, {}};
    ASSERT_EQ(query(ERPLINK_OP_COMPANY_COUNT, &count), 1);
    // A 177-byte record: company number 1 at 0, every other byte 0xEE.
    unsigned char bytes[177];
    // The filler shows which bytes the operation writes: one that still holds 0xEE afterwards was
    // left alone.
    std::memset(bytes, 0xEE, sizeof bytes);
    const unsigned char one[4] = {1, 0, 0, 0};
    std::memcpy(bytes, one, 4);
    ASSERT_EQ(query(ERPLINK_OP_COMPANY_DATA, bytes), 1);
    const std::string name = sa::erpfixture::kCompanyName;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 16, 60),
              name + std::string(60 - name.size(), ' '));
    const std::string data = dataDir();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 88, data.size() + 1),
              data + std::string(1, '\0'));
    EXPECT_EQ(bytes[168], 1) << "the company file's byte 202 of record 6k is 'S'";
    const unsigned char noError[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes + 169, noError, 4), 0);
    // These are the first and last bytes of the three ranges the operation must not touch: 4 to
    // 15, 76 to 87 and 173 to 176.
    for (std::size_t at : {4u, 15u, 76u, 87u, 173u, 176u})
        EXPECT_EQ(bytes[at], 0xEE) << "reserved and unfilled bytes stay: " << at;
    // The folder's field runs from 88 to 167, but the part after the terminator is not cleared, so
    // a caller must stop at the terminator.
    EXPECT_EQ(bytes[88 + data.size() + 1], 0xEE) << "only the folder and its terminator";
}

// The offsets follow from the field sizes with no padding: 16 + 60 = 76, + 12 = 88, + 80 = 168, +
// 1 = 169, + 4 = 173, + 4 = 177. A four-byte error at 169 needs a packed structure; default
// alignment would move it and break callers that pass raw bytes.
TEST_F(CompanyList, TheCompanyRecordsHaveTheirLayout) {
    EXPECT_EQ(sizeof(PARAM_EMPRESA), 177u);
    EXPECT_EQ(offsetof(PARAM_EMPRESA, company), 0u);
    EXPECT_EQ(offsetof(PARAM_EMPRESA, name), 16u);
    EXPECT_EQ(offsetof(PARAM_EMPRESA, unused), 76u);
    EXPECT_EQ(offsetof(PARAM_EMPRESA, dataDir), 88u);
    EXPECT_EQ(offsetof(PARAM_EMPRESA, flag), 168u);
    EXPECT_EQ(offsetof(PARAM_EMPRESA, error), 169u);
    EXPECT_EQ(offsetof(PARAM_EMPRESA, reserved2), 173u);
}

TEST_F(CompanyList, CountsOneCompanyForNineRecordsAndNoneForEight) {
    const std::string folder = programDir();
    // A company takes six records after the first three, so the count is (inUse - 3) / 6 rounded
    // down: 9 gives 1, 15 gives 2, and 8 gives 0 because its group is incomplete.
    for (auto [inUse, companies] : {std::pair{9, 1}, {8, 0}, {3, 0}, {0, 0}, {15, 2}}) {
        SCOPED_TRACE(inUse);
        // The file gets at least one record, so the case with none in use still has a record 1 to
        // read.
        writeCompanyFile(m_erp / "empresaw.varo", inUse, std::max(inUse, 1));
        PARAM_EMPRESAS record{folder.c_str(), -1, -1, {}};
        const std::int32_t result = query(ERPLINK_OP_COMPANY_COUNT, &record);
        if (inUse == 0) {
            // Record 1 names record 0, which the file does not have: it cannot open.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(record.error, 139);
            continue;
        }
        // A result of 0 does not mean failure by itself: a readable file without companies also
        // gives 0, and error 0 is what sets it apart.
        EXPECT_EQ(result, companies > 0 ? 1 : 0);
        EXPECT_EQ(record.count, companies);
        EXPECT_EQ(record.error, 0);
    }
}

TEST_F(CompanyList, NamesNothingWhenTheCompanyFileCannotBeOpenedAndLeavesTheCount) {
    // Without a dictionary there is no company file to open.
    BaseLib::UnLoadFileDescription();
    PARAM_NOM_EMPRESAS names{};
    // With no file to open, the call returns the count field just as it found it. The 77 shows
    // that this result is no proof of success; the null names pointer is what tells.
    names.count = 77;
    EXPECT_EQ(DameNomEmpresas(&names), 77);
    EXPECT_EQ(names.names, nullptr);
    EXPECT_EQ(query(ERPLINK_OP_COMPANY_NAMES, nullptr), 0);
}

// One failing situation: arrange spoils a freshly built company, then the operation must answer 0
// and leave the given code in the record's error field. The company number matters to the data
// operation alone.
struct ListCase {
    const char* what;
    int operation;
    std::function<void(const fs::path& erp)> arrange;
    std::string folder;  // "-" the fixture's program folder
    std::int32_t company;
    std::int32_t error;
};

TEST_F(CompanyList, AnswerEveryErrorThatCanBeProvoked) {
    // In the cases that cannot be opened, the file claims 30 records in use but holds 10. Company
    // 2 fails because the fixture has one company, and 0 because numbering starts at 1.
    const ListCase cases[] = {
        {"count: no folder and no App Paths entry", ERPLINK_OP_COMPANY_COUNT,
         [](const fs::path&) { removeAppPath(); }, "", 0, 136},
        {"count: no company file in the folder", ERPLINK_OP_COMPANY_COUNT,
         [](const fs::path& erp) { fs::remove(erp / "empresaw.varo"); }, "-", 0, 149},
        {"count: a folder too long to be the program folder", ERPLINK_OP_COMPANY_COUNT,
         [](const fs::path&) {}, "/" + std::string(90, 'p'), 0, 149},
        {"count: a program without the dictionary", ERPLINK_OP_COMPANY_COUNT,
         [](const fs::path& erp) { writeProgram(erp / "ErpWin.exe", "3.00", false); }, "-", 0, 135},
        {"count: a company file that cannot be opened", ERPLINK_OP_COMPANY_COUNT,
         [](const fs::path& erp) { writeCompanyFile(erp / "empresaw.varo", 30, 10); }, "-", 0, 139},
        {"data: a company file that cannot be opened", ERPLINK_OP_COMPANY_DATA,
         [](const fs::path& erp) { writeCompanyFile(erp / "empresaw.varo", 30, 10); }, "-", 1, 139},
        {"data: a company above the count", ERPLINK_OP_COMPANY_DATA, [](const fs::path&) {}, "-", 2,
         132},
        {"data: company 0", ERPLINK_OP_COMPANY_DATA, [](const fs::path&) {}, "-", 0, 132},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilt for every case, because the one before may have removed the company file, cut it
        // short or replaced the program.
        sa::erpfixture::writeProgram(m_erp);
        fs::remove(m_erp / "empresaw.varo");
        sa::erpfixture::writeCompany({m_erp, m_data, 1});
        const std::string folder = c.folder == "-" ? programDir() : c.folder;
        if (c.operation == ERPLINK_OP_COMPANY_DATA) {
            // The data operation uses the folder and dictionary the count loaded.
            PARAM_EMPRESAS count{folder.c_str(), 0, 0, {}};
            // This must precede arrange: the count needs an intact file, and the damage done
            // afterwards is then met by the data operation itself.
            ASSERT_EQ(query(ERPLINK_OP_COMPANY_COUNT, &count), 1);
        }
        c.arrange(m_erp);
        Boxes boxes;
        if (c.operation == ERPLINK_OP_COMPANY_COUNT) {
            // The -5 is a mark: a failed count must leave it there, so a caller cannot mistake it
            // for a fresh figure.
            PARAM_EMPRESAS record{folder.c_str(), -5, -1, {}};
            EXPECT_EQ(query(c.operation, &record), 0);
            EXPECT_EQ(record.error, c.error);
            EXPECT_EQ(record.count, -5) << "no count on failure";
        } else {
            PARAM_EMPRESA record{};
            record.company = c.company;
            EXPECT_EQ(query(c.operation, &record), 0);
            EXPECT_EQ(std::int32_t{record.error}, c.error);
        }
    }
}

TEST_F(CompanyList, CountingAnotherFolderLeavesTheOpenCompanyAsItWas) {
    setAppPath(m_erp.string());
    PARAM_CONEXION conexion = this->conexion();
    ASSERT_EQ(conecta(conexion), 1);
    sa::test::TempDir other("other");
    sa::erpfixture::build({other / "erp", other / "erp" / "datos01", 1});
    // Gives the other folder a different name for the customers file. If counting there replaced
    // the open company's settings, entry 22 would no longer read "CLIEee".
    writeSettings(other / "erp", 1, "[CLIE]\r\nnombre=OTRO\r\n");
    const std::string folder = (other / "erp").string();
    PARAM_EMPRESAS count{folder.c_str(), 0, 0, {}};
    ASSERT_EQ(query(ERPLINK_OP_COMPANY_COUNT, &count), 1);
    // Without a connection, a count leaves its own folder in SubdirExe; with a company open, the
    // earlier folders must be back, since the company's later file access depends on them.
    EXPECT_EQ(std::string(BaseLib::SubdirExe), programDir());
    EXPECT_EQ(std::string(BaseLib::subdir), dataDir());
    ASSERT_NE(BaseLib::arch_sys, nullptr);
    EXPECT_STREQ(BaseLib::arch_sys[22].nomDisco, "CLIEee") << "the open company's settings";
}

}  // namespace
}  // namespace erplinktest
