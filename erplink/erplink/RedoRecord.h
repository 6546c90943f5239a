#pragma once
// RedoRecord: what a writer of new ERP records still has to do once those records
// count, kept in a small file of ours beside the data file, so that the work of a
// station that dies half-way is finished (or its traces removed) by the next one.
//
// A whole write (GrabaVaro.h) goes, under the reservation of record 0 of its data
// file, in this order: the new records (a document's header, its lines and the lines
// of its kits, all beyond the control record's count, where nobody reads them and the
// next write writes over them); this redo record; the control record (count, last
// number, latest date, folio counter), which is the commit point; the side effects
// (stock, balance, sales accumulators, the counts of other files it added records to);
// the keys, once what they lead to counts; then the redo record is cleared. A
// station that dies before the control record leaves records beyond the count and
// perhaps the redo record: nothing counts. One that dies after it leaves the document
// counted and the redo record naming what it had still to do.
//
// The file is "<data file>.redo" (the name the dictionary gives the data file). It is
// made by the first write of the data file and then stays: a writer writes its record
// in place at the start of the file and, once its write is finished, overwrites the
// record's first 8 bytes with "ERPREDO0", which no record starts with. Both writes
// are made under the data file's reservation, so there is only ever one writer of the
// file. Layout of a record, little-endian:
//   8 bytes "ERPREDO2";
//   int16 the data file's dictionary number; int16 its record length;
//   int32 the first new record; int32 the number of new records;
//   int64 hash (redoHash) of the new records' bytes as written;
//   int16 number of keys k; int16 number of changes c;
//   k times: int16 the index's dictionary number, int16 the key's length m, m bytes of
//     key, int32 the record it leads to;
//   c times: int16 the file's dictionary number, int32 the record, int16 the offset
//     of the field in it, int16 the field's width w (1 to 8), its bytes before and its
//     bytes after (8 bytes each: the field's w bytes, zeros after them);
//   int64 hash (redoHash) of every byte before it.
// A record of the earlier layout ("ERPREDO1", left by a station of an earlier version
// that died) is read too: its changes carry no width and are all doubles.
// A write may also add records to other files than its data file (a document's
// observation texts, an invoice's charge among the receivables): they are written with
// its own records, beyond those files' counts, and the change of each such count (an
// int32 at the start of the file's control record) is one of its changes, made after
// the commit point like the others. A key may lead into such a file (the charge's key):
// it is weighed against that file's count.
// The record's counts say where it ends; bytes after it (the rest of an earlier,
// longer record) are not its. A record is read only when the file starts with
// "ERPREDO1" and the hash that ends it matches, so a record cut short by its writer's
// death (a write that crossed a page and stopped half-way leaves the new start before
// an earlier record's bytes) is never taken for one: it is dropped, as its write had
// not reached its count. What follows "ERPREDO0" is never read. A missing or empty
// file holds no record.
// On a local file system each station keeps the file open from its first use until it
// disconnects, so a whole write costs a read of 8 bytes (is a record there?) and two
// writes in place: no file is made, renamed or removed. On a network file system the
// file is opened for each use and closed after it (the open makes the client look at
// the server's file, the close hands the writes over), as the data files' locks do
// for them. Nobody removes the file while a station is connected (a station that kept
// it open would go on writing into a removed file), just as nobody removes the data
// file beside it.
// The record is not synced to disk: like the index's own redo record (ZubIdx.h) it
// guards against the death of a station's process. The ERP's files themselves are
// never synced either, so a synced record could not make a power cut safe, and a sync
// for every posting would cost more than the posting.
//
// Finishing (`finishPendingWrite`), under the data file's reservation held by the
// caller, at every connection, at the start of every whole write and when a reader of
// the file is prepared: when the control record counts the new records and (on the
// ERP's own files) they are still the bytes written, the write committed and is rolled
// forward: each change made unless the number already stands at its value after,
// then each key added unless the index already leads it to its record (or a unique
// index leads it to another counted record, which nothing can undo). Otherwise the
// write never committed and is dropped: a key of it that leads past the count leaves
// the index. Either way the record is cleared. Both are idempotent, so a station that
// dies while finishing leaves work that the next one finishes the same way. A number
// that is neither its value before nor after was changed by another program since
// (the ERP itself): it is left as it stands.
//
// Changes are made under their file's reservation: record 0 of the file, or, for the
// sales accumulators, the month's own record, as their writers take it. A writer
// holds those reservations (after its data file's) from reading a number's value
// before until the change is made, so no other writer of ours changes it in between.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ZubFil;

namespace sa::erplink {

class CountedReads;
class Reservation;

// A key a write adds: the index's dictionary number, the key's bytes (the index's key
// length) and the record it leads to.
struct RedoKey {
    short index = 0;
    std::string key;
    unsigned record = 0;
};

// A field of a record that a write changes, with its value before and after: a double,
// or (width below 8) a field of that many bytes (a count, a date), whose bytes lie at
// the start of `before` and `after` with zeros after them.
struct RedoChange {
    short file = 0;
    unsigned record = 0;
    int at = 0;
    double before = 0;
    double after = 0;
    short width = 8;

    // A change of a field of `width` bytes (at most 8) from `from` to `to`.
    static RedoChange ofBytes(short file, unsigned record, int at, short width, const void* from,
                              const void* to);
};

struct RedoRecord {
    short file = 0;
    short recordLength = 0;
    unsigned first = 0;
    unsigned records = 0;
    std::uint64_t recordsHash = 0;
    std::vector<RedoKey> keys;
    std::vector<RedoChange> changes;

    std::string encode() const;
    // Nothing when the bytes are not one whole record of this layout.
    static std::optional<RedoRecord> decode(std::string_view bytes);
};

// The hash that tells a record's bytes from others (a record cut short, records
// written over): h = 0x9E3779B97F4A7C15 xor the length; then for each 8 bytes, read
// as a little-endian word (the last one zero-filled), h = mix(h xor word); the result
// is mix(h), where mix(x) = y xor (y >> 33) with y = x * 0xFF51AFD7ED558CCD (modulo
// 2^64). Eight bytes a step: a document's records are hashed at every write.
std::uint64_t redoHash(const char* bytes, std::size_t length);

// The redo record's file of data file n; empty when the file has no name.
std::string redoPath(short file);
// Writes the record at the start of its file (made when missing); false when it could
// not be written.
bool writeRedo(const RedoRecord& record);
// Clears data file n's record: its write is finished.
void clearRedo(short file);
// Closes the redo files kept open (a disconnection).
void closeRedoFiles();

// The index object a key of dictionary number n goes into: the open company's, but
// for the receivables' index the one by date when the company does not keep its
// receivables by document (as the writer of receivables chooses it).
ZubFil* writerIndex(short n);

// Reservations taken one after the other and let go together, last first. A file's
// record already held is not taken again (reservations do not nest).
class HeldReservations {
public:
    HeldReservations();
    ~HeldReservations();
    HeldReservations(const HeldReservations&) = delete;
    HeldReservations& operator=(const HeldReservations&) = delete;

    bool hold(ZubFil* file, unsigned record);
    void releaseAll();

private:
    std::vector<std::unique_ptr<Reservation>> m_held;
    std::vector<std::pair<ZubFil*, unsigned>> m_records;
};

// The record whose reservation covers a change of record `record` of file n.
unsigned changeReservation(short file, unsigned record);

// Adds the key (keyLength bytes of key, zero-filled after them) for `record` unless the
// index leads it there already. A unique index of ours that leads the key to another
// record past `count` (of the key's data file) gives that entry up first; one that
// leads it to another counted record keeps it (Taken).
enum class KeyAdded { Yes, Taken, Failed };
KeyAdded addKey(ZubFil* index, const char* key, short keyLength, unsigned record,
                std::int32_t count);
// Takes out of an index of ours the entries of the key that lead past `count`: the
// keys of writes that died before their count. False when one could not be taken out.
// `none`, when given, tells whether an index of ours was found to hold no entry of the
// key at all.
bool removeKeysPast(ZubFil* index, const char* key, short keyLength, std::int32_t count,
                    bool* none = nullptr);

// The records a writer read under reservations it still holds, by (file, record): what
// they hold now, so that the changes need not read them again.
using KnownRecords = std::map<std::pair<short, unsigned>, std::vector<char>>;

// Brings every change to its value after (forward) or back to its value before, each
// under its reservation taken into `held`; a number already there, or neither before
// nor after, is left. A record in `known` is taken from there instead of read, and
// kept there as written. Each record changed is written whole once; records of one of
// the ERP's own record files that follow one another go in one write. False when a
// record could not be read or written.
bool applyChanges(const std::vector<RedoChange>& changes, bool forward, HeldReservations& held,
                  CountedReads& reads, KnownRecords* known = nullptr);

// Finishes or drops the write that data file n's redo record describes (see above);
// the caller holds record 0 of the data file. True when there was none or it is done;
// false when a write failed (the record stays for the next).
bool finishPendingWrite(short file, CountedReads& reads);
// The same under data file n's reservation, taken (and waited for) here: for a caller
// that holds no reservation.
bool finishPendingWriteReserved(short file, CountedReads& reads);
// The data files other than `except` whose redo record changes a field, or adds a key,
// under one of the reservations given (file, record as changeReservation gives it; a
// data file's own record 0 covers the keys of its indexes): writes of dead stations
// that a writer holding those reservations must see finished before it reads what they
// change, or it would change the numbers they still have to change and their change,
// finding neither its value before nor after, would be lost. A writer's own changes are
// made under reservations it holds until its record is cleared, so whatever this finds
// under reservations the caller holds was left by a station that is gone. Read without
// the other data files' reservations: a record being written is not whole (and a writer
// that is writing one holds the reservations of what it changes).
std::vector<short> pendingWritesTouching(short except,
                                         const std::vector<std::pair<short, unsigned>>& held);
// Whether data file n has a redo record (without any reservation).
bool hasPendingWrite(short file);
// Whether data file n is one the writers add records to (and may leave a record of).
bool keepsRedoRecords(short file);
// Finishes what dead stations left in every such file of the open company, each under
// its reservation (a connection).
void finishPendingWrites();

}  // namespace sa::erplink
