/*
 * Converts the open-store record between values and its fixed byte layout, and gives the programs
 * access to the two shared blocks. Texts are checked before a block is touched, so a refused text
 * leaves the shared bytes as they were. Each writer then changes its fields inside a single Update
 * call, while read takes a copy of the block and decodes that. The put helpers do not check
 * lengths themselves: their callers must have run checkShortText or checkLogin first.
 */
#include "ipc/SharedRecords.h"

#include <cstring>

namespace sa::storeadmin {
namespace {

using namespace record;

// One of the 256 bytes holds the length, and 255 is also the largest length that byte can express.
constexpr std::size_t kMaxShortText = kShortText - 1;

void checkShortText(std::string_view text) {
    // The limit counts UTF-8 bytes, not characters: 128 times "ñ" is 256 bytes and is refused.
    if (text.size() > kMaxShortText)
        throw SharedMemoryError("El texto no cabe en la memoria compartida (" +
                                std::to_string(text.size()) + " bytes, máximo " +
                                std::to_string(kMaxShortText) + ").");
}

void checkLogin(std::string_view text) {
    // At most 79 bytes fit, since one must remain for the terminator. A NUL inside the text is
    // refused because login() stops at the first one and would return a shortened text.
    if (text.size() >= kLoginField || text.find('\0') != std::string_view::npos)
        throw SharedMemoryError("El usuario o la contraseña no caben en la memoria compartida (" +
                                std::to_string(text.size()) + " bytes, máximo " +
                                std::to_string(kLoginField - 1) + ").");
}

// Lays a short text at `at` (length byte, text, zeros to 256 bytes).
void putShortText(unsigned char* view, std::size_t at, std::string_view text) {
    // Clearing the whole field first removes what a longer earlier text left behind. The size must
    // be at most 255, or the length byte would wrap and the copy would run into the next field.
    std::memset(view + at, 0, kShortText);
    view[at] = static_cast<unsigned char>(text.size());
    // An empty view may hold no pointer at all, which memcpy may not be given.
    if (!text.empty())
        std::memcpy(view + at + 1, text.data(), text.size());
}

void putLogin(unsigned char* view, std::size_t at, std::string_view text) {
    // The zeros also supply the terminator, as the copy below writes only the text itself.
    std::memset(view + at, 0, kLoginField);
    if (!text.empty())
        std::memcpy(view + at, text.data(), text.size());
}

void putInt32(unsigned char* view, std::size_t at, std::int32_t value) {
    // Shifting an unsigned value gives the same little-endian bytes on any machine: 1000 becomes
    // E8 03 00 00, and -1 becomes four bytes FF.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        view[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

std::string shortText(std::string_view bytes, std::size_t at) {
    // The cast matters where char is signed: a length of 200 would otherwise turn negative and
    // then into a huge size.
    const std::size_t length = static_cast<unsigned char>(bytes[at]);
    return std::string(bytes.substr(at + 1, length));
}

std::string login(std::string_view bytes, std::size_t at) {
    const std::string_view field = bytes.substr(at, kLoginField);
    // Without a NUL, find returns npos and the minimum falls back to the whole 80-byte field.
    return std::string(field.substr(0, std::min(field.find('\0'), field.size())));
}

void zeroLogin(unsigned char* view) {
    // One call clears both fields because the password follows the user directly: 2565 + 80 =
    // 2645, and 160 bytes end at 2724. Moving either field apart would break this.
    std::memset(view + kErpUser, 0, 2 * kLoginField);
}

}  // namespace

std::string encodeOpenStoreRecord(const OpenStoreRecord& r) {
    for (const std::string* text :
         {&r.storesFolder, &r.privateFolder, &r.registrySession, &r.registryDatabase,
          &r.storeDatabase, &r.empty1, &r.storesFolder2, &r.empty2, &r.empty3, &r.programFolder,
          &r.webSyncStatus, &r.erpSyncStatus})
        checkShortText(*text);
    checkLogin(r.erpUser);
    checkLogin(r.erpPassword);
    // Starting from zeros gives equal records equal bytes.
    std::string bytes(kOpenStoreRecordSize, '\0');
    auto* view = reinterpret_cast<unsigned char*>(bytes.data());
    putInt32(view, kStoreNumber, r.storeNumber);
    putShortText(view, kStoresFolder, r.storesFolder);
    putShortText(view, kPrivateFolder, r.privateFolder);
    putShortText(view, kRegistrySession, r.registrySession);
    putShortText(view, kRegistryDatabase, r.registryDatabase);
    putShortText(view, kStoreDatabase, r.storeDatabase);
    putShortText(view, kEmpty1, r.empty1);
    putShortText(view, kStoresFolder2, r.storesFolder2);
    putShortText(view, kEmpty2, r.empty2);
    putShortText(view, kEmpty3, r.empty3);
    putShortText(view, kProgramFolder, r.programFolder);
    view[kStoreOpen] = r.storeOpen ? 1 : 0;
    putLogin(view, kErpUser, r.erpUser);
    putLogin(view, kErpPassword, r.erpPassword);
    putShortText(view, kWebSyncStatus, r.webSyncStatus);
    putShortText(view, kErpSyncStatus, r.erpSyncStatus);
    view[kNoErpLogin] = r.noErpLogin ? 1 : 0;
    return bytes;
}

OpenStoreRecord decodeOpenStoreRecord(std::string_view bytes) {
    // Only a short input is refused; bytes after the record are ignored. This one check covers
    // every fixed offset read below.
    if (bytes.size() < std::size_t(kOpenStoreRecordSize))
        throw SharedMemoryError("El registro compartido tiene " + std::to_string(bytes.size()) +
                                " bytes, se esperaban " + std::to_string(kOpenStoreRecordSize) +
                                ".");
    OpenStoreRecord r;
    std::uint32_t number = 0;
    // Goes from the highest byte down, the reverse of putInt32: E8 03 00 00 gives 0x3E8 = 1000.
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | static_cast<unsigned char>(bytes[kStoreNumber + i]);
    r.storeNumber = static_cast<std::int32_t>(number);
    r.storesFolder = shortText(bytes, kStoresFolder);
    r.privateFolder = shortText(bytes, kPrivateFolder);
    r.registrySession = shortText(bytes, kRegistrySession);
    r.registryDatabase = shortText(bytes, kRegistryDatabase);
    r.storeDatabase = shortText(bytes, kStoreDatabase);
    r.empty1 = shortText(bytes, kEmpty1);
    r.storesFolder2 = shortText(bytes, kStoresFolder2);
    r.empty2 = shortText(bytes, kEmpty2);
    r.empty3 = shortText(bytes, kEmpty3);
    r.programFolder = shortText(bytes, kProgramFolder);
    // Any nonzero byte counts as true, although the writers here store only 0 or 1.
    r.storeOpen = bytes[kStoreOpen] != 0;
    r.erpUser = login(bytes, kErpUser);
    r.erpPassword = login(bytes, kErpPassword);
    r.webSyncStatus = shortText(bytes, kWebSyncStatus);
    r.erpSyncStatus = shortText(bytes, kErpSyncStatus);
    r.noErpLogin = bytes[kNoErpLogin] != 0;
    return r;
}

// ---- the handle table ----

HandleTable::HandleTable(QObject* owner) : QObject(owner) {
    m_memory.SetSize(kHandleTableSize);
    m_memory.SetHandle(kHandleTableName);
}

std::uint32_t HandleTable::slot(Program program) const {
    // The enum values serve as slot indexes, so changing them would change the layout shared with
    // the other programs.
    return m_memory.GetItem(static_cast<int>(program));
}

void HandleTable::setOwnSlot(Program self, std::uint32_t process) {
    m_memory.SetItem(static_cast<int>(self), process);
}

sa::win::WindowHandle HandleTable::window(Program program) const {
    // The slot holds a process id, not a window, so the window is looked up on each call and then
    // tested for being alive.
    const sa::win::WindowHandle handle = sa::win::mainWindowOf(slot(program));
    return sa::win::isWindowAlive(handle) ? handle : 0;
}

// ---- the open-store record ----

OpenStoreBlock::OpenStoreBlock(QObject* owner) : QObject(owner) {
    m_memory.SetSize(kOpenStoreRecordSize);
    m_memory.SetHandle(kOpenStoreRecordName);
}

OpenStoreRecord OpenStoreBlock::read() const {
    return decodeOpenStoreRecord(m_memory.Read(0, kOpenStoreRecordSize));
}

void OpenStoreBlock::writeMainWindowCreated() {
    // Login and flag change in the same update, so a reader under the lock cannot find an emptied
    // login still marked as stored.
    m_memory.Update([](unsigned char* view, std::size_t) {
        zeroLogin(view);
        view[kNoErpLogin] = 1;
    });
}

void OpenStoreBlock::writeStoreConnected(const ConnectedStore& s) {
    // The stores folder is checked once, though it is written to two fields below.
    for (const std::string* text : {&s.storesFolder, &s.privateFolder, &s.registrySession,
                                    &s.registryDatabase, &s.storeDatabase, &s.programFolder})
        checkShortText(*text);
    m_memory.Update([&](unsigned char* view, std::size_t) {
        putInt32(view, kStoreNumber, s.storeNumber);
        putShortText(view, kStoresFolder, s.storesFolder);
        putShortText(view, kPrivateFolder, s.privateFolder);
        putShortText(view, kRegistrySession, s.registrySession);
        putShortText(view, kRegistryDatabase, s.registryDatabase);
        putShortText(view, kStoreDatabase, s.storeDatabase);
        putShortText(view, kEmpty1, {});
        putShortText(view, kStoresFolder2, s.storesFolder);
        putShortText(view, kEmpty2, {});
        putShortText(view, kEmpty3, {});
        putShortText(view, kProgramFolder, s.programFolder);
        // The two status fields are adjacent (2725 + 256 = 2981), so one memset covers them and
        // ends at 3236, just before the ERP login flag at 3237, which must keep its value.
        view[kStoreOpen] = 1;
        // Both status lines start empty; the ERP login (2565-2724, 3237) stays.
        std::memset(view + kWebSyncStatus, 0, 2 * kShortText);
    });
}

void OpenStoreBlock::writeStoreClosed() {
    // Store number, folders, database names and status lines keep their last values, so a reader
    // must look at storeOpen before using them.
    m_memory.Update([](unsigned char* view, std::size_t) {
        zeroLogin(view);
        view[kNoErpLogin] = 1;
        view[kStoreOpen] = 0;
    });
}

void OpenStoreBlock::writeErpLogin(std::string_view user, std::string_view password) {
    // Both texts are checked before the update, so a password that does not fit cannot leave a new
    // user beside the old password.
    checkLogin(user);
    checkLogin(password);
    m_memory.Update([&](unsigned char* view, std::size_t) {
        putLogin(view, kErpUser, user);
        putLogin(view, kErpPassword, password);
        view[kNoErpLogin] = 0;
    });
}

void OpenStoreBlock::writeErpSyncStatus(std::string_view text) {
    // The message may hold up to 255 bytes; a shorter one fully replaces a longer one, since
    // putShortText clears the field.
    checkShortText(text);
    m_memory.Update(
        [&](unsigned char* view, std::size_t) { putShortText(view, kErpSyncStatus, text); });
}

void OpenStoreBlock::writeWebSyncStatus(std::string_view text) {
    // Checked outside the update, so an oversized text throws before the block is locked and the
    // previous status line stays.
    checkShortText(text);
    m_memory.Update(
        [&](unsigned char* view, std::size_t) { putShortText(view, kWebSyncStatus, text); });
}

}  // namespace sa::storeadmin
