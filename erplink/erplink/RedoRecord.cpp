#include "erplink/RedoRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/LocalFileSystem.h"
#include "erpfiles/WriteAll.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroLib.h"
#include "erplink/CompanyConnection.h"
#include "erplink/CountedReads.h"
#include "erplink/ErpLink.h"
#include "erplink/RecordFields.h"
#include "erplink/Reservation.h"
#include "win/UniqueFd.h"

namespace sa::erplink {

namespace {

constexpr char kMagic[8] = {'E', 'R', 'P', 'R', 'E', 'D', 'O', '2'};
// The earlier layout, whose changes are all doubles (no width).
constexpr char kMagicDoubles[8] = {'E', 'R', 'P', 'R', 'E', 'D', 'O', '1'};
constexpr std::size_t kHead = 32;
constexpr std::size_t kChange = 2 + 4 + 2 + 8 + 8;
constexpr std::size_t kKeyRoom = 100;
// The data files the writers add records to: customers, sales documents, receivables,
// products, purchase documents.
constexpr short kWriterFiles[] = {kClientes, kVentas, 25, 27, 29};
// A record larger than this is none of ours (a document of a few hundred lines and
// its kits stays far below).
constexpr std::size_t kMostBytes = 1 << 20;
// What a writer leaves at the start of the file once its write is finished.
constexpr char kCleared[8] = {'E', 'R', 'P', 'R', 'E', 'D', 'O', '0'};
// The first read of a record: a document of a few lines and its keys fit.
constexpr std::size_t kFirstRead = 512;

class Writer {
public:
    explicit Writer(std::string& out) : m_out(out) {}
    template <typename T>
    void put(T value) {
        const std::size_t at = m_out.size();
        m_out.resize(at + sizeof value);
        std::memcpy(m_out.data() + at, &value, sizeof value);
    }
    void bytes(const std::string& text) { m_out += text; }

private:
    std::string& m_out;
};

class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    template <typename T>
    bool get(T& value) {
        if (m_in.size() - m_at < sizeof value)
            return false;
        std::memcpy(&value, m_in.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    bool bytes(std::size_t length, std::string& text) {
        if (m_in.size() - m_at < length)
            return false;
        text.assign(m_in.data() + m_at, length);
        m_at += length;
        return true;
    }
    std::size_t at() const { return m_at; }

private:
    std::string_view m_in;
    std::size_t m_at = 0;
};

bool ownIndex(ZubFil* index) {
    const short kind = index->TipoFile();
    return kind == ZUB_KIND_IDX || kind == ZUB_KIND_IDX_DUP;
}

// The key laid out as the index objects read it: keyLength bytes, zeros after them.
std::string keyRoom(const char* key, short keyLength) {
    std::string room(kKeyRoom, '\0');
    std::memcpy(room.data(), key,
                std::min<std::size_t>(static_cast<std::size_t>(std::max<short>(keyLength, 0)),
                                      kKeyRoom - 1));
    return room;
}

// The records an index of ours leads the key to, in key order (the key's first entry
// on, while the key stays the same).
std::vector<unsigned> recordsOf(ZubFil* index, const std::string& key, short keyLength) {
    std::vector<unsigned> records;
    unsigned record = 0;
    if (!index->Busca(key.c_str(), &record, 0) || record == 0)
        return records;
    const std::size_t length = static_cast<std::size_t>(keyLength);
    do {
        records.push_back(record);
    } while (index->TipoFile() == ZUB_KIND_IDX_DUP && index->Mueve(&record, 1) &&
             std::memcmp(index->RetCve(), key.data(), length) == 0);
    return records;
}

bool readCount(ZubFil* data, std::int32_t& count) {
    std::vector<char> control(static_cast<std::size_t>(std::max<short>(data->LongReg(), 4)), 0);
    if (data->Lee(0, control.data(), 1, 0) != 0)
        return false;
    count = field<std::int32_t>(control.data(), 0);
    return true;
}

bool isRecordStart(const char* bytes) {
    return std::memcmp(bytes, kMagic, sizeof kMagic) == 0 ||
           std::memcmp(bytes, kMagicDoubles, sizeof kMagicDoubles) == 0;
}

// The change's field as it stands (width bytes) equals `value`'s first width bytes.
bool sameBytes(const char* at, const double& value, short width) {
    return std::memcmp(at, &value, static_cast<std::size_t>(width)) == 0;
}

// The dictionary number of the data file an index belongs to; -1 when unknown.
short dataFileOfIndex(short index) {
    if (BaseLib::arch_sys == nullptr || index < 0 || index >= BaseLib::TotArchs)
        return -1;
    const int of = BaseLib::arch_sys[index].indiceDe;
    return of == 0 ? static_cast<short>(-1) : static_cast<short>(of < 0 ? -of : of);
}

}  // namespace

// ---- The layout -----------------------------------------------------------------------

RedoChange RedoChange::ofBytes(short file, unsigned record, int at, short width, const void* from,
                               const void* to) {
    RedoChange c;
    c.file = file;
    c.record = record;
    c.at = at;
    c.width = std::clamp<short>(width, 1, 8);
    std::memset(&c.before, 0, sizeof c.before);
    std::memset(&c.after, 0, sizeof c.after);
    std::memcpy(&c.before, from, static_cast<std::size_t>(c.width));
    std::memcpy(&c.after, to, static_cast<std::size_t>(c.width));
    return c;
}

namespace {

std::uint64_t mixWord(std::uint64_t h) {
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

}  // namespace

std::uint64_t redoHash(const char* bytes, std::size_t length) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(length);
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        h = mixWord(h ^ word);
    }
    if (at < length) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, length - at);
        h = mixWord(h ^ word);
    }
    return mixWord(h);
}

std::string RedoRecord::encode() const {
    std::string out(kMagic, sizeof kMagic);
    Writer w(out);
    w.put<std::int16_t>(file);
    w.put<std::int16_t>(recordLength);
    w.put<std::int32_t>(static_cast<std::int32_t>(first));
    w.put<std::int32_t>(static_cast<std::int32_t>(records));
    w.put<std::uint64_t>(recordsHash);
    w.put<std::int16_t>(static_cast<std::int16_t>(keys.size()));
    w.put<std::int16_t>(static_cast<std::int16_t>(changes.size()));
    for (const RedoKey& k : keys) {
        w.put<std::int16_t>(k.index);
        w.put<std::int16_t>(static_cast<std::int16_t>(k.key.size()));
        w.bytes(k.key);
        w.put<std::int32_t>(static_cast<std::int32_t>(k.record));
    }
    for (const RedoChange& c : changes) {
        w.put<std::int16_t>(c.file);
        w.put<std::int32_t>(static_cast<std::int32_t>(c.record));
        w.put<std::int16_t>(static_cast<std::int16_t>(c.at));
        w.put<std::int16_t>(c.width);
        w.put<double>(c.before);
        w.put<double>(c.after);
    }
    w.put<std::uint64_t>(redoHash(out.data(), out.size()));
    return out;
}

std::optional<RedoRecord> RedoRecord::decode(std::string_view bytes) {
    if (bytes.size() < kHead + 8 || !isRecordStart(bytes.data()))
        return std::nullopt;
    const bool widths = std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
    // The record's own counts say where it ends; whatever follows is not its.
    Reader r(bytes.substr(0, std::min(bytes.size(), kMostBytes)));
    std::string magic;
    RedoRecord record;
    std::int16_t file = 0, length = 0, keys = 0, changes = 0;
    std::int32_t first = 0, records = 0;
    if (!r.bytes(sizeof kMagic, magic) || !r.get(file) || !r.get(length) || !r.get(first) ||
        !r.get(records) || !r.get(record.recordsHash) || !r.get(keys) || !r.get(changes) ||
        first < 1 || records < 1 || keys < 0 || changes < 0)
        return std::nullopt;
    record.file = file;
    record.recordLength = length;
    record.first = static_cast<unsigned>(first);
    record.records = static_cast<unsigned>(records);
    for (std::int16_t i = 0; i < keys; ++i) {
        RedoKey k;
        std::int16_t keyLength = 0;
        std::int32_t to = 0;
        if (!r.get(k.index) || !r.get(keyLength) || keyLength < 1 ||
            static_cast<std::size_t>(keyLength) >= kKeyRoom ||
            !r.bytes(static_cast<std::size_t>(keyLength), k.key) || !r.get(to) || to < 1)
            return std::nullopt;
        k.record = static_cast<unsigned>(to);
        record.keys.push_back(std::move(k));
    }
    for (std::int16_t i = 0; i < changes; ++i) {
        RedoChange c;
        std::int32_t to = 0;
        std::int16_t at = 0;
        if (!r.get(c.file) || !r.get(to) || !r.get(at) || (widths && !r.get(c.width)) ||
            !r.get(c.before) || !r.get(c.after) || to < 0 || at < 0 || c.width < 1 ||
            c.width > 8)
            return std::nullopt;
        c.record = static_cast<unsigned>(to);
        c.at = at;
        record.changes.push_back(c);
    }
    std::uint64_t hash = 0;
    const std::size_t end = r.at();
    if (!r.get(hash) || hash != redoHash(bytes.data(), end))
        return std::nullopt;
    return record;
}

// ---- The file -------------------------------------------------------------------------

std::string redoPath(short file) {
    if (Base::LstArchs == nullptr || file < 0 || file >= Base::LstArchs->Count())
        return {};
    char name[ZUB_MAX_PATH] = {};
    Base::LstArchs->IniNameArch(name, static_cast<unsigned short>(file));
    if (name[0] == 0)
        return {};
    if (name[0] == '/')
        return std::string(name) + ".redo";
    // A table of an SQL server has no folder of its own: its record lies in the
    // company's data folder, which every station of the company reaches, named after
    // the table.
    if (BaseLib::subdir == nullptr || BaseLib::subdir[0] != '/')
        return {};
    std::string path(BaseLib::subdir);
    if (path.back() != '/')
        path += '/';
    for (const char* c = name; *c != 0; ++c)
        path += std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-' ? *c : '_';
    return path + ".redo";
}

namespace {

// The redo files of the connection kept open (local file systems), by data file.
struct KeptFiles {
    unsigned generation = 0;
    std::map<short, sa::win::UniqueFd> files;
    // The files' names, worked out once per connection (a writer looks at the other
    // data files' records at every write, made or not).
    std::map<short, std::string> paths;
};

KeptFiles& keptFiles() {
    static KeptFiles kept;
    return kept;
}

// Data file n's redo file for one use: the descriptor kept for the connection on a
// local file system; elsewhere one opened now and closed after the use, since an open
// and a close are what make a network file system's client look at the server's file
// again and hand its own writes over.
class RedoFile {
public:
    RedoFile(short file, bool create) {
        KeptFiles& kept = keptFiles();
        const unsigned generation = CompanyConnection::instance().generation();
        if (kept.generation != generation) {
            kept.files.clear();
            kept.paths.clear();
            kept.generation = generation;
        }
        if (const auto it = kept.files.find(file); it != kept.files.end()) {
            m_fd = it->second.get();
            return;
        }
        auto named = kept.paths.find(file);
        if (named == kept.paths.end())
            named = kept.paths.emplace(file, redoPath(file)).first;
        const std::string& path = named->second;
        if (path.empty())
            return;
        const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
        sa::win::UniqueFd fd(::open(path.c_str(), flags, 0666));
        if (!fd && (errno == EACCES || errno == EROFS))
            fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd)
            return;
        m_fd = fd.get();
        if (sa::erpfiles::onLocalFileSystem(m_fd))
            kept.files.emplace(file, std::move(fd));
        else
            m_own = std::move(fd);
    }
    int fd() const { return m_fd; }
    // Ends the use: false when a descriptor of this use could not hand its writes over.
    bool close() { return m_own.close() == 0; }

private:
    int m_fd = -1;
    sa::win::UniqueFd m_own;
};

// The file's first bytes, up to `most` (fewer when the file is shorter).
std::string readStart(int fd, std::size_t most) {
    std::string bytes(most, '\0');
    std::size_t done = 0;
    while (done < most) {
        const ssize_t n = ::pread(fd, bytes.data() + done, most - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool startsAsRecord(int fd) {
    char magic[sizeof kMagic] = {};
    ssize_t n;
    do {
        n = ::pread(fd, magic, sizeof magic, 0);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof magic) && isRecordStart(magic);
}

// The record the file holds: its bytes from the start (the first read covers every
// record of a few lines; a longer one is read whole once its counts are known).
std::optional<RedoRecord> readRecord(int fd) {
    std::string bytes = readStart(fd, kFirstRead);
    if (bytes.size() < sizeof kMagic || !isRecordStart(bytes.data()))
        return std::nullopt;
    if (auto record = RedoRecord::decode(bytes))
        return record;
    if (bytes.size() < kFirstRead)
        return std::nullopt;
    return RedoRecord::decode(readStart(fd, kMostBytes));
}

bool clear(int fd) {
    return erpfiles::pwriteAll(fd, kCleared, sizeof kCleared);
}

}  // namespace

bool writeRedo(const RedoRecord& record) {
    RedoFile redo(record.file, true);
    if (redo.fd() < 0)
        return false;
    const std::string bytes = record.encode();
    const bool written = erpfiles::pwriteAll(redo.fd(), bytes.data(), bytes.size());
    return redo.close() && written;
}

void clearRedo(short file) {
    RedoFile redo(file, false);
    if (redo.fd() >= 0)
        clear(redo.fd());
    redo.close();
}

bool hasPendingWrite(short file) {
    RedoFile redo(file, false);
    return redo.fd() >= 0 && startsAsRecord(redo.fd());
}

void closeRedoFiles() {
    keptFiles().files.clear();
    keptFiles().paths.clear();
}

// ---- Keys -----------------------------------------------------------------------------

ZubFil* writerIndex(short n) {
    if (n == kIdxCxc && VaroLib::parm[kParmCxcDocto] != 'S')
        return Base::indiceCxc;
    return listedFile(n);
}

KeyAdded addKey(ZubFil* index, const char* key, short keyLength, unsigned record,
                std::int32_t count) {
    if (index == nullptr || record == 0)
        return KeyAdded::Failed;
    const std::string room = keyRoom(key, keyLength);
    if (!ownIndex(index)) {
        // On the database engine the row is the key: a unique index answers whether
        // another row holds it, one of duplicates always takes it.
        unsigned found = 0;
        if (index->Busca(room.c_str(), &found, 0) && found == record)
            return KeyAdded::Yes;
        return index->Alta(room.c_str(), record) ? KeyAdded::Yes : KeyAdded::Taken;
    }
    // A unique index refuses a key it holds, so the insert is tried first: a write's
    // keys are new, and only a key already there (a write finished again) is looked at.
    if (index->TipoFile() == ZUB_KIND_IDX && index->Alta(room.c_str(), record))
        return KeyAdded::Yes;
    const std::vector<unsigned> leads = recordsOf(index, room, keyLength);
    if (std::find(leads.begin(), leads.end(), record) != leads.end())
        return KeyAdded::Yes;
    if (index->TipoFile() == ZUB_KIND_IDX && !leads.empty()) {
        const unsigned other = leads.front();
        if (other <= static_cast<unsigned>(std::max(count, 0)))
            return KeyAdded::Taken;
        if (!index->Baja(room.c_str(), other))
            return KeyAdded::Failed;
    }
    return index->Alta(room.c_str(), record) ? KeyAdded::Yes : KeyAdded::Failed;
}

bool removeKeysPast(ZubFil* index, const char* key, short keyLength, std::int32_t count,
                    bool* none) {
    if (none != nullptr)
        *none = false;
    if (index == nullptr || !ownIndex(index))
        return true;
    const std::string room = keyRoom(key, keyLength);
    const std::vector<unsigned> leads = recordsOf(index, room, keyLength);
    if (none != nullptr)
        *none = leads.empty();
    bool done = true;
    for (unsigned record : leads)
        if (record > static_cast<unsigned>(std::max(count, 0)))
            done = index->Baja(room.c_str(), record) && done;
    return done;
}

// ---- Changes --------------------------------------------------------------------------

HeldReservations::HeldReservations() = default;

HeldReservations::~HeldReservations() {
    releaseAll();
}

bool HeldReservations::hold(ZubFil* file, unsigned record) {
    if (file == nullptr)
        return false;
    for (const auto& [held, number] : m_records)
        if (held == file && number == record)
            return true;
    auto reservation = std::make_unique<Reservation>(file, record);
    if (!reservation->held())
        return false;
    m_held.push_back(std::move(reservation));
    m_records.emplace_back(file, record);
    return true;
}

void HeldReservations::releaseAll() {
    while (!m_held.empty())
        m_held.pop_back();
    m_records.clear();
}

unsigned changeReservation(short file, unsigned record) {
    return file == kAcumulados ? record : 0;
}

namespace {

// A record a change is made to: its control record (a count) read as it stands, any
// other within the file's count.
bool readChanged(ZubFil* file, unsigned n, CountedReads& reads, std::vector<char>& buffer) {
    if (n != 0)
        return reads.read(file, n, buffer);
    buffer.assign(static_cast<std::size_t>(std::max<short>(file->LongReg(), 4)), 0);
    return file->Lee(0, buffer.data(), 1, 0) == 0;
}

}  // namespace

bool applyChanges(const std::vector<RedoChange>& changes, bool forward, HeldReservations& held,
                  CountedReads& reads, KnownRecords* known) {
    // One read and at most one write per record: the records are read (under their
    // reservations) in the order they come first, then the changed ones written. A
    // write changes a few records: they are looked up in a plain list.
    struct Target {
        std::pair<short, unsigned> at;
        std::size_t fileOrder = 0;  // the first target of its file
        std::vector<char> record;
        bool changed = false;
    };
    std::vector<Target> targets;
    targets.reserve(changes.size());
    for (const RedoChange& c : changes) {
        const std::pair<short, unsigned> at{c.file, c.record};
        if (std::none_of(targets.begin(), targets.end(),
                         [&at](const Target& t) { return t.at == at; })) {
            Target& t = targets.emplace_back();
            t.at = at;
            t.fileOrder = static_cast<std::size_t>(
                std::find_if(targets.begin(), targets.end(),
                             [&at](const Target& other) { return other.at.first == at.first; }) -
                targets.begin());
        }
    }
    for (Target& t : targets) {
        ZubFil* file = listedFile(t.at.first);
        if (file == nullptr || !held.hold(file, changeReservation(t.at.first, t.at.second)))
            return false;
        const auto kept = known != nullptr ? known->find(t.at) : KnownRecords::iterator();
        if (known != nullptr && kept != known->end())
            t.record = kept->second;
        else if (!readChanged(file, t.at.second, reads, t.record))
            return false;
        for (const RedoChange& c : changes) {
            if (c.file != t.at.first || c.record != t.at.second)
                continue;
            const auto width = static_cast<std::size_t>(std::clamp<short>(c.width, 1, 8));
            if (c.at < 0 || static_cast<std::size_t>(c.at) + width > t.record.size())
                return false;
            char* value = t.record.data() + c.at;
            const double& from = forward ? c.before : c.after;
            const double& to = forward ? c.after : c.before;
            if (sameBytes(value, to, c.width) || !sameBytes(value, from, c.width))
                continue;
            std::memcpy(value, &to, width);
            t.changed = true;
        }
    }
    // A file's records in ascending order, those that follow one another on the ERP's
    // own record files in one write; the files in the order they came first.
    std::vector<Target*> toWrite;
    for (Target& t : targets)
        if (t.changed)
            toWrite.push_back(&t);
    std::sort(toWrite.begin(), toWrite.end(), [](const Target* a, const Target* b) {
        return a->fileOrder != b->fileOrder ? a->fileOrder < b->fileOrder
                                            : a->at.second < b->at.second;
    });
    std::vector<char> run;
    for (std::size_t i = 0; i < toWrite.size();) {
        const short number = toWrite[i]->at.first;
        ZubFil* file = listedFile(number);
        const auto length = static_cast<std::size_t>(std::max<short>(file->LongReg(), 0));
        auto* own = file->TipoFile() == ZUB_KIND_DAT ? dynamic_cast<ZubDat*>(file) : nullptr;
        std::size_t end = i + 1;
        while (own != nullptr && end < toWrite.size() && toWrite[end]->at.first == number &&
               toWrite[end]->at.second == toWrite[end - 1]->at.second + 1 &&
               toWrite[end]->record.size() >= length && toWrite[i]->record.size() >= length)
            ++end;
        short status = 0;
        if (end - i == 1) {
            status = file->Esc(toWrite[i]->at.second, toWrite[i]->record.data(), 1, 0);
        } else {
            run.resize((end - i) * length);
            for (std::size_t j = i; j < end; ++j)
                std::memcpy(run.data() + (j - i) * length, toWrite[j]->record.data(), length);
            status =
                own->EscSeguidos(toWrite[i]->at.second, run.data(), static_cast<short>(end - i));
        }
        for (std::size_t j = i; j < end && known != nullptr; ++j) {
            if (status != 0)
                known->erase(toWrite[j]->at);  // what the file holds now is not known
            else
                (*known)[toWrite[j]->at] = std::move(toWrite[j]->record);
        }
        if (status != 0)
            return false;
        i = end;
    }
    return true;
}

// ---- Finishing --------------------------------------------------------------------------

bool finishPendingWrite(short file, CountedReads& reads) {
    RedoFile redo(file, false);
    if (redo.fd() < 0 || !startsAsRecord(redo.fd()))
        return true;
    ZubFil* data = listedFile(file);
    const std::optional<RedoRecord> record = readRecord(redo.fd());
    if (!record || record->file != file || data == nullptr) {
        // Not a whole record of this file as a writer puts it (one cut short by the
        // writer's death): its write had not reached its count.
        clear(redo.fd());
        return redo.close();
    }
    std::int32_t count = 0;
    if (!readCount(data, count))
        return false;
    const unsigned last = record->first + record->records - 1;
    bool committed = count >= 0 && static_cast<unsigned>(count) >= last;
    if (committed && data->TipoFile() == ZUB_KIND_DAT) {
        // Records that are no longer the ones written were written over by a program
        // that knew nothing of this record, after a write that never committed.
        std::vector<char> written;
        committed = data->LongReg() == record->recordLength &&
                    reads.readRun(data, record->first, record->records, written) &&
                    redoHash(written.data(), written.size()) == record->recordsHash;
    }
    // A key weighs against the count of its index's data file: this one's, or that of
    // a file the write added a record to (which its changes count once it committed).
    std::map<short, std::int32_t> counts{{file, count}};
    auto countFor = [&](short index, std::int32_t& out) {
        const short of = dataFileOfIndex(index);
        const auto known = counts.find(of < 0 ? file : of);
        if (known != counts.end()) {
            out = known->second;
            return true;
        }
        ZubFil* other = listedFile(of);
        if (other == nullptr || !readCount(other, out))
            return false;
        counts.emplace(of, out);
        return true;
    };
    if (committed) {
        HeldReservations held;
        if (!applyChanges(record->changes, true, held, reads))
            return false;
        for (const RedoKey& k : record->keys) {
            std::int32_t keyCount = 0;
            if (!countFor(k.index, keyCount) ||
                addKey(writerIndex(k.index), k.key.data(), static_cast<short>(k.key.size()),
                       k.record, keyCount) == KeyAdded::Failed)
                return false;
        }
    } else {
        for (const RedoKey& k : record->keys) {
            ZubFil* index = writerIndex(k.index);
            std::int32_t keyCount = 0;
            if (!countFor(k.index, keyCount))
                return false;
            if (index != nullptr && ownIndex(index) &&
                k.record > static_cast<unsigned>(std::max(keyCount, 0))) {
                const std::string room = keyRoom(k.key.data(), static_cast<short>(k.key.size()));
                const std::vector<unsigned> leads =
                    recordsOf(index, room, static_cast<short>(k.key.size()));
                if (std::find(leads.begin(), leads.end(), k.record) != leads.end() &&
                    !index->Baja(room.c_str(), k.record))
                    return false;
            }
        }
    }
    return clear(redo.fd()) && redo.close();
}

bool keepsRedoRecords(short file) {
    return std::find(std::begin(kWriterFiles), std::end(kWriterFiles), file) !=
           std::end(kWriterFiles);
}

bool finishPendingWriteReserved(short file, CountedReads& reads) {
    Reservation reservation(listedFile(file));
    return reservation.held() && finishPendingWrite(file, reads);
}

void finishPendingWrites() {
    CountedReads reads;
    for (short file : kWriterFiles)
        if (!redoPath(file).empty())
            finishPendingWriteReserved(file, reads);
}

std::vector<short> pendingWritesTouching(short except,
                                         const std::vector<std::pair<short, unsigned>>& held) {
    std::vector<short> touching;
    auto isHeld = [&held](short file, unsigned record) {
        return std::find(held.begin(), held.end(), std::make_pair(file, record)) != held.end();
    };
    for (short file : kWriterFiles) {
        if (file == except)
            continue;
        // Made (empty: no record) when missing, so that it stays open for the next look
        // instead of being looked for at every write.
        RedoFile redo(file, true);
        std::optional<RedoRecord> record;
        if (redo.fd() >= 0 && startsAsRecord(redo.fd()))
            record = readRecord(redo.fd());
        redo.close();
        if (!record)
            continue;
        const bool changes =
            std::any_of(record->changes.begin(), record->changes.end(), [&](const RedoChange& c) {
                return isHeld(c.file, changeReservation(c.file, c.record));
            });
        const bool keys =
            std::any_of(record->keys.begin(), record->keys.end(), [&](const RedoKey& k) {
                const short of = dataFileOfIndex(k.index);
                return of >= 0 && of != file && isHeld(of, 0);
            });
        if (changes || keys)
            touching.push_back(file);
    }
    return touching;
}

}  // namespace sa::erplink
