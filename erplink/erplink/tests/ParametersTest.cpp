// The company's parameters: the record filled from the company file, and the exports
// that read it again before they answer.
#include "ErpLinkTesting.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "erpenv/ZubEnv.h"
#include "erpfiles/BaseLib.h"
#include "erplibshared/VaroLib.h"
#include "erpproc/ErpProc.h"

namespace erplinktest {
namespace {

constexpr std::size_t kRecord = 666;

// A company file laid out by hand: company 1's records 4 (6k-2), 5 (6k-1), 6 (6k),
// 7 (6k+1) and 9 (6k+3) with a known byte at every place the parameters come from;
// record 8 (6k+2) is all 0xFF and must not show anywhere.
std::string handMadeCompanyFile() {
    // Nine records filled with zeros, so a byte that no put() sets reads as 0. The checks on
    // unused places and on the zero tails of texts depend on that.
    std::string file(9 * kRecord, '\0');
    // Records are numbered from 1: record 5, offset 18 is byte 4 * 666 + 18 = 2682 of the file.
    auto at = [&](int record, std::size_t offset) -> char* {
        return file.data() + (record - 1) * kRecord + offset;
    };
    // A literal arrives here without its terminator and would be cut at an embedded zero, so the
    // byte patterns below hold none. Nothing checks the bounds: the caller keeps offset plus
    // length inside the record.
    auto put = [&](int record, std::size_t offset, std::string_view bytes) {
        std::memcpy(at(record, offset), bytes.data(), bytes.size());
    };
    // The 9 matches the number of records laid out here.
    put(1, 0, "    9");
    // R2, record 4: the name padded with '@', byte 64.
    put(4, 3, "Comercial Norte" + std::string(45, '@'));
    put(4, 64, "X");
    // R1, record 5.
    put(5, 18, "\x34\x12");
    // From here to offset 85 a byte lands 15 places lower in the parameter record: these 16 go to
    // 5..20, and offset 36 becomes parameter 21.
    put(5, 20, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10");
    put(5, 36, "S");  // parameter 21
    put(5, 41, "N");  // 26
    put(5, 49, "S");  // 34
    put(5, 76, "N");  // 61
    put(5, 81, "S");  // 66
    put(5, 85, "Z");  // 70
    // The shift of 15 ends here: these four bytes go to 136..139, and the folder that follows them
    // at 90 goes to 257.
    put(5, 86, "ABCD");
    put(5, 90, "C:\\VARO\\EMP01\\");
    put(5, 170, "a");
    put(5, 196, "b");
    put(5, 197, "\x22\x11");
    put(5, 215, "\x44\x33");
    // R3, record 6.
    put(6, 0, "Uno Doce ABC!");
    // The fifth text of record 6: they start 13 bytes apart, 4 * 13 = 52. The '!' put at offset 12
    // is the thirteenth byte of the first one and must be dropped, since 12 characters are taken.
    put(6, 52, "Cinco Cinco5");
    put(6, 117, "xyz");
    put(6, 202, "S");
    // Record 8 is not read.
    std::memset(at(8, 0), 0xFF, kRecord);
    // R4, record 7.
    put(7, 0, "Blvd. Norte 10");
    put(7, 60, "Monterrey");
    put(7, 120, "CNO990101AB1");
    // Names of 18 characters each, two to a put(). The first pair goes to 208, while the second
    // goes to two places, 1281 and 1462.
    put(7, 180, "Impuesto Uno      Impuesto Dos      ");
    put(7, 216, "Impuesto Tres     Impuesto Cuatro   ");
    put(7, 252, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10");
    // R5, record 9: the folio tables.
    put(9, 216,
        "\x02\x01"
        "F0000001");
    // Offsets 465 and 466 are neighbours that must stay so at 786 and 787, and 665 is the last
    // byte of the record. With the table's start at 216, all are shifted by 321.
    put(9, 465, "q");
    put(9, 466, "r");
    put(9, 665, "s");
    return file;
}

class CompanyParameters : public FixtureErp {
protected:
    // The dictionary of the fixture's program, loaded by counting the companies.
    void countCompanies() {
        const std::string folder = programDir();
        PARAM_EMPRESAS record{folder.c_str(), 0, 0, {}};
        // A failed ASSERT leaves only this helper; the calling test still goes on.
        ASSERT_EQ(query(ERPLINK_OP_COMPANY_COUNT, &record), 1);
    }
};

// Takes exactly n bytes, zeros included, where a conversion from a C string would stop at the
// first zero.
std::string bytes(const char* at, std::size_t n) {
    return std::string(at, n);
}

TEST_F(CompanyParameters, FillTheParameterRecordFromTheCompanysRecordsByteForByte) {
    sa::test::writeFile(m_erp / "empresaw.varo", handMadeCompanyFile());
    countCompanies();
    // A pattern other than zero, so that the zeros expected below prove that the call cleared
    // those bytes and did not just leave them alone.
    std::memset(VaroLib::parm, 0x77, VARO_PARM_SIZE);
    ASSERT_EQ(ObtenParamVaro(1), 1);
    const char* p = VaroLib::parm;
    EXPECT_EQ(p[0], 'X');
    EXPECT_EQ(bytes(p + 1, 2), "\x34\x12");
    EXPECT_EQ(bytes(p + 3, 2), std::string(2, '\0')) << "the user number is not filled";
    EXPECT_EQ(bytes(p + 5, 16), "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10");
    EXPECT_EQ(p[21], 'S');
    EXPECT_EQ(p[26], 'N');
    EXPECT_EQ(p[34], 'S');
    EXPECT_EQ(p[61], 'N');
    EXPECT_EQ(p[66], 'S');
    EXPECT_EQ(p[70], 'Z');
    EXPECT_EQ(bytes(p + 71, 13), std::string("Uno Doce ABC") + '\0') << "12 characters each";
    EXPECT_EQ(bytes(p + 123, 12), "Cinco Cinco5");
    EXPECT_EQ(bytes(p + 136, 4), "ABCD");
    EXPECT_EQ(bytes(p + 192, 3), "xyz");
    EXPECT_EQ(bytes(p + 208, 36), "Impuesto Uno      Impuesto Dos      ");
    EXPECT_EQ(bytes(p + 257, 79), "C:\\VARO\\EMP01\\" + std::string(79 - 14, '\0'));
    EXPECT_EQ(p[483], 'S');
    EXPECT_EQ(p[484], 'a');
    EXPECT_EQ(p[510], 'b');
    EXPECT_EQ(bytes(p + 517, 2), "\x22\x11");
    EXPECT_EQ(bytes(p + 535, 2), "\x44\x33");
    // The literal is in two pieces because a hex escape takes in every hex digit after it:
    // "\x01F0000001" would be read as a single escape.
    EXPECT_EQ(bytes(p + 537, 10),
              "\x02\x01"
              "F0000001");
    EXPECT_EQ(p[786], 'q');
    EXPECT_EQ(p[787], 'r');
    EXPECT_EQ(p[986], 's');
    EXPECT_EQ(bytes(p + 1281, 36), "Impuesto Tres     Impuesto Cuatro   ");
    EXPECT_EQ(bytes(p + 1317, 16),
              "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10");
    EXPECT_EQ(bytes(p + 1462, 36), "Impuesto Tres     Impuesto Cuatro   ")
        << "where the store programs read tax names 3 and 4";
    // Nearly all of these touch a filled field, so a copy one byte too long or misplaced shows:
    // 140 follows the four bytes at 136, 336 follows the 79 of the folder, 1280 precedes the names
    // at 1281.
    for (int unused : {83, 96, 140, 191, 195, 207, 244, 256, 336, 482, 511, 516, 987, 1280, 1333,
                       1461, 1498, 1583})
        EXPECT_EQ(p[unused], 0) << unused;
    // The cast matters where char is signed: 0xFF would then compare as -1 and never match.
    for (int i = 0; i < VARO_PARM_SIZE; ++i)
        EXPECT_NE(static_cast<unsigned char>(p[i]), 0xFF) << "record 6k+2 is not read: " << i;

    EXPECT_EQ(std::string(VaroLib::NomEmp), "Comercial Norte" + std::string(45, ' '));
    EXPECT_EQ(ZubEnv::NomEmp, VaroLib::NomEmp);
    // The source fields are 60 bytes apart, so the 61st byte checked here is the terminating zero.
    EXPECT_EQ(bytes(VaroLib::direc, 61), "Blvd. Norte 10" + std::string(47, '\0'));
    EXPECT_EQ(bytes(VaroLib::pobl, 61), "Monterrey" + std::string(52, '\0'));
    EXPECT_EQ(bytes(VaroLib::rfc_emp, 31), "CNO990101AB1" + std::string(19, '\0'));
    EXPECT_STREQ(BaseLib::NomSistema, "VARO-WINDOWS 3.0");
    EXPECT_STREQ(BaseLib::nomSistema, "Var");
    EXPECT_EQ(BaseLib::num_emp, 1);
    EXPECT_EQ(BaseLib::arch_sys[11].indiceDe, -32) << "parameter 61 'N': no duplicate folios";
}

TEST_F(CompanyParameters, AreNotReadForACompanyOutsideTheFile) {
    countCompanies();
    std::memset(VaroLib::parm, 0x77, VARO_PARM_SIZE);
    Boxes boxes;
    // Company 2 is the first one past the file: by the 6k-2 to 6k+3 layout its records would be 10
    // to 15.
    for (int company : {0, 2, -1}) {
        EXPECT_EQ(ObtenParamVaro(company), 0) << company;
        EXPECT_EQ(VaroLib::parm[0], 0x77) << "the record stays as it was";
    }
    EXPECT_TRUE(boxes.texts.empty()) << "records past the ones in use are never read";
}

TEST_F(CompanyParameters, AnswerTheYesNoQueriesOfTheCompanyInUseReadingItsFileEachTime) {
    PARAM_CONEXION record = conexion();
    ASSERT_EQ(conecta(record), 1);
    EXPECT_EQ(EsSecuencial(0, 1), 1);
    EXPECT_EQ(EsSecuencial(4, 1), 1);
    EXPECT_EQ(EsSecuencial(3, 2), 1);
    EXPECT_EQ(EsSecuencial(5, 1), 0) << "parameter 71 is blank";
    // Numbers far outside the record must answer 0, not index memory beyond it.
    EXPECT_EQ(EsSecuencial(30000, 1), 0);
    EXPECT_EQ(EsSecuencial(-300, 2), 0);
    EXPECT_EQ(Multimoneda(), 1);
    EXPECT_EQ(ClienteSec(), 1);
    EXPECT_EQ(MultiAlmacen(), 0);
    EXPECT_EQ(RedoMontos(), 0);
    EXPECT_EQ(vs_docto(12345), 1);
    EXPECT_EQ(GetParamEmp(), VaroLib::parm);

    // A change made in the ERP is seen at once: parameters 34 and 21 and 26 from record 5.
    std::string file = sa::test::readFile(m_erp / "empresaw.varo");
    // 4 * kRecord is the start of record 5, and offset 49 is parameter 34 (49 - 15), the one
    // MultiAlmacen answers from. There is no new connection after the write, so the new answers
    // can only come from reading the file again.
    file[4 * kRecord + 49] = 'S';
    file[4 * kRecord + 36] = 'S';
    file[4 * kRecord + 41] = 'N';
    // Record 6, offset 202 lands at 483 of the parameter record, and Multimoneda follows it.
    file[5 * kRecord + 202] = 'N';
    sa::test::writeFile(m_erp / "empresaw.varo", file);
    EXPECT_EQ(MultiAlmacen(), 1);
    EXPECT_EQ(RedoMontos(), 1);
    EXPECT_EQ(vs_docto(0), 0);
    EXPECT_EQ(Multimoneda(), 0);
}

TEST_F(CompanyParameters, KeepTheDataFolderInUseWhenTheyAreReadAgain) {
    const fs::path other = m_dir / "copia";
    fs::copy(m_data, other);
    PARAM_CONEXION record = conexion();
    put(record.dataDir, other.string() + "/");
    ASSERT_EQ(conecta(record), 1);
    // This query reads the company file again, and record 5 carries a data folder of its own. The
    // checks after it show that the folder given at the connection is not overwritten at 257; the
    // direct call to ObtenParamVaro below must respect it too.
    EXPECT_EQ(MultiAlmacen(), 0);
    EXPECT_EQ(text(VaroLib::parm + 257, 79), other.string() + "/");
    EXPECT_EQ(std::string(BaseLib::subdir), other.string() + "/");
    ASSERT_EQ(ObtenParamVaro(1), 1);
    EXPECT_EQ(text(VaroLib::parm + 257, 79), other.string() + "/");
}

TEST_F(CompanyParameters, CheckTheWarehouseBeforeAskingErpProc) {
    PARAM_CONEXION record = conexion();
    ASSERT_EQ(conecta(record), 1);
    // A value no query here should produce: still finding -1 at the end shows that refused queries
    // leave the caller's variable alone.
    double stock = -1;
    // The company still has a single warehouse here, which ErpProc answers with 121. Getting 122
    // instead shows that the range is checked first.
    for (std::int16_t warehouse : {100, -1, 1000}) {
        EXPECT_EQ(ExisteAlmacen(warehouse), 122) << warehouse;
        EXPECT_EQ(ExisteAlmacenP(warehouse, "A001", &stock), 122) << warehouse;
    }
    // Warehouse 1 is in range, so the 122 comes from the null product, again ahead of ErpProc's
    // 121.
    EXPECT_EQ(ExisteAlmacenP(1, nullptr, &stock), 122);
    EXPECT_EQ(ExisteAlmacen(1), 121) << "ErpProc: one warehouse only";
    EXPECT_EQ(ExisteAlmacenP(0, "A001", &stock), 121);
    std::string file = sa::test::readFile(m_erp / "empresaw.varo");
    file[4 * kRecord + 49] = 'S';
    sa::test::writeFile(m_erp / "empresaw.varo", file);
    EXPECT_EQ(ExisteAlmacen(1), 122) << "ErpProc: no stock in that warehouse";
    // With several warehouses allowed, a product missing from the warehouse gives 120, distinct
    // from the 122 of a warehouse without stock.
    EXPECT_EQ(ExisteAlmacenP(1, "A001", &stock), 120);
    EXPECT_EQ(stock, -1);
}

TEST_F(CompanyParameters, AProductInTheWarehouseAnswersOneWithItsStock) {
    sa::erpfixture::addWarehouseStock({m_erp, m_data, 1}, 3, "C003", 12.0);
    std::string file = sa::test::readFile(m_erp / "empresaw.varo");
    file[4 * kRecord + 49] = 'S';
    sa::test::writeFile(m_erp / "empresaw.varo", file);
    PARAM_CONEXION record = conexion();
    ASSERT_EQ(conecta(record), 1);
    double stock = -1;
    // Product keys as the store programs pass them: 16 characters.
    EXPECT_EQ(ExisteAlmacenP(3, "C003            ", &stock), ERPLINK_WAREHOUSE_FOUND);
    EXPECT_EQ(stock, 12.0);
    EXPECT_EQ(ExisteAlmacenP(3, "A001            ", &stock), 120);
    // Success differs between the two: ExisteAlmacen answers 0 for a warehouse with stock,
    // ExisteAlmacenP answers ERPLINK_WAREHOUSE_FOUND.
    EXPECT_EQ(ExisteAlmacen(3), 0);
}

TEST_F(CompanyParameters, ForwardTheBalanceQueriesToErpProc) {
    PARAM_CONEXION record = conexion();
    ASSERT_EQ(conecta(record), 1);
    double total = 0;
    // Keys are right-aligned with spaces, customers to 5 characters and documents to 7.
    // TotalizaFact returns a status and leaves the amount in total, whereas CXCSaldo returns the
    // amount itself.
    EXPECT_EQ(TotalizaFact("    1", "      1", &total), 0);
    EXPECT_NEAR(total, 32.2, 1e-9);
    EXPECT_NEAR(CXCSaldo("    1", "      1"), 32.2, 1e-9);
    NodoSaldo* entries = nullptr;
    EXPECT_EQ(CXCxClie("    1", &entries), 0);
    ASSERT_NE(entries, nullptr);
    // The list belongs to the caller, who releases it with free, not delete.
    std::free(entries);
    EXPECT_EQ(ClienteValido("    9", "A001", "       ", 1), ERP_ERR_CLIENTE);
    char customer[ERP_OBTEN_CLIENTE] = {};
    EXPECT_EQ(ObtenCliente("    9", customer), ERP_ERR_CLIENTE);
}

}  // namespace
}  // namespace erplinktest
