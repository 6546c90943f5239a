#pragma once
// Pages of the ERP's index files kept in memory between operations, so that a search
// need not read every page of its path from the file again.
//
// A kept page must never be older than the file. Pages are kept only for files on a
// local file system, each watched through the kernel's change notices (inotify): a
// write to the file by any process of this machine, or its truncation, queues a
// notice before the write returns. Every operation first takes in the notices queued
// since the last one and drops the pages of every file that changed, so it sees every
// write finished before it began, as a read from the file would. Taking them in needs
// no system call where the kernel reads the queue for this process into memory it
// shares with it (NoticeRing.h); else it is one read of the queue when something was
// queued, and none when the ring tells that nothing was. A page read while a write
// was under way is dropped at the next operation, since the write's notice follows
// it. On a network file system other machines' writes give no notice: there, and
// wherever the notices cannot be had (no inotify, no /proc, limits reached), nothing
// is kept and every page is read.
// Writes through mmap give no notice either; nothing writes these files that way.
//
// An index operation that writes (insert, delete) runs inside the reservation that
// serialises every change to the index (the callers' reservation of the data file):
// no other process writes the file between its first and its last notice check. So
// the notices found right after its own writes are its own, and its pages, updated as
// it wrote them, stay.
//
// One cache per thread for every index object the thread uses (the ERP stack is used
// by one thread at a time, not always the same one), keyed by the file's device and
// inode; at most kBudgetPages pages (16 MB) in each. A thread's cache, its notice
// queue and its ring belong to it alone: the kernel posts the ring's completions on
// the thread that armed it, so no other thread could rely on them. An index object
// opened on one thread watches its file again in the cache of the next thread that
// uses it. Room is made first by dropping the pages of the least recently used other
// file, then page by page on a clock: a page used again since the hand last passed
// (the upper pages of the tree, met by every search) is passed over once more. A
// forked child starts with an empty cache and a notice queue of its own.
//
// Internal to ErpFiles.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "win/UniqueFd.h"

namespace sa::erpfiles {

class NoticeRing;

class IndexPageCache {
public:
    static constexpr int kPage = 1024;
    static constexpr std::size_t kBudgetPages = 16384;

    // A watched file: its device and inode (none when not watched).
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool watched = false;
    };

    // The calling thread's cache.
    static IndexPageCache& instance();
    // A number no other cache of the process has had: an index object watches its
    // file again when it meets another thread's cache.
    std::uint64_t id() const { return m_id; }

    // Watches the file open on `fd` when its pages may be kept; an unwatched id when
    // they may not.
    FileId watch(int fd);
    // Takes in the notices queued so far and drops the pages of the files they name.
    // False when the file's pages cannot be trusted now (not watched, or the notices
    // cannot be read): then nothing of it is kept or used.
    bool refresh(const FileId& file);
    // The kept bytes of a page, or nothing.
    const char* find(const FileId& file, std::uint32_t page);
    // Keeps a page just read from the file.
    void keep(const FileId& file, std::uint32_t page, const char* bytes);
    // A page this process wrote to the file: its new bytes replace the kept ones.
    void wrote(const FileId& file, std::uint32_t page, const char* bytes);
    // Drops every kept page of the file (a write that failed half-way).
    void drop(const FileId& file);
    // After this process's own writes to the file: takes in the notices, those for the
    // file being its own.
    void ownWritesDone(const FileId& file);

    IndexPageCache(const IndexPageCache&) = delete;
    IndexPageCache& operator=(const IndexPageCache&) = delete;

private:
    // A watched file's kept pages, by page number (null where none is kept), each
    // with a mark set when it is used again; a clock hand for the page to give way.
    struct Entry {
        int watch = -1;
        std::uint64_t lastUse = 0;
        std::size_t kept = 0;
        std::vector<char*> slots;
        std::vector<std::uint8_t> used;
        std::size_t hand = 0;
    };
    using Key = std::pair<dev_t, ino_t>;

    IndexPageCache();
    ~IndexPageCache();
    static void forgetAfterFork();
    bool openQueue();
    // Takes in every notice queued so far; the watch whose notices are this
    // process's own (or -1).
    bool takeNotices(int ownWatch);
    // Acts on notices as the queue's read gives them.
    void process(const char* bytes, std::size_t length, int ownWatch);
    Entry* entryOf(const FileId& file);
    void dropPages(Entry& entry);
    void erase(int watch);
    void makeRoom(Entry& keeping);
    void evictOne(Entry& entry);

    char* takeBlock();

    std::uint64_t m_id;
    sa::win::UniqueFd m_queue;
    // Hands over the queue's notices without a system call (null when the kernel
    // gives no such ring).
    std::unique_ptr<NoticeRing> m_ring;
    bool m_broken = false;
    std::map<Key, Entry> m_entries;
    // The entry last looked up (entries never move in the map; cleared on erase).
    Key m_lastKey{};
    Entry* m_lastEntry = nullptr;
    std::size_t m_pages = 0;
    std::uint64_t m_clock = 0;
    // Page blocks are taken from chunks and given back to a free list, never freed
    // one by one.
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::vector<char*> m_free;
};

}  // namespace sa::erpfiles
