// ERP files on an SQL server, reached through an alias of the engine: records and the
// control row with its reservation in BLOQUEO, the temporary alias that carries the
// user's name, the server kinds' number and text rules, and the key index's positioning
// by SQL statements. The same cases run against SQLite's ODBC driver (erpfiles_tests)
// and against a PostgreSQL server of the program's own (erpfiles_pg_tests, built with
// ERPFILES_TEST_POSTGRES), which also checks the login and two stations reserving one
// control row.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ErpTestSupport.h"
#include "StatementCutter.h"
#include "bde/BdeEngine.h"
#include "bde/tests/BdeTestSupport.h"
#include "erpfiles/ArchControl.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDatBDE.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubFlat.h"
#include "erpfiles/ZubIdxBDE.h"
#include "erpfiles/ZubUtil.h"
#include "erpfixture/ErpFixture.h"
#include "pewriter/PeWriter.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fixture = sa::erpfixture;
namespace bt = sa::bde::test;
using erptest::BoxRecorder;
using erptest::Station;

// SetUp stores the encoded record layout as RcData resource kLayout, the control layout of two
// counters as kControl and the wider one as kControl + 1. Tables are then built with these same
// numbers.
constexpr short kLayout = 100;
// The sum of the field widths in layout(): 5 + 10 + 3 + 8 + 2 + 4 + 1 + 1 = 34. A change to one
// field must be carried into this constant and into the offsets in record().
constexpr short kLength = 34;
constexpr short kControl = 200;
constexpr const char* kUser = "ADMIN";
constexpr const char* kPassword = "secreto";

// CLAVE text 5, NOMBRE text 10, FECHA date, SALDO double, CANT int16, NUM unsigned
// int32, LETRA char, and one spare byte.
fixture::FieldLayout layout() {
    // In each entry the third number after the name is the width in bytes, and the fields follow
    // one another without gaps. So FECHA starts at 15, SALDO at 18, CANT at 26, NUM at 28 and
    // LETRA at 32, the offsets record() and the tests use.
    return {"CLIE",
            {{"CLAVE", 2, 0, 5, false},
             {"NOMBRE", 2, 0, 10, false},
             {"FECHA", 3, 0, 3, false},
             {"SALDO", 11, 0, 8, false},
             {"CANT", 7, 0, 2, false},
             {"NUM", 35, 0, 4, false},
             {"LETRA", 1, 0, 1, false},
             {"RESERVA", 39, 0, 1, false}}};
}

// Builds the raw bytes of one record as layout() lays them out. Key and name are padded with
// blanks and must not exceed 5 and 10 bytes: a longer one makes the unsigned subtraction wrap, and
// the string constructor throws. Byte 33, the spare one, stays zero.
std::string record(const std::string& key, const std::string& name, fech date, double saldo,
                   std::int16_t cant, std::uint32_t num, char letra) {
    std::string bytes(kLength, '\0');
    bytes.replace(0, 5, key + std::string(5 - key.size(), ' '));
    bytes.replace(5, 10, name + std::string(10 - name.size(), ' '));
    // The numbers are copied bytewise because their offsets are not aligned for their types, such
    // as the double at 18.
    std::memcpy(bytes.data() + 15, &date, 3);
    std::memcpy(bytes.data() + 18, &saldo, 8);
    std::memcpy(bytes.data() + 26, &cant, 2);
    std::memcpy(bytes.data() + 28, &num, 4);
    bytes[32] = letra;
    return bytes;
}

#ifdef ERPFILES_TEST_POSTGRES
// The server database of the running test.
std::string& currentDatabase() {
    // A function's static, set by serverSource() and read by otherProgram(), so that both speak of
    // the same database.
    static std::string name;
    return name;
}
#endif

// A new, empty server database for one test.
std::string serverSource(const std::filesystem::path& dir) {
#ifdef ERPFILES_TEST_POSTGRES
    (void)dir;
    // Counts on across the tests of one process, which gives the names erp1, erp2 and so on: no
    // test meets the tables of an earlier one.
    static int databases = 0;
    bt::PgServer& pg = bt::pgServer();
    // The user is added once, before the first database, since the later databases on the same
    // server are handed to that same user.
    if (databases == 0)
        pg.addUser(kUser, kPassword);
    const std::string name = "erp" + std::to_string(++databases);
    pg.addDatabase(name, kUser);
    // Kept for otherProgram(), whose callers pass just a folder and not the database's name.
    currentDatabase() = name;
    return pg.source(name);
#else
    // The file lies in the test's own temporary folder, which is enough to make it new for each
    // test.
    return bt::sqliteSource(dir / "erp.db");
#endif
}

// Runs SQL on the test's server database through a connection of its own, as another
// program would: psql on the PostgreSQL server, a second SQLite connection on the
// file SQLite's ODBC driver serves.
void otherProgram(const std::filesystem::path& dir, const std::string& sql) {
#ifdef ERPFILES_TEST_POSTGRES
    (void)dir;
    bt::pgServer().sql(sql, currentDatabase());
#else
    // Opened for reading and writing without the create flag, so a wrong path fails here instead
    // of making an empty database. A failed ASSERT leaves this function but not the test that
    // called it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "erp.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // The station's own connection may hold the file's lock for a moment; SQLite then retries for
    // up to 2000 ms before it answers busy.
    sqlite3_busy_timeout(db, 2000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    // SQLite allocates the message, so it must be freed with sqlite3_free, which accepts the null
    // pointer left by a statement that went well.
    sqlite3_free(error);
    sqlite3_close(db);
#endif
}

// Sets the login that the tables opened from now on use. The two global buffers are allocated on
// first use and kept afterwards; one that is already there must hold at least 80 bytes. Longer
// texts are cut to 79 characters and the closing zero.
void setUser(const char* user, const char* password) {
    for (char** buffer : {&BaseLib::nameUsr, &BaseLib::passUsr}) {
        if (*buffer == nullptr)
            *buffer = new char[80]();
        // Clears the whole buffer, so that nothing of a longer earlier name stays behind the new
        // one's end.
        std::memset(*buffer, 0, 80);
    }
    std::snprintf(BaseLib::nameUsr, 80, "%s", user);
    std::snprintf(BaseLib::passUsr, 80, "%s", password);
}

// Gives each test a program folder with its resources, an empty server database and four aliases
// on it. The members are initialised in the order written, so dir has to stay ahead of program,
// which is built from it.
struct ServerTables : testing::Test {
    sa::test::TempDir dir{"srv"};
    std::string program = (dir / "prog").string() + "/";
    std::string source;

    void SetUp() override {
        std::filesystem::create_directories(dir / "prog");
        // The folder, ending in a slash, and the stem set next together match the ErpWin.exe
        // written further down.
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", program.c_str());
        std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
        BaseLib::num_emp = 1;
        sa::pewriter::PeWriter writer;
        writer.add(sa::pe::ResourceType::RcData, kLayout, fixture::encodeFieldLayout(layout()));
        // Control layouts: the two counters, and the same with a rate and a date more.
        writer.add(sa::pe::ResourceType::RcData, kControl,
                   erptest::controlLayout({{"NUM_REGS", 35, 4}, {"ULT_CLV", 35, 4}}));
        // These fields take 4 + 4 + 8 + 3 = 19 bytes. The tests open control tables of this layout
        // with a length of 20, which leaves one spare byte at the end.
        writer.add(sa::pe::ResourceType::RcData, kControl + 1,
                   erptest::controlLayout(
                       {{"NUM_REGS", 35, 4}, {"ULT_CLV", 35, 4}, {"TASA", 9, 8}, {"ALTA", 3, 3}}));
        writer.write(dir / "prog" / "ErpWin.exe");
        // Has to come before the aliases are configured, as each of them carries this source.
        source = serverSource(dir.path());
        std::vector<std::pair<std::string, std::string>> many;
        // Thirty options besides the alias's ordinary entries take LLENO over the limit of 31 that
        // the temporary alias test checks.
        for (int i = 0; i < 30; ++i)
            many.push_back({"OPCION" + std::to_string(i), "x"});
        // ERP and ORA name the user that setUser() sets. OTRO and LLENO name another one, which is
        // what makes a temporary alias necessary. All four lead to the same database, ORA under
        // the Oracle driver's rules.
        bt::configureAliases(dir.path(), {{"ERP", "MSSQL", source, kUser, {}},
                                          {"ORA", "ORACLE", source, kUser, {}},
                                          {"OTRO", "MSSQL", source, "OTRO", {}},
                                          {"LLENO", "MSSQL", source, "OTRO", many}});
        setUser(kUser, kPassword);
    }
    void TearDown() override {
        BaseLib::DescargaBDE();
        // Each test has a database of its own: no connection is kept for the next.
        ZubCierraBasesDatos();
        // The login is global, so it is emptied lest the next test start with this one's.
        setUser("", "");
    }

    // The bound of a wait on another station's reservation, in seconds.
    void waitBound(const char* seconds) {
        // Opened for appending, so what the configuration already holds stays. A test that
        // configures its aliases anew calls this afterwards.
        std::ofstream out(dir / "engine.cfg", std::ios::app);
        out << "[SYSTEM\\INIT]\nRESERVATION WAIT=" << seconds << "\n";
    }
    // Makes the object for "alias/name" with no control name of its own, whose control table is
    // then the name with an H after it, such as CLIE01H. The database is opened here already, but
    // the table must still be made with Crea.
    std::unique_ptr<ZubDatBDE> table(const char* alias, short kind, const char* name = "CLIE01") {
        return std::make_unique<ZubDatBDE>((std::string(alias) + "/" + name).c_str(), "", kind,
                                           kLength, kLayout, 0);
    }
    // The value of BLOQUEO in a control table.
    std::int64_t bloqueo(sa::bde::Database* db, const char* control) {
        // Reads through a cursor of its own, so the value is the one in the table and not one a
        // ZubDatBDE object remembers.
        std::unique_ptr<sa::bde::Cursor> c;
        EXPECT_EQ(sa::bde::Cursor::open(db, control, true, c), 0);
        EXPECT_EQ(c->next(), 0);
        sa::bde::Value v;
        // Columns count from 1, so the number of columns is the position of the last one, where
        // BLOQUEO stands. This also makes the helper fail when another column has slipped behind
        // it.
        c->getField(static_cast<int>(c->fields().size()), v);
        // The number comes as a double or as a 64-bit integer, depending on the column's type.
        // Anything else, a NULL included, makes the std::get below throw.
        if (const auto* d = std::get_if<double>(&v))
            return static_cast<std::int64_t>(*d);
        return std::get<std::int64_t>(v);
    }
};

// Follows one table from its creation through a round trip of records to the control row: first
// its columns and index, then taking and releasing the reservation, and last the repair of a flag
// left behind.
TEST_F(ServerTables, RecordsReadBackAndTheControlRowCarriesTheReservationInBloqueo) {
    BoxRecorder boxes;
    auto t = table("ERP", ZUB_DRV_MSSQL);
    ASSERT_NE(t->GetDBHandle(), nullptr);
    EXPECT_STREQ(t->GetTableType(), "MSSQL");
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t->Abre(), 0);
    // Each record holds values that a conversion could spoil: 4000000000 lies above the signed
    // 32-bit limit of 2147483647, one name has a zero byte inside, one date is all zeros. The last
    // name is split into two literals because the "a" after \xD1 would otherwise be read as
    // another hex digit.
    const std::vector<std::string> records = {
        record("1", "Uno", {5, 3, 124}, 10.25, -3, 4000000000u, 'A'),
        record("2", std::string("D\0s", 3), {29, 2, 124}, -0.5, 12, 1, 'B'),
        record("ABC",
               "\xD1"
               "and\xFA",
               {0, 0, 0}, 1e9, 0, 0, ' '),
    };
    // Data records count from 1, since number 0 stands for the control record. The last argument
    // of Esc is 1 for a new record and 0 when rewriting one that exists.
    for (std::size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(t->Esc(static_cast<unsigned>(i + 1), const_cast<char*>(records[i].data()), 1, 1),
                  0);
    // Closed before reading, so the reads below have to open the table again by themselves.
    t->Cierra(0);
    char buffer[kLength];
    // Walks from the last record to the first, so a read cannot succeed just by stepping forward.
    // The test comes before the decrement, so the body sees 2, 1 and 0 and the unsigned counter
    // does not wrap inside it.
    for (std::size_t i = records.size(); i-- > 0;) {
        ASSERT_EQ(t->Lee(static_cast<unsigned>(i + 1), buffer, 1, 0), 0) << i;
        EXPECT_EQ(std::string(buffer, kLength), records[i]) << i;
    }
    // The control table: CLAVE first, with its unique index, and BLOQUEO last.
    std::vector<sa::bde::FieldDesc> columns;
    ASSERT_EQ(sa::bde::tableFields(t->GetDBHandle(), "CLIE01H", columns), 0);
    ASSERT_EQ(columns.size(), 4u);
    // Names are compared without regard to case because servers differ in it: PostgreSQL folds
    // unquoted names to lower case.
    EXPECT_EQ(::strcasecmp(columns.front().name.c_str(), "CLAVE"), 0);
    EXPECT_EQ(::strcasecmp(columns.back().name.c_str(), "BLOQUEO"), 0);
    std::vector<sa::bde::IndexDesc> indexes;
    ASSERT_EQ(sa::bde::tableIndexes(t->GetDBHandle(), "CLIE01H", indexes), 0);
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(::strcasecmp(indexes[0].name.c_str(), "CLIE01H_PRIMARIO"), 0);
    EXPECT_TRUE(indexes[0].unique);

    // Record 0 is the control row; the second argument is 1 to take the reservation and 0 to give
    // it back.
    ASSERT_TRUE(t->Reserva(0, 1, 0));
    EXPECT_EQ(bloqueo(t->GetDBHandle(), "CLIE01H"), 1) << "the reservation is BLOQUEO 1";
    char control[kLength] = {};
    ASSERT_EQ(t->Lee(0, control, 1, 0), 0);
    // The two counters fill bytes 0 to 7, so byte 8 is where a further column would show up if the
    // read passed it on.
    EXPECT_EQ(control[8], 0) << "BLOQUEO never reaches the record";
    ASSERT_TRUE(t->Reserva(0, 0, 0));
    EXPECT_EQ(bloqueo(t->GetDBHandle(), "CLIE01H"), 0);
    EXPECT_TRUE(t->Reserva(0, 0, 0)) << "a release without a reservation";

    // The repair never clears a reservation whose holder runs (this process)...
    ASSERT_TRUE(t->Reserva(0, 1, 0));
    // A second object for the same table, in the process that holds the reservation. The repair
    // has to judge by whether the holder runs, not by whether this object took the reservation.
    auto repaired = table("ERP", ZUB_DRV_MSSQL);
    EXPECT_EQ(repaired->VerificaArchivo(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(bloqueo(t->GetDBHandle(), "CLIE01H"), 1);
    ASSERT_TRUE(t->Reserva(0, 0, 0));
    // ...and clears, once, a BLOQUEO another program left at 1 without a holder.
    otherProgram(dir.path(), "UPDATE CLIE01H SET BLOQUEO = 1");
    // Answers 1 when it cleared something and 0 when there was nothing to do; the message box
    // appears just in the first case.
    EXPECT_EQ(repaired->VerificaArchivo(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Archivo CLIE01H, error corregido");
    EXPECT_EQ(boxes.boxes()[0].caption, "Posible error de bloqueo");
    EXPECT_EQ(bloqueo(repaired->GetDBHandle(), "CLIE01H"), 0);
    EXPECT_EQ(repaired->VerificaArchivo(), 0) << "nothing left to clear";
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// Runs the Oracle rules through the ORA alias, whose server is still the test's own. They show in
// the columns' types and in the text stored for an empty field.
TEST_F(ServerTables, OracleKeepsItsIntegersAsNumbersAndNoEmptyText) {
    BoxRecorder boxes;
    auto t = table("ORA", ZUB_DRV_ORACLE, "o.CLIE02");
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0)
        << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text);
    EXPECT_EQ(sa::bde::tableExists(t->GetDBHandle(), "CLIE02"), 0) << "the owner is dropped";
    ASSERT_EQ(t->Abre(), 0);
    std::string zeros = record("1", "", {1, 1, 124}, 0, -2, 4000000000u, 'A');
    // Overwrites the blanks that record() put in NOMBRE, bytes 5 to 14, with zeros. This is the
    // empty text that has to be stored as blanks.
    std::memset(zeros.data() + 5, 0, 10);
    ASSERT_EQ(t->Esc(1, zeros.data(), 1, 1), 0);
    // Places the object's cursor on row 1, whose column is then looked at without the conversion
    // to a record.
    ASSERT_EQ(t->Lee(1, zeros.data(), 1, 1), 0);
    sa::bde::Value value;
    sa::bde::Cursor* cursor = t->GetHandle();
    // GetColumna turns a field's place in the layout, counted from 0, into a column number counted
    // from 1. Field 1 is NOMBRE.
    cursor->getField(t->GetColumna(1), value);
    EXPECT_EQ(std::get<std::string>(value), std::string(10, ' ')) << "a text of zeros is blanks";
    // Fields 4 and 5 are CANT and NUM, the 16-bit and 32-bit integers. The vector of columns
    // counts from 0, hence the 1 taken off the column number.
    for (short field : {short{4}, short{5}}) {
        std::vector<sa::bde::FieldDesc> columns = cursor->fields();
        EXPECT_EQ(columns[static_cast<std::size_t>(t->GetColumna(field) - 1)].type,
                  sa::bde::FieldType::Float)
            << "an integer is a number";
    }
    char back[kLength];
    t->Cierra(0);
    ASSERT_EQ(t->Lee(1, back, 1, 0), 0);
    EXPECT_EQ(std::string(back, kLength), zeros) << "the record as written, 4000000000 too";
}

TEST_F(ServerTables, ATemporaryAliasCarriesTheUsersNameToTheServer) {
    BoxRecorder boxes;
    // ERP names the same user that setUser() set, so the alias can be used as it stands.
    auto same = table("ERP", ZUB_DRV_MSSQL);
    EXPECT_STREQ(same->GetDBName(), "ERP") << "the alias names the user already";
    auto other = table("OTRO", ZUB_DRV_MSSQL);
    ASSERT_NE(other->GetDBHandle(), nullptr);
    const std::string made = other->GetDBName();
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // generated name begins with A.
    ASSERT_EQ(made.rfind('A', 0), 0u) << made;
    EXPECT_EQ(sa::bde::aliasDriverType(made), "MSSQL");
    auto list = sa::bde::configList("\\DATABASES\\" + made + "\\DB OPEN");
    EXPECT_FALSE(list) << "a temporary alias is the session's, not the configuration's";
    // Asks for a different table through the same alias; the equal handles show that the temporary
    // alias and its connection are shared.
    auto again = table("OTRO", ZUB_DRV_MSSQL, "CLIE02");
    EXPECT_EQ(again->GetDBHandle(), other->GetDBHandle()) << "one database per database name";
    EXPECT_TRUE(boxes.boxes().empty());
    // An alias of more than 31 entries makes none.
    auto full = table("LLENO", ZUB_DRV_MSSQL);
    EXPECT_EQ(full->GetDBHandle(), nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("Driver no soportado"), std::string::npos);
}

// Checks both the answers and the SQL text behind them. In key order the five rows are A Dos (5),
// A Uno (2), B Alfa (4), B Zeta (1) and C Tres (3), while their record numbers follow the order of
// insertion.
TEST_F(ServerTables, AnMssqlIndexFindsItsEndsAndPartialKeysByStatements) {
    auto t = table("ERP", ZUB_DRV_MSSQL);
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t->Abre(), 0);
    struct Row {
        const char* key;
        const char* name;
    };
    const Row rows[] = {{"B", "Zeta"}, {"A", "Uno"}, {"C", "Tres"}, {"B", "Alfa"}, {"A", "Dos"}};
    for (unsigned n = 1; n <= 5; ++n) {
        std::string r = record(rows[n - 1].key, rows[n - 1].name, {1, 1, 124}, 0, 0, 0, 'A');
        ASSERT_EQ(t->Esc(n, r.data(), 1, 1), 0);
    }
    // The key is CLAVE and NOMBRE one after the other, 5 + 10 = 15 bytes; keys passed to the
    // searches must have that length.
    ZubIdxBDE index(t.get(), "ERP/CLIE101", "CLAVE+NOMBRE", 15);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(index.Abre(), 0);
    // A record number of 0 means no current position: moving with 1 then finds the first key and
    // moving with 0 the last.
    unsigned found = 0;
    ASSERT_TRUE(index.Mueve(&found, 1));
    EXPECT_EQ(index.LastStatement(),
              "select * from CLIE01 where CLAVE IN (select min(CLAVE) from CLIE01) and NOMBRE "
              "IN (select min(NOMBRE) from CLIE01 where  CLAVE IN (select min(CLAVE) from "
              "CLIE01))");
    EXPECT_EQ(found, 5u) << "A, Dos";
    std::string walk;
    // The row already found is added before each move, and the loop ends when Mueve finds no
    // further key, leaving 5, 2, 4, 1, 3.
    do
        walk += std::to_string(found);
    while (index.Mueve(&found, 1));
    EXPECT_EQ(walk, "52413") << "the walk goes on in key order from the row found";
    found = 0;
    ASSERT_TRUE(index.Mueve(&found, 0));
    EXPECT_EQ(found, 3u) << "the last key, by maximums";

    // A partial key: CLAVE padded with blanks to its 5 bytes, then ten zero bytes for a NOMBRE
    // that is not given. The statement therefore compares CLAVE alone and takes the smallest
    // NOMBRE under it.
    const std::string b = std::string("B    ") + std::string(10, '\0');
    found = 0;
    EXPECT_TRUE(index.BuscaPrimeraParcial(b.c_str(), &found, 1));
    EXPECT_EQ(found, 4u) << "B, Alfa";
    EXPECT_EQ(index.LastStatement(),
              "select * from CLIE01 where NOMBRE IN (select min(NOMBRE) from CLIE01 where "
              "(CLAVE = ?)) and (CLAVE = ?)");
    EXPECT_TRUE(index.BuscaUltimaParcial(b.c_str(), &found, 1));
    EXPECT_EQ(found, 1u) << "B, Zeta";
    const std::string d = std::string("D    ") + std::string(10, '\0');
    // A number that no row has, so that an unwanted change to it would show.
    found = 7;
    EXPECT_FALSE(index.BuscaPrimeraParcial(d.c_str(), &found, 1));
    EXPECT_EQ(found, 7u) << "nothing found leaves the record as it was";
    // This search can move the record number even though it answers false: found goes from 7 to 1,
    // the row B Zeta.
    EXPECT_FALSE(index.BuscaParcialPrimitiva(b.c_str(), &found, 1, 0))
        << "the primitive search compares the whole key";
    EXPECT_EQ(found, 1u) << "and stands on the last row of the partial key";

    // A server's key check on insert searches the very key.
    const std::string taken = std::string("A    ") + "Uno       ";
    EXPECT_FALSE(index.Alta(taken.c_str(), 9));
    const std::string free = std::string("A    ") + "Cuatro    ";
    EXPECT_TRUE(index.Alta(free.c_str(), 9));
    index.Cierra(0);
}

// First limits a table to the rows of a statement and writes through that view, then filters it
// together with a second table. The change made in the first half decides the result of the
// second.
TEST_F(ServerTables, TheQueryModeRunsOnTheServerAndJoinsAsAJoin) {
    auto t = table("ERP", ZUB_DRV_MSSQL);
    auto other = table("ERP", ZUB_DRV_MSSQL, "CLIE02");
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(other->Crea(ZUB_MODE_SHARED_RW), 0);
    // Records 1 to 5 get the keys C, A, E, B, D with SALDO 10 to 50; the odd ones are named impar
    // and the even ones par. CLIE02 takes the keys at places 1 to 3 of this list.
    const char* keys[] = {"C", "A", "E", "B", "D"};
    for (unsigned n = 1; n <= 5; ++n) {
        std::string r =
            record(keys[n - 1], n % 2 ? "impar" : "par", {1, 1, 124}, n * 10.0, 0, n, 'A');
        ASSERT_EQ(t->Esc(n, r.data(), 1, 1), 0);
        if (n <= 3) {
            std::string o = record(keys[n], "x", {1, 1, 124}, 0, 0, 0, 'A');
            ASSERT_EQ(other->Esc(n, o.data(), 1, 1), 0);
        }
    }
    // SALDO > 20 leaves records 3, 4 and 5. Record 2 has exactly 20 and stays out, which is why
    // reading it below answers 1.
    char sql[] = "SELECT * FROM CLIE01 WHERE SALDO > 20 ORDER BY CLAVE";
    // Operation 3 starts the query mode with a statement and operation 2 ends it. In between, Lee
    // finds a record just when the statement's result contains it.
    t->OperaSQL(3, sql);
    ASSERT_TRUE(t->queryActive());
    char buffer[kLength];
    ASSERT_EQ(t->Lee(5, buffer, 1, 0), 0);
    EXPECT_EQ(buffer[0], 'D');
    EXPECT_EQ(t->Lee(2, buffer, 1, 0), 1) << "not in the result";
    ASSERT_EQ(t->Lee(4, buffer, 1, 0), 0);
    // NOMBRE is replaced in record 4, key B. The new name has to reach the table itself, as it is
    // read again after the query mode has ended.
    std::memcpy(buffer + 5, "cambiado  ", 10);
    ASSERT_EQ(t->Esc(4, buffer, 1, 0), 0);
    t->OperaSQL(2, nullptr);
    ASSERT_EQ(t->Lee(4, buffer, 1, 1), 0);
    EXPECT_EQ(std::string(buffer + 5, 10), "cambiado  ");

    // CLIE02 holds A, E and B: the join gives this table's rows with those keys.
    char clave[] = "CLAVE", nombre[] = "NOMBRE", joined[] = "CLIE02", a[] = "A",
         pattern[] = "?mpar";
    // Of the joined keys A, E and B, the comparison with A leaves E and B. The ? in the pattern
    // stands for one character, so ?mpar matches impar but not cambiado, and E remains.
    std::vector<DAT_FILTRO> filters = {{clave, nullptr, nullptr, OP_IGUAL, 0, a, 0, 0},
                                       {clave, joined, nullptr, OP_MAYOR, 2, a, 1, 0},
                                       {nombre, nullptr, nullptr, OP_LIKE, 2, pattern, 1, 0}};
    char order[] = "CLIE01.CLAVE";
    ASSERT_EQ(t->Ordena(filters.data(), 3, order), 1);
    std::string rows;
    // LeeSigSort fills the buffer with the next row in order and answers false after the last.
    while (t->LeeSigSort(buffer))
        rows += buffer[0];
    EXPECT_EQ(rows, "E") << "E (impar) is joined; B was changed, A is not above A";
    // Ordena may leave allocated memory in condicion, and it belongs to the caller, who frees it
    // after the rows have been read.
    for (DAT_FILTRO& f : filters)
        ZubFarFree(f.condicion);
    t->Cierra(0);
    other->Cierra(0);
}

TEST_F(ServerTables, TheFlatInterfaceMakesAServersTableAndItsIndexes) {
    // Answers null on failure, and ZubUltimoError then tells why.
    ZubFil* file = NewZubDat("ERP/CLIE05", "", kLength, ZUB_DRV_MSSQL, kLayout, 0, nullptr);
    ASSERT_NE(file, nullptr) << ZubUltimoError();
    EXPECT_EQ(file->TipoFile(), ZUB_KIND_DAT_BDE_EXCEP);
    EXPECT_EQ(file->GetTipoDrv(), ZUB_DRV_MSSQL);
    ASSERT_EQ(file->Crea(ZUB_MODE_SHARED_RW), 0);
    std::string r = record("A", "Uno", {1, 1, 124}, 1.5, 0, 1, 'A');
    ASSERT_EQ(file->Esc(1, r.data(), 1, 1), 0);
    char back[kLength];
    // The flat functions answer 1 on success, while the methods Lee and Esc answer 0.
    EXPECT_EQ(LeeZubDat(file, 1, back), 1);
    EXPECT_EQ(std::string(back, kLength), r);
    EXPECT_EQ(Primero(file), 1u);
    ZubFil* keys = NewZubIdx(file, "ERP/CLIE105", "CLAVE", 5);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->TipoFile(), ZUB_KIND_IDX_BDE_EXCEP);
    ASSERT_EQ(keys->Crea(ZUB_MODE_SHARED_RW), 0);
    std::uint32_t found = 0;
    EXPECT_EQ(BuscaZubIdx(keys, "A    ", &found), 1);
    EXPECT_EQ(found, 1u);
    // MASCARA is not a field of layout(), yet it makes no ordinary index: this name selects the
    // mask index kind.
    ZubFil* masks = NewZubIdx(file, "ERP/CLIE205", "MASCARA", 4);
    ASSERT_NE(masks, nullptr);
    EXPECT_EQ(masks->TipoFile(), ZUB_KIND_IDX_MASC_BDE_EXCEP);
    // The indexes were made on the data file, so they are deleted before it.
    DelZubFil(&masks);
    DelZubFil(&keys);
    DelZubFil(&file);
}

TEST_F(ServerTables, ANullReservationFlagCountsAsFree) {
    BoxRecorder boxes;
    // Keeps the test short should the NULL be taken for a reservation: the wait would end after a
    // second and the update would fail.
    waitBound("1");
    auto t = table("ERP", ZUB_DRV_MSSQL);
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t->Abre(), 0);
    otherProgram(dir.path(), "UPDATE CLIE01H SET BLOQUEO = NULL");
    std::string r = record("1", "Uno", {1, 1, 124}, 0, 0, 0, 'A');
    char key[] = "1    ";
    // g_actualiza answers the number of the record written, here 1 for the first one added, and 0
    // when it gives up. Record 0 is passed because the new record has no number yet.
    EXPECT_EQ(g_actualiza(t.get(), nullptr, 0, r.data(), key, 5, ZUB_ACT_ALTA, 0, nullptr), 1u);
    EXPECT_TRUE(boxes.boxes().empty()) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text);
    // The release writes a real 0 and does not bring the NULL back.
    EXPECT_EQ(bloqueo(t->GetDBHandle(), "CLIE01H"), 0);
}

TEST_F(ServerTables, AStationKilledWhileReservedIsTakenOverOnceProvenGoneAndNeverWhileItRuns) {
    BoxRecorder boxes;
    auto t = table("ERP", ZUB_DRV_MSSQL);
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t->Abre(), 0);
    // The other station opens the server through an alias of its own name, so that its
    // connection is its own after the fork.
    bt::configureAliases(
        dir.path(), {{"ERP", "MSSQL", source, kUser, {}}, {"ERP2", "MSSQL", source, kUser, {}}});
    waitBound("1");
    // The inner pointer is filled when the step runs in the other process, so the connection is
    // made there. The shared outer pointer keeps the object alive after the step returns, and the
    // reservation with it.
    auto theirs = std::make_shared<std::unique_ptr<ZubDatBDE>>();
    Station other({
        [=] {
            BoxRecorder quiet;
            *theirs =
                std::make_unique<ZubDatBDE>("ERP2/CLIE01", "", ZUB_DRV_MSSQL, kLength, kLayout, 0);
            return (*theirs)->Abre() == 0 && (*theirs)->Reserva(0, 1, 0);
        },
    });
    ASSERT_TRUE(other.step());

    // While the holder runs: waited for the bound, refused with the message, nothing
    // written, and the repair leaves it.
    std::string r = record("1", "Uno", {1, 1, 124}, 0, 0, 0, 'A');
    char key[] = "1    ";
    // The update has to reserve the control row first. The holder is alive, so the wait runs out
    // after a second and 0 comes back.
    EXPECT_EQ(g_actualiza(t.get(), nullptr, 0, r.data(), key, 5, ZUB_ACT_ALTA, 0, nullptr), 0u);
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(
        boxes.boxes()[0].text,
        "El archivo CLIE01H est\xC3\xA1 reservado por otra estaci\xC3\xB3n, intente de nuevo");
    char control[kLength] = {};
    ASSERT_EQ(t->Lee(0, control, 1, 0), 0);
    // The first 8 bytes are the two counters: still zero, as after Crea.
    EXPECT_EQ(std::string(control, 8), std::string(8, '\0')) << "nothing written";
    char row[kLength];
    EXPECT_EQ(t->Lee(1, row, 1, 0), 1);
    EXPECT_EQ(t->VerificaArchivo(), 0) << "never cleared while its holder runs";
    EXPECT_EQ(bloqueo(t->GetDBHandle(), "CLIE01H"), 1);

    // The holder killed: the next station takes the reservation over and writes.
    other.kill();
    boxes.clear();
    ASSERT_EQ(t->Abre(), 0);
    EXPECT_EQ(g_actualiza(t.get(), nullptr, 0, r.data(), key, 5, ZUB_ACT_ALTA, 0, nullptr), 1u);
    for (const auto& box : boxes.boxes())
        ADD_FAILURE() << box.text;
    EXPECT_EQ(bloqueo(t->GetDBHandle(), "CLIE01H"), 0) << "and gives it back";
    ASSERT_EQ(t->Lee(0, control, 1, 0), 0);
    // The record count stands in the first 4 bytes of the control record, and the one successful
    // insertion has raised it to 1.
    std::int32_t count = 0;
    std::memcpy(&count, control, 4);
    EXPECT_EQ(count, 1);
}

// The number a statement that counts answers.
std::int64_t countOf(sa::bde::Database* db, const std::string& statement) {
    std::unique_ptr<sa::bde::Cursor> c;
    EXPECT_EQ(sa::bde::Cursor::openStatement(db, statement, {}, c), 0);
    sa::bde::Value v;
    if (!c || c->next() != 0 || c->getField(1, v) != 0)
        return -1;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    const auto* n = std::get_if<std::int64_t>(&v);
    return n ? *n : -1;
}

// One column of record 1 of a table as the table holds it.
sa::bde::Value columnOf(sa::bde::Database* db, const char* table, const char* name) {
    std::unique_ptr<sa::bde::Cursor> c;
    EXPECT_EQ(sa::bde::Cursor::open(db, table, true, c), 0);
    if (!c || c->next() != 0)
        return {};
    sa::bde::Value v;
    for (std::size_t i = 0; i < c->fields().size(); ++i)
        if (::strcasecmp(c->fields()[i].name.c_str(), name) == 0)
            c->getField(static_cast<int>(i + 1), v);
    return v;
}

// The station changes LETRA alone, from a copy that is out of date by the time it is written. The
// update must send just the changed column, or the old copy would undo the other program's work.
TEST_F(ServerTables, AnotherProgramsChangesBetweenOurReadAndOurWriteAreNeverWrittenOver) {
    BoxRecorder boxes;
    auto t = table("ERP", ZUB_DRV_MSSQL);
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t->Abre(), 0);
    std::string written = record("1", std::string("D\0s", 3), {5, 3, 124}, 1.0, 2, 3, 'A');
    ASSERT_EQ(t->Esc(1, written.data(), 1, 1), 0);
    // With 20 rounds LETRA runs from B to U, and the minutes in the statement stay below 60.
    constexpr int kRounds = 20;
    char buffer[kLength];
    for (int round = 1; round <= kRounds; ++round) {
        ASSERT_EQ(t->Lee(1, buffer, 1, 0), 0);
        // Between our read and our write another program changes a text (without the
        // blanks our records pad it with), a time of day, a float of more decimals than
        // a record keeps, and a number.
        const std::string n = std::to_string(round);
        // The minute gets a leading zero below 10: round 7 writes 10:07:00 and round 20 writes
        // 10:20:00. NUM is raised rather than set, so one lost update in any round would show in
        // the final sum.
        otherProgram(dir.path(), "UPDATE CLIE01 SET NOMBRE = 'N" + n +
                                     "', FECHA = '2024-03-05 10:" + (round < 10 ? "0" : "") + n +
                                     ":00', SALDO = " + n + ".123456789123, NUM = NUM + 1 " +
                                     "WHERE NUM_REG = 1");
        // Built from the buffer read before the other program's statement, so apart from LETRA it
        // still holds the old values.
        std::string changed(buffer, kLength);
        changed[32] = static_cast<char>('A' + round);
        char key[] = "1    ";
        ASSERT_EQ(
            g_actualiza(t.get(), nullptr, 1, changed.data(), key, 5, ZUB_ACT_MODIFICA, 0, nullptr),
            1u)
            << round;
    }
    sa::bde::Database* db = t->GetDBHandle();
    // Without trailing blanks: had the station written NOMBRE back, the text would come padded to
    // 10 characters.
    EXPECT_EQ(columnOf(db, "CLIE01", "NOMBRE"), sa::bde::Value(std::string("N20")));
    const auto stamp = columnOf(db, "CLIE01", "FECHA");
    std::int32_t day = 0, milliseconds = 0;
    ASSERT_TRUE(std::holds_alternative<sa::bde::Timestamp>(stamp));
    ASSERT_TRUE(
        sa::bde::decodeTimestamp(std::get<sa::bde::Timestamp>(stamp).value, day, milliseconds));
    EXPECT_EQ(milliseconds, (10 * 60 + 20) * 60 * 1000) << "the time of day stays";
    EXPECT_EQ(columnOf(db, "CLIE01", "SALDO"), sa::bde::Value(20.123456789123));
    // Starts at 3 and gains 1 in each of the 20 rounds, which makes 23.
    EXPECT_EQ(columnOf(db, "CLIE01", "NUM"), sa::bde::Value(std::int64_t{3 + kRounds}));
    EXPECT_EQ(columnOf(db, "CLIE01", "LETRA"), sa::bde::Value(std::string(1, 'A' + kRounds)));
    // The record reads as the other program left it, with bytes no column carries.
    t->Cierra(0);
    auto fresh = table("ERP", ZUB_DRV_MSSQL);
    char back[kLength];
    ASSERT_EQ(fresh->Lee(1, back, 1, 0), 0);
    double saldo = 0;
    std::memcpy(&saldo, back + 18, 8);
    EXPECT_EQ(std::string(back + 5, 10), "N20       ");
    EXPECT_EQ(saldo, 20.123456789123);
    EXPECT_TRUE(boxes.boxes().empty());
}

// Here the writing object cannot compare with the bytes it read. It must compare with the row as
// it now stands, converted to a record, and leave alone each column whose converted value matches.
TEST_F(ServerTables, AModifyWithoutItsReadAtHandNeverWritesBackWhatAnotherProgramWrote) {
    // A record whose copy as read is not at hand when it is written: read before a
    // walk over more records than an object keeps, or read through another object.
    // Its columns hold what another program wrote, which reads as the record's bytes
    // only after a conversion.
    BoxRecorder boxes;
    struct Case {
        const char* what;
        bool walk;
    };
    // Ten more than the number of read copies one object keeps, so reading records 2 to last
    // pushes record 1's copy out.
    const int last = static_cast<int>(ZubDatBDE::kImages) + 10;
    for (const Case& c :
         {Case{"read before a long walk", true}, Case{"read through another object", false}}) {
        SCOPED_TRACE(c.what);
        auto t = table("ERP", ZUB_DRV_MSSQL);
        // Both cases use the same table name. The count of one row further down holds in the
        // second case just because Crea replaces the table the first one filled.
        ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
        ASSERT_EQ(t->Abre(), 0);
        std::string written = record("1", "ANA", {5, 3, 124}, 1.0, 2, 3, 'A');
        ASSERT_EQ(t->Esc(1, written.data(), 1, 1), 0);
#ifdef ERPFILES_TEST_POSTGRES
        otherProgram(dir.path(),
                     "INSERT INTO CLIE01 (NUM_REG, CLAVE) SELECT i, CAST(i AS "
                     "VARCHAR) FROM generate_series(2, " +
                         std::to_string(last) + ") AS i");
#else
        // Starts at 2 and stops once i reaches last, the same range generate_series covers in the
        // PostgreSQL variant.
        otherProgram(dir.path(),
                     "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM "
                     "n WHERE i < " +
                         std::to_string(last) +
                         ") INSERT INTO CLIE01 (NUM_REG, CLAVE) SELECT i, i FROM n");
#endif
        // Each of these values changes when it is turned into a record's bytes: N1 is padded with
        // blanks, the date field has no place for 10:30, and an int16 cannot express NULL. Writing
        // the converted bytes back would lose the originals.
        otherProgram(dir.path(),
                     "UPDATE CLIE01 SET NOMBRE = 'N1', FECHA = '2024-03-05 10:30:00', "
                     "SALDO = 1.123456789123, CANT = NULL WHERE NUM_REG = 1");
        auto reader = c.walk ? nullptr : table("ERP", ZUB_DRV_MSSQL);
        if (reader) {
            ASSERT_EQ(reader->Abre(), 0);
        }
        // In the first case the table reads its own record; in the second another object reads it,
        // and t has no copy of it as read.
        ZubDatBDE& reads = reader ? *reader : *t;
        char buffer[kLength];
        ASSERT_EQ(reads.Lee(1, buffer, 1, 0), 0);
        char other[kLength];
        // Runs just in the first case; the condition on c.walk ends it at once in the second.
        for (int n = 2; c.walk && n <= last; ++n)
            ASSERT_EQ(t->Lee(static_cast<unsigned>(n), other, 1, 0), 0) << n;
        // Byte 32 is LETRA, the one field the station means to change.
        buffer[32] = 'Z';
        ASSERT_EQ(t->Esc(1, buffer, 1, 0), 0);

        sa::bde::Database* db = t->GetDBHandle();
        EXPECT_EQ(columnOf(db, "CLIE01", "NOMBRE"), sa::bde::Value(std::string("N1")));
        const auto stamp = columnOf(db, "CLIE01", "FECHA");
        std::int32_t day = 0, milliseconds = 0;
        ASSERT_TRUE(std::holds_alternative<sa::bde::Timestamp>(stamp));
        ASSERT_TRUE(
            sa::bde::decodeTimestamp(std::get<sa::bde::Timestamp>(stamp).value, day, milliseconds));
        EXPECT_EQ(milliseconds, (10 * 60 + 30) * 60 * 1000) << "the time of day stays";
        EXPECT_EQ(columnOf(db, "CLIE01", "SALDO"), sa::bde::Value(1.123456789123));
        // Asked with IS NULL in the statement, since a cursor's value would first have to be told
        // apart from a number.
        EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM CLIE01 WHERE NUM_REG = 1 AND CANT IS NULL"), 1)
            << "the NULL stays";
        EXPECT_EQ(columnOf(db, "CLIE01", "LETRA"), sa::bde::Value(std::string("Z")));
        if (reader)
            reader->Cierra(0);
        t->Cierra(0);
    }
    EXPECT_TRUE(boxes.boxes().empty()) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text);
}

// The same rule for the control record: the writer has to change the count without touching a date
// whose time of day the record cannot carry.
TEST_F(ServerTables, AControlRecordWrittenWithoutItsReadKeepsTheTimeOfDayAnotherProgramWrote) {
    BoxRecorder boxes;
    // Serves here to supply the database handle; the control table is handled through the
    // ArchControl objects.
    ZubDatBDE t("ERP/CTL01", nullptr, ZUB_DRV_MSSQL, kLength, kLayout, 0);
    const char* control = "CTL01H";
    ArchControl made(t.GetDBHandle(), ZUB_DRV_MSSQL, control, 20, kControl + 1);
    ASSERT_EQ(made.Crea(ZUB_MODE_SHARED_RW), 0);
    made.Cierra(0);
    otherProgram(dir.path(),
                 std::string("UPDATE ") + control + " SET ALTA = '2024-03-05 10:30:00'");
    // One object reads the control record; another, which never read it, writes it
    // back with its count changed.
    ArchControl reader(t.GetDBHandle(), ZUB_DRV_MSSQL, control, 20, kControl + 1);
    // Opened like the reader but never used to read, so it has no earlier copy to compare with
    // when Esc is called.
    ArchControl writer(t.GetDBHandle(), ZUB_DRV_MSSQL, control, 20, kControl + 1);
    ASSERT_EQ(reader.Abre(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(writer.Abre(ZUB_MODE_SHARED_RW), 0);
    char record[20] = {};
    ASSERT_EQ(reader.Lee(record), 0);
    const std::int32_t count = 25;
    // Changes the first 4 bytes, NUM_REGS, and leaves the bytes of ALTA as the reader got them,
    // without the 10:30.
    std::memcpy(record, &count, 4);
    ASSERT_EQ(writer.Esc(record), 0);
    EXPECT_EQ(columnOf(t.GetDBHandle(), control, "NUM_REGS"), sa::bde::Value(std::int64_t{25}));
    const auto stamp = columnOf(t.GetDBHandle(), control, "ALTA");
    std::int32_t day = 0, milliseconds = 0;
    ASSERT_TRUE(std::holds_alternative<sa::bde::Timestamp>(stamp));
    ASSERT_TRUE(
        sa::bde::decodeTimestamp(std::get<sa::bde::Timestamp>(stamp).value, day, milliseconds));
    EXPECT_EQ(milliseconds, (10 * 60 + 30) * 60 * 1000) << "the time of day stays";
    reader.Cierra(0);
    writer.Cierra(0);
}

// Repeats one rebuild and stops it one statement later each time, until a round runs to its end.
// After each stop a new station must still find the counters 25 and 7, whatever state the table
// was left in.
TEST_F(ServerTables, AControlTableRebuiltByAStationStoppedAtAnyStatementKeepsItsCounters) {
    BoxRecorder boxes;
    bool completed = false;
    // The limit of 400 ends the loop should the rebuild never complete, and the last check then
    // fails.
    for (long cut = 1; !completed && cut < 400; ++cut) {
        SCOPED_TRACE(cut);
        {
            // A control table of the older layout, its counters 25 and 7.
            ZubDatBDE t("ERP/CTL01", "CTL01H", ZUB_DRV_MSSQL, kLength, kLayout, kControl);
            // Each round starts again from a table of the older layout, replacing the rebuilt one
            // of the round before.
            ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
            char control[kLength] = {};
            const std::int32_t count = 25, last = 7;
            std::memcpy(control, &count, 4);
            std::memcpy(control + 4, &last, 4);
            ASSERT_EQ(t.Esc(0, control, 1, 0), 0);
            t.Cierra(0);
        }
        // Connections are closed before the fork, because parent and child would otherwise share
        // one and disturb each other's traffic.
        ZubCierraBasesDatos();
        // The station rebuilding it for the newer layout stops right after statement
        // number `cut`.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            BoxRecorder quiet;
            ZubDatBDE theirs("ERP/CTL01", nullptr, ZUB_DRV_MSSQL, kLength, kLayout, 0);
            ArchControl newer(theirs.GetDBHandle(), ZUB_DRV_MSSQL, "CTL01H", 20, kControl + 1);
            newer.Abre(ZUB_MODE_SHARED_RW);
            // Counting starts after the table is open, so cut 1 is the first statement of the
            // rebuild and not one of the opening.
            erptest::dieAfterStatements(cut, true);
            const bool rebuilt = newer.RestEstruc();
            // Switched off again so that no later statement can end the process before it reports
            // its result.
            erptest::dieAfterStatements(0);
            // Leaves without running the exit handlers and static destructors inherited from the
            // parent. Code 10 means rebuilt and 11 refused; a child stopped by the cut ends with
            // 0.
            std::_Exit(rebuilt ? 10 : 11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // The first round whose child gets through the whole rebuild ends the loop, after its
        // table has been checked as well.
        completed = WEXITSTATUS(status) == 10;
        ASSERT_TRUE(WEXITSTATUS(status) == 0 || completed) << WEXITSTATUS(status);

        // The next station finds the counters, rebuilding the table first when needed.
        ZubDatBDE t("ERP/CTL01", nullptr, ZUB_DRV_MSSQL, kLength, kLayout, 0);
        ArchControl newer(t.GetDBHandle(), ZUB_DRV_MSSQL, "CTL01H", 20, kControl + 1);
        // The answer may differ from 0 while the table still needs rebuilding; just 1 counts as a
        // failure here.
        ASSERT_NE(newer.Abre(ZUB_MODE_SHARED_RW), 1);
        // Must also succeed when there is nothing left to do, as in the last round, where the
        // child has already finished the rebuild.
        ASSERT_TRUE(newer.RestEstruc());
        char back[20] = {};
        ASSERT_EQ(newer.Lee(back), 0);
        std::int32_t count = 0, last = 0;
        std::memcpy(&count, back, 4);
        std::memcpy(&last, back + 4, 4);
        EXPECT_EQ(count, 25);
        EXPECT_EQ(last, 7);
        newer.Cierra(0);
        t.Cierra(0);
        ZubCierraBasesDatos();
    }
    EXPECT_TRUE(completed) << "the rebuild runs to its end once it is not stopped";
}

// A company's documents (headers and their lines in one file, the lines under the
// headers' layout) kept on the engine read back as the ERP's own file holds them.
TEST_F(ServerTables, ADocumentWithItsLinesReadsBackUnchangedOnAFolderAndOnTheServer) {
    const auto program = dir / "erp";
    fixture::writeProgram(program);
    const auto own = dir / "erp" / "propios";
    // Written without an engine store, this gives the ERP's own file, the reference for both cases
    // below.
    fixture::writeCompany({program, own, 1});
    std::ifstream in(own / "FACT.D01", std::ios::binary);
    const std::string documents{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
    struct Case {
        fixture::EngineStore store;
        std::string table;
    };
    const auto data = dir / "erp" / "datos01";
    // The same documents once as Paradox tables in a folder and once on the server, each with the
    // table name that reaches them.
    const std::vector<Case> cases = {
        {{ZUB_DRV_PARADOX, "", "", ""}, (data / "FACT01").string()},
        {{ZUB_DRV_MSSQL, "ERP", kUser, kPassword}, "ERP/FACT01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        fixture::writeCompany({program, data, 1}, {fixture::kVentas}, c.store);
        // Points from the folder made in SetUp to this test's program, whose file descriptions are
        // loaded next.
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s/",
                      program.string().c_str());
        ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
        // Refers into the loaded descriptions, so it is used before they are unloaded at the end
        // of the round.
        const DescArch& entry = BaseLib::arch_sys[fixture::kVentas];
        const auto length = static_cast<std::size_t>(entry.longitud);
        setUser(kUser, kPassword);
        ZubDatBDE t(c.table.c_str(), "", c.store.kind, entry.longitud, entry.recursos[0],
                    entry.recursos[1]);
        // The file's first record is the control record and is not counted: a file of 7 record
        // lengths holds 6 documents and lines. Record n therefore starts at n * length.
        const std::size_t count = documents.size() / length - 1;
        ASSERT_GT(count, 4u) << "headers and lines";
        for (unsigned n = 1; n <= count; ++n) {
            std::string back(length, '\0');
            ASSERT_EQ(t.Lee(n, back.data(), 1, 0), 0) << n;
            EXPECT_EQ(back, documents.substr(n * length, length)) << n;
        }
        t.Cierra(0);
        BaseLib::UnLoadFileDescription();
    }
}

// Grows a control table from two counters to four fields. The new columns must come before
// BLOQUEO, since that one is found by its place at the end.
TEST_F(ServerTables, AControlTableGainsColumnsBeforeBloqueoAndKeepsItsCounters) {
    BoxRecorder boxes;
    ZubDatBDE t("ERP/CTL01", "CTL01H", ZUB_DRV_MSSQL, kLength, kLayout, kControl);
    ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
    char control[kLength] = {};
    std::int32_t count = 25, last = 7;
    std::memcpy(control, &count, 4);
    std::memcpy(control + 4, &last, 4);
    ASSERT_EQ(t.Esc(0, control, 1, 0), 0);
    // The table is closed before its structure is changed through the other object.
    t.Cierra(0);

    ArchControl newer(t.GetDBHandle(), ZUB_DRV_MSSQL, "CTL01H", 20, kControl + 1);
    ASSERT_EQ(newer.Reestructura(), 0);
    std::vector<sa::bde::FieldDesc> columns;
    ASSERT_EQ(sa::bde::tableFields(t.GetDBHandle(), "CTL01H", columns), 0);
    std::string names;
    // Joins the names in upper case, as the server may answer them in lower case. The conversion
    // to unsigned char is needed because toupper is undefined for negative values.
    for (const auto& c : columns)
        for (char ch : c.name + " ")
            names += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(names, "CLAVE NUM_REGS ULT_CLV TASA ALTA BLOQUEO ") << "BLOQUEO stays last";
    EXPECT_EQ(newer.Reestructura(), 0) << "nothing more to add";
    ASSERT_EQ(newer.Abre(ZUB_MODE_SHARED_RW), 0);
    for (const auto& box : boxes.boxes())
        ADD_FAILURE() << box.caption << ": " << box.text;
    char back[20];
    // Filled with x, so that zeros found afterwards must have been put there by Lee.
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(newer.Lee(back), 0);
    std::memcpy(&count, back, 4);
    std::memcpy(&last, back + 4, 4);
    EXPECT_EQ(count, 25);
    EXPECT_EQ(last, 7);
    // Bytes 8 to 19: eight of TASA, three of ALTA and the spare one.
    EXPECT_EQ(std::string(back + 8, 12), std::string(12, '\0')) << "the new columns hold 0";
    ASSERT_TRUE(newer.Reserva(1, 0));
    EXPECT_EQ(bloqueo(t.GetDBHandle(), "CTL01H"), 1) << "the reservation is still BLOQUEO";
    ASSERT_TRUE(newer.Reserva(0, 0));
    newer.Cierra(0);
}

#ifdef ERPFILES_TEST_POSTGRES
// Goes through three logins: a wrong password corrected on the second try, a wrong one followed by
// a cancel, and no user at all. The recorder answers each login box with the next entry of logins
// and notes the alias it was asked for.
TEST_F(ServerTables, AWrongPasswordIsAskedAgainWithANewTemporaryAliasAndACancelEndsIt) {
    BoxRecorder boxes;
    setUser(kUser, "equivocada");
    boxes.logins = {std::make_pair(std::string(kUser), std::string(kPassword))};
    auto t = table("OTRO", ZUB_DRV_MSSQL);
    ASSERT_NE(t->GetDBHandle(), nullptr) << "opened with the password given the second time";
    ASSERT_EQ(boxes.loginsAsked.size(), 1u);
    EXPECT_EQ(boxes.loginsAsked[0], "OTRO") << "asked under the alias's own name";
    ASSERT_FALSE(boxes.boxes().empty());
    // The text is cut just before the accented letter, so the check does not depend on its
    // encoding.
    EXPECT_NE(boxes.boxes()[0].text.find("Clave de usuario inv"), std::string::npos)
        << boxes.boxes()[0].text;
    const std::string second = t->GetDBName();
    EXPECT_NE(second, "OTRO");
    // The corrected password is kept in the global, so tables opened later use it without asking.
    EXPECT_EQ(BaseLib::passUsr, std::string(kPassword));

    // Refused again, and cancelled: nothing opens.
    ZubCierraBasesDatos();
    t.reset();
    setUser(kUser, "equivocada");
    boxes.clear();
    boxes.loginsAsked.clear();
    // An empty answer stands for the user cancelling the box.
    boxes.logins = {std::nullopt};
    // Both error codes are reset, so that the one checked below comes from this attempt.
    ZubMngFil::Instance().SetCause(ZUB_ERR_NONE);
    ZubMngFil::Instance().SetReported(ZUB_ERR_NONE);
    auto cancelled = table("ERP", ZUB_DRV_MSSQL);
    EXPECT_EQ(cancelled->GetDBHandle(), nullptr);
    EXPECT_EQ(boxes.loginsAsked.size(), 1u);
    EXPECT_EQ(ZubMngFil::Instance().GetReported(), ZUB_ERR_LOGIN_CANCELLED)
        << "reported as the login cancelled";

    // No user known: the login is asked first.
    setUser("", "");
    boxes.loginsAsked.clear();
    boxes.logins = {std::make_pair(std::string(kUser), std::string(kPassword))};
    auto asked = table("ERP", ZUB_DRV_MSSQL, "CLIE03");
    EXPECT_NE(asked->GetDBHandle(), nullptr);
    EXPECT_EQ(boxes.loginsAsked.size(), 1u);
}

// Another session holds a lock in the database itself, which the BLOQUEO flag does not show. The
// update must give up after the bound, write nothing and leave no reservation behind.
TEST_F(ServerTables, ARowOrTheControlRowAnotherConnectionHoldsMakesTheStationGiveUpAtTheBound) {
    BoxRecorder boxes;
    waitBound("1");
    auto t = table("ERP", ZUB_DRV_MSSQL);
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t->Abre(), 0);
    std::string one = record("1", "Uno", {1, 1, 124}, 0, 0, 0, 'A');
    char key[] = "1    ";
    // Gives the table one row and a record count of 1; both must be unchanged after each case.
    ASSERT_EQ(g_actualiza(t.get(), nullptr, 0, one.data(), key, 5, ZUB_ACT_ALTA, 0, nullptr), 1u);
    struct Case {
        const char* what;
        const char* hold;
        short operation;
    };
    const Case cases[] = {
        {"the control row", "SELECT * FROM CLIE01H FOR UPDATE", ZUB_ACT_ALTA},
        {"a data row", "SELECT * FROM CLIE01 WHERE NUM_REG = 1 FOR UPDATE", ZUB_ACT_MODIFICA},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto held = dir / ("held" + std::to_string(++n));
        // The script locks the row and then touches a file, so the file's existence proves that
        // the lock is held. The sleep keeps the transaction, and with it the lock, for up to 20
        // seconds.
        const int holder =
            bt::pgServer().sqlInBackground(std::string("BEGIN;\n") + c.hold + ";\n\\! touch " +
                                               held.string() + "\nSELECT pg_sleep(20);\nCOMMIT;",
                                           currentDatabase());
        // Looks every 10 ms, at most 1000 times, so for about 10 seconds.
        for (int wait = 0; wait < 1000 && !std::filesystem::exists(held); ++wait)
            ::usleep(10000);
        ASSERT_TRUE(std::filesystem::exists(held)) << "the other connection holds its row";
        boxes.clear();
        char buffer[kLength];
        // A plain read is not held up by FOR UPDATE in PostgreSQL, so it succeeds while the row is
        // locked.
        ASSERT_EQ(t->Lee(1, buffer, 1, 0), 0);
        std::string changed(buffer, kLength);
        changed[32] = 'Z';
        // An insertion passes 0, having no number yet, and a change passes the number of the
        // existing row.
        const unsigned record = c.operation == ZUB_ACT_ALTA ? 0 : 1;
        EXPECT_EQ(
            g_actualiza(t.get(), nullptr, record, changed.data(), key, 5, c.operation, 0, nullptr),
            0u);
        int status = 0;
        // With WNOHANG, 0 means that the child still runs: the update came back before the lock
        // was released, not because of it.
        EXPECT_EQ(::waitpid(holder, &status, WNOHANG), 0)
            << "given up while the other connection still held its row";
        // Ends the sleeping session at once instead of waiting out its 20 seconds. Its own process
        // is excluded because this statement's text contains pg_sleep too.
        bt::pgServer().sql(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE "
            "'%pg_sleep%' AND pid <> pg_backend_pid();",
            currentDatabase());
        ::waitpid(holder, &status, 0);
        EXPECT_EQ(bloqueo(t->GetDBHandle(), "CLIE01H"), 0) << "the reservation went back";
        char control[kLength] = {};
        ASSERT_EQ(t->Lee(0, control, 1, 0), 0);
        std::int32_t count = 0;
        std::memcpy(&count, control, 4);
        EXPECT_EQ(count, 1) << "nothing written";
        ASSERT_EQ(t->Lee(1, buffer, 1, 1), 0);
        EXPECT_EQ(buffer[32], 'A') << "nothing written";
    }
}

// The second station is made to wait for a reservation the first one holds. It must then see the
// 41 written under that reservation, which proves that it got its turn after the release, and
// answer with 42.
TEST_F(ServerTables, TwoStationsReserveOneControlRowInTurn) {
    auto t = table("ERP", ZUB_DRV_MSSQL);
    ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t->Abre(), 0);
    // The other station opens the server through an alias of its own name, so that
    // its connection is its own after the fork.
    bt::configureAliases(
        dir.path(), {{"ERP", "MSSQL", source, kUser, {}}, {"ERP2", "MSSQL", source, kUser, {}}});
    // Shared by the three steps: the lambdas copy the outer pointer, so the object the first step
    // makes is there for the other two.
    auto theirs = std::make_shared<std::unique_ptr<ZubDatBDE>>();
    Station other({
        [=] {
            BoxRecorder quiet;
            *theirs =
                std::make_unique<ZubDatBDE>("ERP2/CLIE01", "", ZUB_DRV_MSSQL, kLength, kLayout, 0);
            return (*theirs)->Abre() == 0;
        },
        [=] { return (*theirs)->Reserva(0, 1, 0); },
        [=] {
            char control[kLength] = {};
            if ((*theirs)->Lee(0, control, 1, 0) != 0)
                return false;
            std::int32_t count = 0;
            std::memcpy(&count, control, 4);
            if (count != 41)
                return false;
            count = 42;
            std::memcpy(control, &count, 4);
            const bool written = (*theirs)->Esc(0, control, 1, 0) == 0;
            // The release comes first in the expression, so the reservation is given back even
            // when the write failed.
            return (*theirs)->Reserva(0, 0, 0) && written;
        },
    });
    ASSERT_TRUE(other.step());
    // Taken before the second station tries, so that its step is certain to meet a reserved row.
    ASSERT_TRUE(t->Reserva(0, 1, 0));
    // Starts the reserving step without waiting for it, as it cannot finish until this process
    // releases the row.
    other.start();
    EXPECT_FALSE(other.finished(400)) << "the second station waits in steps of 100 ms";
    char control[kLength] = {};
    std::int32_t count = 41;
    std::memcpy(control, &count, 4);
    // Written while the reservation is held and before it is released, so the waiting station
    // cannot read the old count.
    ASSERT_EQ(t->Esc(0, control, 1, 0), 0);
    ASSERT_TRUE(t->Reserva(0, 0, 0));
    EXPECT_TRUE(other.finished()) << "and gets the row once it is released";
    ASSERT_TRUE(other.step());
    EXPECT_TRUE(other.join());
    // Reads the control record again: the buffer still holds this station's own 41.
    ASSERT_EQ(t->Lee(0, control, 1, 0), 0);
    std::memcpy(&count, control, 4);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(bloqueo(t->GetDBHandle(), "CLIE01H"), 0);
}
#endif

}  // namespace
