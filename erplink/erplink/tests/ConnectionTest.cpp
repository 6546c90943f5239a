// Operations 0 and 1 on a fixture ERP, through the static library.
#include "ErpLinkTesting.h"

#include <cstring>
#include <functional>

#include "erpbase/Base.h"
#include "erpenv/ZubEnv.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubFil.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erpproc/ErpProc.h"

namespace erplinktest {
namespace {

using ErpConnection = FixtureErp;

// One connection is followed from conecta to disconnect. The values the call leaves in the record
// and in the static library's globals are compared with what was passed in, then a customer is
// read through ErpProc, and last the globals must be null again.
TEST_F(ErpConnection, OpensTheCompanyAndCopiesTheLoginBack) {
    PARAM_CONEXION record = conexion();
    // Starting from -1 makes the later check for 0 meaningful: it passes only if conecta itself
    // writes the field.
    record.error = -1;
    record.version[2] = 7;
    ASSERT_EQ(conecta(record), 1) << text(record.message ? record.message : "", 200);
    EXPECT_EQ(record.error, 0);
    EXPECT_EQ(text(record.user, 80), "ADMIN");
    EXPECT_EQ(text(record.password, 80), "secreto");
    EXPECT_EQ(text(BaseLib::nameUsr, 80), "ADMIN");
    // Fatal on failure, because the loop below calls through this pointer.
    ASSERT_NE(Base::LstArchs, nullptr);
    for (short n = 0; n <= 52; ++n)
        EXPECT_NE(Base::LstArchs->SacaLst(static_cast<unsigned short>(n)), nullptr) << n;
    EXPECT_EQ(Base::Version[0], 3);
    EXPECT_EQ(Base::Version[2], 7) << "further words copied as they are";
    EXPECT_EQ(BaseLib::EmpDat, 1);
    EXPECT_EQ(std::string(BaseLib::SubdirExe), programDir());
    EXPECT_EQ(std::string(BaseLib::subdir), dataDir());
    EXPECT_EQ(text(VaroLib::parm + 257, 79), dataDir());
    EXPECT_EQ(text(VaroLib::parm + 208, 18), "IEPS              ");
    const std::string name = sa::erpfixture::kCompanyName;
    // The blanks fill up to 60 characters, so the fixture's name may not be longer than that: the
    // subtraction is unsigned and would wrap to a huge count.
    EXPECT_EQ(std::string(ZubEnv::NomEmp), name + std::string(60 - name.size(), ' '))
        << "the name record's '@' padding made blanks";
    ASSERT_NE(VaroLib::CptoCxC, nullptr);
    EXPECT_EQ(VaroLib::CptoCxC->Cuantos(), 4);

    // ErpProc works on what the connection opened.
    char customer[ERP_OBTEN_CLIENTE] = {};
    EXPECT_EQ(ObtenCliente("    1", customer), 0);
    // The name is compared as exactly 22 characters from offset 4, so the check doesn't depend on
    // a terminator after it.
    EXPECT_EQ(std::string(customer + 4, 22), "Abarrotes La Esperanza");

    // Disconnecting goes through the operation number with the same record. Afterwards the shared
    // pointers must be null, and not merely released, since callers such as ObtenCliente have to
    // answer an error number when nothing is open.
    EXPECT_EQ(query(ERPLINK_OP_DISCONNECT, &record), 1);
    EXPECT_EQ(Base::LstArchs, nullptr);
    EXPECT_EQ(Base::indiceCxc, nullptr);
    EXPECT_EQ(VaroLib::CptoCxC, nullptr);
    EXPECT_EQ(BaseLib::nameUsr, nullptr);
    EXPECT_EQ(BaseLib::passUsr, nullptr);
    EXPECT_EQ(BaseLib::arch_sys, nullptr);
    EXPECT_EQ(ObtenCliente("    1", customer), ERP_ERR_ARCHIVOS) << "nothing open any more";
}

TEST_F(ErpConnection, AppendsTheSeparatorToTheFoldersInTheCallersRecord) {
    PARAM_CONEXION record = conexion();
    // Both folders go in without a trailing separator, while programDir() and dataDir() give them
    // with one. The comparisons after the connection therefore show that conecta writes the
    // completed text back into the caller's fields.
    put(record.programDir, m_erp.string());
    put(record.dataDir, m_data.string());
    ASSERT_EQ(conecta(record), 1);
    EXPECT_EQ(text(record.programDir, 80), programDir());
    EXPECT_EQ(text(record.dataDir, 80), dataDir());
    EXPECT_EQ(std::string(BaseLib::subdir), dataDir());
}

TEST_F(ErpConnection, TakesTheDataFolderOfTheCompanysParametersWhenNoneIsGiven) {
    PARAM_CONEXION record = conexion();
    // With the field empty, the folder expected in BaseLib::subdir can come only from the
    // company's own parameters.
    put(record.dataDir, "");
    ASSERT_EQ(conecta(record), 1);
    EXPECT_EQ(std::string(BaseLib::subdir), dataDir());
    EXPECT_EQ(text(record.dataDir, 80), "") << "the caller's field stays empty";
}

TEST_F(ErpConnection, FindsTheProgramFolderThroughItsAppPathsEntry) {
    // The entry is set without the separator too, and SubdirExe is still expected to end in one.
    // Unlike a folder given by the caller, one that was looked up is not written back to the
    // record.
    setAppPath(m_erp.string());
    PARAM_CONEXION record = conexion();
    put(record.programDir, "");
    ASSERT_EQ(conecta(record), 1);
    EXPECT_EQ(std::string(BaseLib::SubdirExe), programDir());
    EXPECT_EQ(text(record.programDir, 80), "") << "the lookup leaves the caller's text";
}

TEST_F(ErpConnection, KeepsTheReceivablesIndexByDateForACompanyThatDoesNotKeepThemByDocument) {
    // Parameter byte 26 comes from byte 41 of the company's record 6k - 1 (record 5).
    std::string bytes = sa::test::readFile(m_erp / "empresaw.varo");
    // Records are numbered from 1 and take 666 bytes, so record 5 starts at 4 x 666 = 2664 and the
    // byte changed is 2664 + 41 = 2705. The file must be rewritten before conecta, which reads the
    // parameters.
    bytes[4 * 666 + 41] = 'N';
    sa::test::writeFile(m_erp / "empresaw.varo", bytes);
    PARAM_CONEXION record = conexion();
    ASSERT_EQ(conecta(record), 1);
    // The 'N' shows in entry 3 of the file table: the key text holds the list of fields, a tab,
    // and then the index expression, both by date.
    EXPECT_EQ(BaseLib::arch_sys[3].longitud, 10);
    EXPECT_STREQ(BaseLib::arch_sys[3].llave,
                 "CCLIE+FECHA_APLI+CCONREFER+TIPO_MOV\t"
                 "CCLIE+DTOC(FECHA_APLI)+CCONREFER+STR(TIPO_MOV)");
    ASSERT_NE(Base::indiceCxc, nullptr);
    // Two objects stand for the same index file: the one in slot 3 of the list and this separate
    // one. Code that replaces or closes one must not assume it has dealt with the other.
    EXPECT_NE(Base::indiceCxc, Base::LstArchs->SacaLst(3)) << "the checked index object";
    EXPECT_EQ(fs::path(Base::indiceCxc->NameFile()), m_data / "CUEN1.X01");
}

TEST_F(ErpConnection, ConnectsTheOldRecordLayoutsToAThreeProgram) {
    // 2.5 and 2.6 are accepted although the fixture's program is a version 3; 2.4 is refused with
    // 152 in the error table below.
    for (std::int16_t minor : {5, 6}) {
        PARAM_CONEXION record = conexion();
        record.version[0] = 2;
        record.version[1] = minor;
        EXPECT_EQ(conecta(record), 1) << minor;
        EXPECT_EQ(Base::Version[1], minor);
        desconecta();
    }
}

TEST_F(ErpConnection, ClosesTheOpenCompanyBeforeConnectingAgainAndLeavesNoFileObjectsBehind) {
    PARAM_CONEXION record = conexion();
    ASSERT_EQ(conecta(record), 1);
    // The count after the first connection is the baseline. Reconnecting without disconnecting
    // must come back to the same number, so a file object left over from the previous company
    // would show up as growth on some turn.
    const short objects = ZubMngFil::Instance().Count();
    for (int turn = 0; turn < 3; ++turn) {
        // conecta writes into the record, so each turn starts from a new one and not from the
        // results of the last.
        record = conexion();
        ASSERT_EQ(conecta(record), 1);
        EXPECT_EQ(ZubMngFil::Instance().Count(), objects) << turn;
    }
    char customer[ERP_OBTEN_CLIENTE] = {};
    EXPECT_EQ(ObtenCliente("    2", customer), 0);
    desconecta();
    // Only a lower count is required after disconnecting, not zero.
    EXPECT_LT(ZubMngFil::Instance().Count(), objects);
}

TEST_F(ErpConnection, ReachesACompanyNumberedAboveOneHundred) {
    std::vector<sa::erpfixture::CompanyEntry> entries;
    // The company file lists 110 companies, but only number 105 gets its data files written.
    // Connecting to a neighbour by a wrongly computed number would therefore find no files to
    // open.
    for (int k = 1; k <= 110; ++k)
        entries.push_back(
            {k, "Empresa " + std::to_string(k), m_erp / ("datos" + std::to_string(k))});
    sa::erpfixture::writeCompanyEntries(m_erp, entries);
    sa::erpfixture::writeCompany({m_erp, m_erp / "datos105", 105});
    PARAM_CONEXION record = conexion(105);
    put(record.dataDir, "");
    ASSERT_EQ(conecta(record), 1) << text(record.message ? record.message : "", 200);
    EXPECT_EQ(BaseLib::EmpDat, 105);
    EXPECT_EQ(std::string(BaseLib::subdir), (m_erp / "datos105").string() + "/");
    // The company number is the extension's suffix: two digits for company 1, as in CLIE1.X01, and
    // three here.
    EXPECT_TRUE(fs::exists(m_erp / "datos105" / "CLIE.D105"));
    char customer[ERP_OBTEN_CLIENTE] = {};
    EXPECT_EQ(ObtenCliente("    1", customer), 0);
}

// ---- Every error of the connection that can be provoked --------------------------------

struct ConnectCase {
    const char* what;
    // Runs after the fixture is set up and before conecta, so it may damage the files under erp,
    // change the record, or both.
    std::function<void(FixtureErp&, const fs::path& erp, PARAM_CONEXION&)> arrange;
    std::int32_t error;
    const char* message;  // null: ErpProc's text of the number
};

// Each case breaks one thing in an otherwise valid company, so the number answered identifies the
// check that stopped the connection. Where two things are broken, the number shows which check
// comes first. A plain TEST is used because every case needs a new fixture of its own.
TEST(ConnectionErrors, AnswerTheirNumberAndTextInTheirOrder) {
    const ConnectCase cases[] = {
        {"no folder given and no App Paths entry",
         [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) {
             removeAppPath();
             put(r.programDir, "");
         },
         136, nullptr},
        {"an App Paths entry without its value",
         [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) {
             // An entry that exists but is empty answers the same 136 as a missing entry.
             setAppPath("");
             put(r.programDir, "");
         },
         136, nullptr},
        {"a program folder without room for its separator",
         [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) {
             // The text is 79 characters, which with its terminator fills the 80 bytes and leaves
             // none for the separator.
             put(r.programDir, "/" + std::string(78, 'p'));
         },
         133, nullptr},
        {"a program folder that fills its field without a terminator",
         [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) {
             std::memset(r.programDir, 'p', sizeof r.programDir);
         },
         133, nullptr},
        {"expected version 3.1",
         [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) { r.version[1] = 1; }, 152, nullptr},
        {"expected version 2.4",
         [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) {
             r.version[0] = 2;
             r.version[1] = 4;
         },
         152, nullptr},
        {"an ERP program of version 3.10",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             // 152 covers both sides of the version check: the version asked for in the record, as
             // in the two cases above, and the one read from the program file, as here.
             writeProgram(erp / "ErpWin.exe", "3.10", true);
         },
         152, nullptr},
        {"no ERP program (its version cannot be read)",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) { fs::remove(erp / "ErpWin.exe"); },
         152, nullptr},
        {"a file whose version reads but which is no program image",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             // The version check passes here, so the connection gets as far as loading the program
             // and answers 134 instead of 152.
             writeElfWithVersion(erp / "ErpWin.exe");
         },
         134, nullptr},
        {"a program without the file dictionary",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             // The version is an accepted one and the file loads, so that only the absent
             // dictionary is left to fail.
             writeProgram(erp / "ErpWin.exe", "3.00", false);
         },
         135, nullptr},
        {"company 0", [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) { r.company = 0; }, 132,
         nullptr},
        {"a company above the count",
         [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) { r.company = 2; }, 132, nullptr},
        {"no company file",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             fs::remove(erp / "empresaw.varo");
         },
         132, nullptr},
        {"a missing work file, even with the settings unreadable",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             // Two things are broken at once. The settings alone answer 138, as the next case
             // shows, so 143 proves that the work files are checked before the settings are
             // loaded.
             fs::remove(erp / "datos01" / "CLIE1.X01");
             writeSettings(erp, 1, "[ARCH13]\r\nruta=/" + std::string(100, 'x') + "\r\n");
         },
         143, "El archivo: CLIE1.X01 no existe "},
        {"the settings cannot be loaded",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             writeSettings(erp, 1, "[ARCH13]\r\nruta=/" + std::string(100, 'x') + "\r\n");
         },
         138, nullptr},
        {"the receivable concepts cannot be read",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             // The control record names more concepts than the file holds.
             std::string bytes = sa::test::readFile(erp / "datos01" / "CONC.D01");
             bytes.resize(bytes.size() - 50);
             sa::test::writeFile(erp / "datos01" / "CONC.D01", bytes);
         },
         138, nullptr},
        {"a data folder too long for the parameters",
         [](FixtureErp&, const fs::path&, PARAM_CONEXION& r) {
             // The same length in the program folder answers 133; for the data folder the failure
             // comes later, as 139.
             put(r.dataDir, "/" + std::string(78, 'd'));
         },
         139, nullptr},
        {"a file beyond the required ones missing",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             // This missing file is not named in the message as CLIE1.X01 is: it lies outside the
             // presence check and fails only when the files are opened.
             fs::remove(erp / "datos01" / "ACUM.D01");
         },
         139, nullptr},
        {"a required file kept on a server (not checked for presence, not served)",
         [](FixtureErp&, const fs::path& erp, PARAM_CONEXION&) {
             fs::remove(erp / "datos01" / "ARCH12.D01");
             writeSettings(erp, 1, "[ARCH12]\r\ntipo=ORACLE\r\n");
         },
         139, nullptr},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Deriving locally lets the fixture be created by hand inside a loop. TestBody must be
        // defined because it is pure virtual in testing::Test, and the using declarations make the
        // fixture's members reachable from outside the class.
        struct Case : FixtureErp {
            void TestBody() override {}
            using FixtureErp::conecta;
            using FixtureErp::conexion;
            using FixtureErp::m_erp;
            using FixtureErp::SetUp;
            using FixtureErp::TearDown;
        } fixture;
        // GoogleTest doesn't call SetUp and TearDown on an object made this way, so the loop calls
        // them itself, and conexion() has to wait until the folders exist.
        fixture.SetUp();
        Boxes boxes;
        PARAM_CONEXION record = fixture.conexion();
        c.arrange(fixture, fixture.m_erp, record);
        EXPECT_EQ(fixture.conecta(record), 0);
        EXPECT_EQ(record.error, c.error);
        ASSERT_NE(record.message, nullptr);
        if (c.message != nullptr) {
            EXPECT_STREQ(record.message, c.message);
            // Compares addresses, not text: the message for a missing file is the library's own
            // buffer and not a copy made for the caller.
            EXPECT_EQ(record.message, Base::ArchNoEnc);
        } else {
            EXPECT_STREQ(record.message, GetUlError(c.error));
        }
        // A refused connection must leave no file list behind, whichever step refused it.
        EXPECT_EQ(Base::LstArchs, nullptr);
        fixture.TearDown();
    }
}

}  // namespace
}  // namespace erplinktest
