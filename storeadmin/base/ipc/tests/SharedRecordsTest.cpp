/*
 * Tests the two shared-memory records through which the programs talk: the 3238-byte open-store
 * record and the 12-byte table of handles. The layout tests fix the byte offsets and text limits
 * of the first, and the writer tests show which bytes each writer touches and what it leaves
 * alone. The handle tests follow a slot from being set to being cleared or going stale. Several
 * tests open a second block on the same memory or start the peer program, whose printed line tells
 * that its write is done before the test reads.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "testsupport/ChildProcess.h"

using namespace sa::storeadmin;
using namespace std::chrono_literals;
using sa::test::ChildProcess;

namespace {

// A record with a different value in every field.
OpenStoreRecord sampleRecord() {
    // The store number has four different bytes, so a wrong byte order shows up in the comparison.
    OpenStoreRecord r;
    r.storeNumber = 0x01020304;
    r.storesFolder = "/srv/mercalo/Tiendas";
    r.privateFolder = "/tmp/StoreAdmin/PrivDir/Tienda7";
    r.registrySession = "Sesion15";
    r.registryDatabase = "Ventas15";
    r.storeDatabase = "Ventas15Tiendas";
    r.empty1 = "";
    r.storesFolder2 = "/srv/mercalo/Tiendas";
    r.empty2 = "";
    r.empty3 = "";
    r.programFolder = "/srv/mercalo/";
    r.storeOpen = true;
    r.erpUser = "ADMIN";
    r.erpPassword = "clave";
    r.webSyncStatus = "3/7 - Enviando cambios";
    r.erpSyncStatus = "Sincronizando con Varo";
    r.noErpLogin = false;
    return r;
}

// The ranges [from, to) of bytes that differ between two records.
std::vector<std::pair<std::size_t, std::size_t>> changedRanges(const std::string& before,
                                                               const std::string& after) {
    // Both strings must have the same length, since after is indexed by the positions of before.
    // Differences at bytes 4, 5 and 9 give {4, 6} and {9, 10}.
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        // A byte that directly follows the last range extends it, so neighbouring fields that both
        // changed come out as one range.
        if (!out.empty() && out.back().second == i)
            out.back().second = i + 1;
        else
            out.emplace_back(i, i + 1);
    }
    return out;
}

// Overwrites the whole record, whatever an earlier test or writer left in the shared memory.
void fill(OpenStoreBlock& block, char byte) {
    block.memory().Write(0, std::string(3238, byte));
}

}  // namespace

TEST(OpenStoreRecordLayout, EveryFieldLiesAtItsOffsetByteForByte) {
    // The 3238 bytes written out by hand from the record's table.
    std::string expected(3238, '\0');
    // A short text is one length byte followed by its characters. Its field takes 256 bytes, so
    // the next one starts at 4 + 256 = 260; the unused rest stays NUL, as do the three empty texts
    // at 1284, 1796 and 2052.
    auto shortText = [&](std::size_t at, const std::string& text) {
        expected[at] = static_cast<char>(text.size());
        expected.replace(at + 1, text.size(), text);
    };
    expected[0] = 0x04;  // 0x01020304, little-endian
    expected[1] = 0x03;
    expected[2] = 0x02;
    expected[3] = 0x01;
    shortText(4, "/srv/mercalo/Tiendas");
    shortText(260, "/tmp/StoreAdmin/PrivDir/Tienda7");
    shortText(516, "Sesion15");
    shortText(772, "Ventas15");
    shortText(1028, "Ventas15Tiendas");
    shortText(1540, "/srv/mercalo/Tiendas");
    shortText(2308, "/srv/mercalo/");
    expected[2564] = 1;
    // The two login texts have no length byte: each is a field of 80 bytes ended by a NUL, so the
    // password starts at 2565 + 80 = 2645 and the next field at 2725.
    expected.replace(2565, 5, "ADMIN");
    expected.replace(2645, 5, "clave");
    shortText(2725, "3/7 - Enviando cambios");
    shortText(2981, "Sincronizando con Varo");
    expected[3237] = 0;
    const std::string bytes = encodeOpenStoreRecord(sampleRecord());
    ASSERT_EQ(bytes.size(), 3238u);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(decodeOpenStoreRecord(expected), sampleRecord());
}

TEST(OpenStoreRecordLayout, TextsAreReadUpToTheirLengthAndLoginsUpToTheirNul) {
    // The filler 'x' is not NUL, so a text read past its end would show up as extra characters.
    std::string bytes(3238, 'x');
    bytes[4] = 3;        // "xxx": what follows the length is not read
    // The user starts at 2565, so a NUL at 2569 leaves four characters.
    bytes[2569] = '\0';  // ERP user "xxxx"
    bytes[2645] = '\0';  // empty password
    // The largest length must be taken as unsigned; read as a signed char, this byte would be -1.
    bytes[2981] = char(255);
    const OpenStoreRecord r = decodeOpenStoreRecord(bytes);
    EXPECT_EQ(r.storesFolder, "xxx");
    EXPECT_EQ(r.erpUser, "xxxx");
    EXPECT_EQ(r.erpPassword, "");
    EXPECT_EQ(r.erpSyncStatus, std::string(255, 'x'));
    // One byte short of the record is refused rather than decoded in part.
    EXPECT_THROW(decodeOpenStoreRecord(bytes.substr(0, 3237)), SharedMemoryError);
}

// Each refused call must leave the block as it was, so a writer has to check all its texts before
// it writes the first one.
TEST(OpenStoreRecordLayout, TextsThatDoNotFitAreRefusedBeforeAnythingIsWritten) {
    OpenStoreBlock block;
    fill(block, 'a');
    const std::string before = block.memory().Read(0, 3238);
    EXPECT_THROW(block.writeWebSyncStatus(std::string(256, 's')), SharedMemoryError);
    EXPECT_THROW(block.writeErpLogin(std::string(80, 'u'), "p"), SharedMemoryError);
    // Here the user fits and only the password is too long, so writing the user before checking
    // the password would be caught by the comparison below.
    EXPECT_THROW(block.writeErpLogin("u", std::string(80, 'p')), SharedMemoryError);
    ConnectedStore store;
    store.storesFolder = std::string(256, 'f');
    // The folder's length byte can count to 255 at most. The store number lies before the folder
    // in the record and must stay untouched too.
    EXPECT_THROW(block.writeStoreConnected(store), SharedMemoryError);
    EXPECT_EQ(block.memory().Read(0, 3238), before);
    block.writeWebSyncStatus(std::string(255, 's'));  // 255 bytes fit
    block.writeErpLogin(std::string(79, 'u'), "");    // 79 and the NUL fit
    EXPECT_EQ(block.read().webSyncStatus, std::string(255, 's'));
    EXPECT_EQ(block.read().erpUser, std::string(79, 'u'));
}

TEST(OpenStoreRecordWriters, EachWriterChangesOnlyItsOwnBytes) {
    OpenStoreBlock block;
    ConnectedStore store;
    store.storeNumber = 7;
    store.storesFolder = "/i/Tiendas";
    store.privateFolder = "/p";
    store.registrySession = "Sesion15";
    store.registryDatabase = "Ventas15";
    store.storeDatabase = "Ventas15Tiendas";
    store.programFolder = "/i/";
    using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
    // From the writers' table: the bytes each writer writes, [from, to). Over a block
    // filled with 0xEE every one of them changes, and nothing else may.
    const struct {
        const char* writer;
        std::function<void()> write;
        // Written as changedRanges returns them: ascending, with touching fields merged. For a
        // closed store, the open flag at 2564 and both login fields up to 2725 form one range. A
        // field must also be written to its full width, since leftover filler behind a short text
        // would split the range.
        Ranges bytes;
    } cases[] = {
        {"main window created",
         [&] { block.writeMainWindowCreated(); },
         {{2565, 2725}, {3237, 3238}}},
        {"store connected", [&] { block.writeStoreConnected(store); }, {{0, 2565}, {2725, 3237}}},
        {"store closed", [&] { block.writeStoreClosed(); }, {{2564, 2725}, {3237, 3238}}},
        {"ERP login", [&] { block.writeErpLogin("ADMIN", "clave"); }, {{2565, 2725}, {3237, 3238}}},
        {"ErpSync status", [&] { block.writeErpSyncStatus("Detenido"); }, {{2981, 3237}}},
        {"WebSync status", [&] { block.writeWebSyncStatus("1/7 - Conectando"); }, {{2725, 2981}}},
    };
    for (const auto& c : cases) {
        // Refilled for every case: a byte that an earlier writer had already set to the same value
        // would not count as changed.
        fill(block, char(0xEE));
        const std::string before = block.memory().Read(0, 3238);
        c.write();
        EXPECT_EQ(changedRanges(before, block.memory().Read(0, 3238)), c.bytes) << c.writer;
    }
}

TEST(OpenStoreRecordWriters, WritersSetTheValuesOfTheTable) {
    OpenStoreBlock block;
    block.writeMainWindowCreated();
    EXPECT_TRUE(block.read().noErpLogin);
    EXPECT_EQ(block.read().erpUser, "");

    ConnectedStore store;
    store.storeNumber = 3;
    store.storesFolder = "/i/Tiendas";
    store.programFolder = "/i/";
    // Connecting stores the one folder in both folder fields and raises the open flag.
    block.writeStoreConnected(store);
    OpenStoreRecord r = block.read();
    EXPECT_EQ(r.storeNumber, 3);
    EXPECT_EQ(r.storesFolder, "/i/Tiendas");
    EXPECT_EQ(r.storesFolder2, "/i/Tiendas");
    EXPECT_EQ(r.programFolder, "/i/");
    EXPECT_TRUE(r.storeOpen);

    block.writeErpLogin("ADMIN", "clave");
    r = block.read();
    EXPECT_EQ(r.erpUser, "ADMIN");
    EXPECT_EQ(r.erpPassword, "clave");
    EXPECT_FALSE(r.noErpLogin);

    // Re-opening the same store keeps the ERP login and its flag.
    block.writeErpSyncStatus("Sincronizando con Varo");
    block.writeStoreConnected(store);
    r = block.read();
    EXPECT_EQ(r.erpUser, "ADMIN");
    EXPECT_FALSE(r.noErpLogin);
    // The ErpSync line written just before is gone, because connecting rewrites the status fields.
    EXPECT_EQ(r.erpSyncStatus, "");

    // Closing drops the login and sets the flag again, so the next store starts without the
    // previous one's user.
    block.writeStoreClosed();
    r = block.read();
    EXPECT_FALSE(r.storeOpen);
    EXPECT_EQ(r.erpUser, "");
    EXPECT_EQ(r.erpPassword, "");
    EXPECT_TRUE(r.noErpLogin);
}

// Both blocks look at the same memory. Writing a status must touch only its own field: putting
// back the whole record from the copy taken earlier would reopen the store and restore the
// password.
TEST(OpenStoreRecordWriters, WebSyncWritingItsStatusAfterACloseLeavesTheStoreClosed) {
    OpenStoreBlock storeAdmin, webSync;
    ConnectedStore store;
    store.storeNumber = 5;
    store.storesFolder = "/i/Tiendas";
    storeAdmin.writeStoreConnected(store);
    storeAdmin.writeErpLogin("ADMIN", "clave");
    const OpenStoreRecord copy = webSync.read();  // WebSync's copy before a step
    EXPECT_TRUE(copy.storeOpen);
    storeAdmin.writeStoreClosed();  // the user closes the store meanwhile
    webSync.writeWebSyncStatus("4/7 - Empaquetando");
    const OpenStoreRecord now = storeAdmin.read();
    EXPECT_FALSE(now.storeOpen);
    EXPECT_TRUE(now.noErpLogin);
    EXPECT_EQ(now.erpPassword, "");
    EXPECT_EQ(now.webSyncStatus, "4/7 - Empaquetando");
}

// Reading "written" first makes sure the peer has finished its write. The peer then waits for its
// input to end, so both children still have their blocks open when the record is read.
TEST(OpenStoreRecordWriters, AnotherProgramsWritesAreSeenAtOnce) {
    OpenStoreBlock mine;
    mine.writeMainWindowCreated();
    ChildProcess webSync(STOREADMIN_IPC_PEER, {"status", "2/7 - Recibiendo"});
    ASSERT_EQ(webSync.readLine(), "written");
    ChildProcess erpObject(STOREADMIN_IPC_PEER, {"login", "ADMIN", "clave"});
    ASSERT_EQ(erpObject.readLine(), "written");
    const OpenStoreRecord r = mine.read();
    EXPECT_EQ(r.webSyncStatus, "2/7 - Recibiendo");
    EXPECT_EQ(r.erpUser, "ADMIN");
    EXPECT_FALSE(r.noErpLogin);
}

TEST(OpenStoreRecordWriters, ABlockOfTheWrongSizeIsRefused) {
    TSharedMemory small;
    // Creates the memory under the record's name with the size of the handle table, so that the
    // block below meets an existing area that is too small.
    small.SetSize(12);
    small.SetHandle("MemCompartida");
    try {
        OpenStoreBlock block;
        FAIL() << "a 12-byte block was taken for the open-store record";
    } catch (const SharedMemoryError& e) {
        EXPECT_STREQ(e.what(), "La función MapViewOfFile falló, código de error 22");
    }
}

TEST(HandleTable, EachProgramWritesOnlyItsOwnLittleEndianSlot) {
    HandleTable table;
    table.memory().Write(0, std::string(12, char(0xEE)));
    // ErpSync is slot 1, four bytes wide, so it covers bytes 4 to 7; 0x00012345 is stored as 45 23
    // 01 00. The neighbouring slots must keep their filler.
    table.setOwnSlot(Program::ErpSync, 0x00012345);
    const std::string bytes = table.memory().Read(0, 12);
    // The length is passed explicitly because the text contains a NUL, at which the string would
    // otherwise end.
    EXPECT_EQ(bytes, std::string("\xEE\xEE\xEE\xEE\x45\x23\x01\x00\xEE\xEE\xEE\xEE", 12));
    EXPECT_EQ(table.slot(Program::ErpSync), 0x00012345u);
    table.clearOwnSlot(Program::ErpSync);
    EXPECT_EQ(table.slot(Program::ErpSync), 0u);
    EXPECT_EQ(table.window(Program::ErpSync), 0u);
}

// The peer prints "ready" only after registering its window and writing its process id, so both
// lookups can rely on them.
TEST(HandleTable, ARunningCompanionIsFoundAndItsSlotEmptiesWhenToldToEnd) {
    HandleTable table;
    ChildProcess erpSync(STOREADMIN_IPC_PEER, {"slot", "1"});
    ASSERT_EQ(erpSync.readLine(), "ready");
    EXPECT_EQ(table.slot(Program::ErpSync), static_cast<std::uint32_t>(erpSync.pid()));
    const sa::win::WindowHandle window = table.window(Program::ErpSync);
    ASSERT_EQ(window, sa::win::mainWindowOf(erpSync.pid()));
    // The peer's handler clears the slot, asks its event loop to quit and returns 0; that is the
    // result expected here, and wait then sees the exit code of the loop.
    EXPECT_EQ(sa::win::sendMessage(window, WM_TERMINAR), 0);
    EXPECT_EQ(erpSync.wait(), 0);
    EXPECT_EQ(table.slot(Program::ErpSync), 0u);
}

// A killed process runs no handler, so its id stays in the slot. Callers must therefore go through
// window(), which gives 0 for it, and not take a filled slot as proof of a running program.
TEST(HandleTable, ASlotLeftByAKilledCompanionIsStale) {
    HandleTable table;
    ChildProcess webSync(STOREADMIN_IPC_PEER, {"slot", "2"});
    ASSERT_EQ(webSync.readLine(), "ready");
    ASSERT_NE(table.window(Program::WebSync), 0u);
    const pid_t pid = webSync.pid();
    webSync.kill9();
    EXPECT_EQ(table.slot(Program::WebSync), static_cast<std::uint32_t>(pid));  // still written
    EXPECT_EQ(table.window(Program::WebSync), 0u);                             // but stale
    EXPECT_FALSE(sa::win::postMessage(sa::win::mainWindowOf(pid), WM_TIENDA_ABIERTA));
}
