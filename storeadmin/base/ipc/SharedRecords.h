#pragma once
// The records that StoreAdmin, ErpSync and WebSync share, and the names by which they
// find each other. StoreAdmin owns both layouts.
//
// Handle table "MemHandles", 12 bytes: three 32-bit little-endian slots (0
// StoreAdmin, 1 ErpSync, 2 WebSync), each holding the process id of that program's
// main window (see WindowMessages.h), 0 when it is not running. Each program writes
// only its own slot. A slot that names a program which is gone (killed, crashed) is
// stale: window() answers 0 for it, as for an empty slot.
//
// Open-store record "MemCompartida", 3238 bytes:
//      0   4  store number (int32 LE)
//      4 256  short text: stores-registry folder
//    260 256  short text: private folder of StoreAdmin's store session
//    516 256  short text: session name of the stores-registry database
//    772 256  short text: name of the stores-registry database
//   1028 256  short text: name of the store database
//   1284 256  short text: empty
//   1540 256  short text: stores-registry folder (again)
//   1796 256  short text: empty
//   2052 256  short text: empty
//   2308 256  short text: StoreAdmin's program folder with a trailing "/"
//   2564   1  1 = a store is open
//   2565  80  ERP user, NUL-terminated, zero-filled
//   2645  80  ERP password, NUL-terminated, zero-filled
//   2725 256  short text: WebSync's status line
//   2981 256  short text: ErpSync's status line
//   3237   1  1 = no ERP login stored
// A short text is a length byte and up to 255 bytes of UTF-8; a longer text, or an
// ERP user or password of 80 bytes or more, is refused with SharedMemoryError before
// anything is written.
//
// Writers, each writing only its own bytes under the block's lock:
//   StoreAdmin's main window created   2565-2724 zeroed, 3237 := 1
//   store connected (StoreAdmin)       0-2564 (2564 := 1) and 2725-3236 zeroed;
//                                      the ERP login bytes are left as they are
//   store closed (StoreAdmin)          2565-2724 zeroed, 3237 := 1, 2564 := 0
//   ERP connected (either ERP object)  2565-2724 := user, password; 3237 := 0
//   ErpSync's status                   2981-3236
//   WebSync's status                   2725-2980
// WebSync does not copy the record and write its copy back whole: a close or an ERP
// login written between its copy and its write-back would be undone.

#include <QObject>
#include <cstdint>
#include <string>
#include <string_view>

#include "sharedmem/SharedMemory.h"
#include "winipc/WindowMessages.h"

namespace sa::storeadmin {

// StoreAdmin's single-instance mutex; WebSync and ErpSync run only while it is held.
inline constexpr const char* kMercaloMutex = "Mercalo_Mutex";

inline constexpr const char* kHandleTableName = "MemHandles";
inline constexpr int kHandleTableSize = 12;
inline constexpr const char* kOpenStoreRecordName = "MemCompartida";
inline constexpr int kOpenStoreRecordSize = 3238;

enum class Program { StoreAdmin = 0, ErpSync = 1, WebSync = 2 };

// The companions' own single-instance mutexes: one ErpSync and one WebSync per desktop.
inline constexpr const char* kErpSyncMutex = "Mercalo_Varo_Mutex";
inline constexpr const char* kWebSyncMutex = "Mercalo_WEB_Mutex";
// The mutex of a program: kMercaloMutex, kErpSyncMutex or kWebSyncMutex.
constexpr const char* companionMutex(Program program) {
    return program == Program::ErpSync   ? kErpSyncMutex
           : program == Program::WebSync ? kWebSyncMutex
                                         : kMercaloMutex;
}

// Offsets and widths of the open-store record.
namespace record {
inline constexpr std::size_t kStoreNumber = 0;
inline constexpr std::size_t kStoresFolder = 4;
inline constexpr std::size_t kPrivateFolder = 260;
inline constexpr std::size_t kRegistrySession = 516;
inline constexpr std::size_t kRegistryDatabase = 772;
inline constexpr std::size_t kStoreDatabase = 1028;
inline constexpr std::size_t kEmpty1 = 1284;
inline constexpr std::size_t kStoresFolder2 = 1540;
inline constexpr std::size_t kEmpty2 = 1796;
inline constexpr std::size_t kEmpty3 = 2052;
inline constexpr std::size_t kProgramFolder = 2308;
inline constexpr std::size_t kStoreOpen = 2564;
inline constexpr std::size_t kErpUser = 2565;
inline constexpr std::size_t kErpPassword = 2645;
inline constexpr std::size_t kWebSyncStatus = 2725;
inline constexpr std::size_t kErpSyncStatus = 2981;
inline constexpr std::size_t kNoErpLogin = 3237;
inline constexpr std::size_t kShortText = 256;
inline constexpr std::size_t kLoginField = 80;
}  // namespace record

// The open-store record as values (texts UTF-8).
struct OpenStoreRecord {
    std::int32_t storeNumber = 0;
    std::string storesFolder;
    std::string privateFolder;
    std::string registrySession;
    std::string registryDatabase;
    std::string storeDatabase;
    std::string empty1;
    std::string storesFolder2;
    std::string empty2;
    std::string empty3;
    std::string programFolder;
    bool storeOpen = false;
    std::string erpUser;
    std::string erpPassword;
    std::string webSyncStatus;
    std::string erpSyncStatus;
    bool noErpLogin = false;
    bool operator==(const OpenStoreRecord&) const = default;
};

// The 3238 bytes of a record (throws SharedMemoryError for a text that does not fit) and
// back (bytes past a text's length are not read).
std::string encodeOpenStoreRecord(const OpenStoreRecord& record);
OpenStoreRecord decodeOpenStoreRecord(std::string_view bytes);

// What StoreAdmin writes when a store is connected (bytes 0-2564).
struct ConnectedStore {
    std::int32_t storeNumber = 0;
    std::string storesFolder;  // also written at 1540
    std::string privateFolder;
    std::string registrySession;   // "Sesion15"
    std::string registryDatabase;  // "Ventas15"
    std::string storeDatabase;     // "Ventas15Tiendas"
    std::string programFolder;     // with a trailing "/"
};

// "MemHandles" of one program.
class HandleTable : public QObject {
public:
    // Maps the table; throws SharedMemoryError.
    explicit HandleTable(QObject* owner = nullptr);

    // The raw slot: a process id or 0.
    std::uint32_t slot(Program program) const;
    // Writes this program's own slot: its process id, or 0 when it ends.
    void setOwnSlot(Program self, std::uint32_t process);
    void clearOwnSlot(Program self) { setOwnSlot(self, 0); }
    // The program's main window when it runs; 0 for an empty or stale slot.
    sa::win::WindowHandle window(Program program) const;
    TSharedMemory& memory() { return m_memory; }

private:
    TSharedMemory m_memory;
};

// "MemCompartida" of one program, with one writer per row of the writers' table.
class OpenStoreBlock : public QObject {
public:
    // Maps the record; throws SharedMemoryError (also when the block is smaller).
    explicit OpenStoreBlock(QObject* owner = nullptr);

    // A copy of the whole record, taken under the lock.
    OpenStoreRecord read() const;

    void writeMainWindowCreated();
    void writeStoreConnected(const ConnectedStore& store);
    void writeStoreClosed();
    void writeErpLogin(std::string_view user, std::string_view password);
    void writeErpSyncStatus(std::string_view text);
    void writeWebSyncStatus(std::string_view text);
    TSharedMemory& memory() { return m_memory; }

private:
    TSharedMemory m_memory;
};

}  // namespace sa::storeadmin
