#include "erpfiles/IndexPageCache.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "erpfiles/LocalFileSystem.h"
#include "erpfiles/NoticeRing.h"

namespace sa::erpfiles {

namespace {

// This thread's cache, for the fork handler (which runs on the forking thread).
thread_local IndexPageCache* g_cache = nullptr;
std::atomic<std::uint64_t> g_caches{0};
std::once_flag g_forkHandler;

// Files watched at once; past it the least recently used one stops being watched.
constexpr std::size_t kMaxFiles = 256;
// Page blocks taken from the system at once.
constexpr std::size_t kChunkPages = 64;
// Pages beyond this number (an index of a gigabyte) are not kept, which bounds the
// slots of a file whatever page numbers a damaged header makes it write.
constexpr std::uint32_t kMaxKeptPage = 1u << 20;

}  // namespace

IndexPageCache& IndexPageCache::instance() {
    thread_local IndexPageCache cache;
    return cache;
}

IndexPageCache::IndexPageCache() : m_id(++g_caches) {
    g_cache = this;
    // The child of a fork shares the parent's notice queue: were it to read it, the
    // parent would miss notices. It starts again with a queue of its own.
    std::call_once(g_forkHandler,
                   [] { ::pthread_atfork(nullptr, nullptr, &IndexPageCache::forgetAfterFork); });
}

IndexPageCache::~IndexPageCache() {
    g_cache = nullptr;
    m_ring.reset();
}

void IndexPageCache::forgetAfterFork() {
    if (g_cache == nullptr)
        return;
    // The ring's memory is shared with the parent: the child lets go of its copy.
    g_cache->m_ring.reset();
    g_cache->m_queue.reset();
    for (auto& [key, entry] : g_cache->m_entries)
        g_cache->dropPages(entry);
    g_cache->m_entries.clear();
    g_cache->m_lastEntry = nullptr;
    // The index objects the child inherited watch their files again.
    g_cache->m_id = ++g_caches;
}

bool IndexPageCache::openQueue() {
    if (m_queue)
        return true;
    if (m_broken)
        return false;
    m_queue.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_queue) {
        m_broken = true;
        return false;
    }
    // Without a ring every operation reads the queue.
    m_ring = NoticeRing::arm(m_queue.get());
    return true;
}

IndexPageCache::FileId IndexPageCache::watch(int fd) {
    FileId id;
    struct statfs fs {};
    struct stat st {};
    if (fd < 0 || ::fstatfs(fd, &fs) != 0 || !localFileSystemType(fs.f_type) ||
        ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !openQueue())
        return id;
    // Notices already queued (a watch that ended among them) first.
    if (!takeNotices(-1))
        return id;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int wd = ::inotify_add_watch(m_queue.get(), path, IN_MODIFY);
    if (wd < 0)
        return id;
    Key key{st.st_dev, st.st_ino};
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        if (m_entries.size() >= kMaxFiles) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse)
                    oldest = it;
            if (oldest->second.watch != wd)
                ::inotify_rm_watch(m_queue.get(), oldest->second.watch);
            dropPages(oldest->second);
            if (m_lastEntry == &oldest->second)
                m_lastEntry = nullptr;
            m_entries.erase(oldest);
        }
        found = m_entries.emplace(key, Entry{}).first;
        found->second.watch = wd;
    } else if (found->second.watch != wd) {
        // Another file under the inode number of one gone: nothing kept applies.
        dropPages(found->second);
        found->second.watch = wd;
    }
    found->second.lastUse = ++m_clock;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.watched = true;
    return id;
}

IndexPageCache::Entry* IndexPageCache::entryOf(const FileId& file) {
    if (!file.watched)
        return nullptr;
    Key key{file.device, file.inode};
    if (m_lastEntry != nullptr && m_lastKey == key)
        return m_lastEntry;
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    m_lastKey = key;
    m_lastEntry = &found->second;
    return m_lastEntry;
}

bool IndexPageCache::takeNotices(int ownWatch) {
    if (!m_queue)
        return false;
    if (m_ring) {
        struct Taking {
            IndexPageCache* cache;
            int ownWatch;
        } taking{this, ownWatch};
        auto sink = [](void* context, const char* bytes, std::size_t length) {
            auto* t = static_cast<Taking*>(context);
            t->cache->process(bytes, length, t->ownWatch);
        };
        // The notices queued so far were handed over by the ring, or there were none.
        if (m_ring->look(sink, &taking) != NoticeRing::Look::ReadQueue)
            return true;
    }
    alignas(struct inotify_event) char buffer[4096];
    // A read hands over queued notices until the queue is empty or the next one does
    // not fit: one that leaves room for the largest notice has emptied the queue, and
    // no second read is needed to learn so.
    constexpr ssize_t kLargest = sizeof(struct inotify_event) + NAME_MAX + 1;
    for (;;) {
        ssize_t got = ::read(m_queue.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got <= 0) {
            // The queue cannot be read: nothing kept can be trusted any more.
            m_ring.reset();
            m_queue.reset();
            m_broken = true;
            for (auto& [key, entry] : m_entries)
                dropPages(entry);
            m_entries.clear();
            m_lastEntry = nullptr;
            return false;
        }
        process(buffer, static_cast<std::size_t>(got), ownWatch);
        if (got <= static_cast<ssize_t>(sizeof buffer) - kLargest)
            return true;
    }
}

void IndexPageCache::process(const char* bytes, std::size_t length, int ownWatch) {
    for (std::size_t at = 0; at + sizeof(struct inotify_event) <= length;) {
        struct inotify_event notice;
        std::memcpy(&notice, bytes + at, sizeof notice);
        at += sizeof(struct inotify_event) + notice.len;
        if (notice.mask & IN_Q_OVERFLOW) {
            for (auto& [key, entry] : m_entries)
                dropPages(entry);
        } else if (notice.mask & IN_IGNORED) {
            erase(notice.wd);
        } else if (notice.wd != ownWatch) {
            for (auto& [key, entry] : m_entries)
                if (entry.watch == notice.wd)
                    dropPages(entry);
        }
    }
}

void IndexPageCache::erase(int watch) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.watch == watch) {
            dropPages(it->second);
            if (m_lastEntry == &it->second)
                m_lastEntry = nullptr;
            m_entries.erase(it);
            return;
        }
    }
}

void IndexPageCache::dropPages(Entry& entry) {
    if (entry.kept == 0)
        return;
    for (char*& slot : entry.slots) {
        if (slot != nullptr) {
            m_free.push_back(slot);
            slot = nullptr;
        }
    }
    m_pages -= entry.kept;
    entry.kept = 0;
}

char* IndexPageCache::takeBlock() {
    if (m_free.empty()) {
        m_chunks.push_back(std::make_unique<char[]>(kChunkPages * kPage));
        char* chunk = m_chunks.back().get();
        for (std::size_t i = kChunkPages; i-- > 0;)
            m_free.push_back(chunk + i * kPage);
    }
    char* block = m_free.back();
    m_free.pop_back();
    return block;
}

bool IndexPageCache::refresh(const FileId& file) {
    if (!file.watched || !takeNotices(-1))
        return false;
    Entry* entry = entryOf(file);
    if (entry == nullptr)
        return false;
    entry->lastUse = ++m_clock;
    return true;
}

const char* IndexPageCache::find(const FileId& file, std::uint32_t page) {
    Entry* entry = entryOf(file);
    if (entry == nullptr || page >= entry->slots.size() || entry->slots[page] == nullptr)
        return nullptr;
    entry->used[page] = 1;
    return entry->slots[page];
}

void IndexPageCache::makeRoom(Entry& keeping) {
    while (m_pages >= kBudgetPages) {
        Entry* oldest = nullptr;
        for (auto& [key, entry] : m_entries)
            if (&entry != &keeping && entry.kept != 0 &&
                (oldest == nullptr || entry.lastUse < oldest->lastUse))
                oldest = &entry;
        if (oldest == nullptr) {
            evictOne(keeping);
            return;
        }
        dropPages(*oldest);
    }
}

void IndexPageCache::evictOne(Entry& entry) {
    const std::size_t size = entry.slots.size();
    // Two turns of the hand at most: the first clears every mark.
    for (std::size_t step = 0; step < 2 * size && entry.kept != 0; ++step) {
        std::size_t at = entry.hand;
        entry.hand = (entry.hand + 1) % size;
        if (entry.slots[at] == nullptr)
            continue;
        if (entry.used[at] != 0) {
            entry.used[at] = 0;
            continue;
        }
        m_free.push_back(entry.slots[at]);
        entry.slots[at] = nullptr;
        --entry.kept;
        --m_pages;
        return;
    }
}

void IndexPageCache::keep(const FileId& file, std::uint32_t page, const char* bytes) {
    Entry* entry = entryOf(file);
    if (entry == nullptr || page >= kMaxKeptPage)
        return;
    if (page < entry->slots.size() && entry->slots[page] != nullptr) {
        std::memcpy(entry->slots[page], bytes, kPage);
        return;
    }
    makeRoom(*entry);
    if (page >= entry->slots.size()) {
        std::size_t size = std::min<std::size_t>(
            kMaxKeptPage, static_cast<std::size_t>(page) + 1 + entry->slots.size() / 4);
        entry->slots.resize(size, nullptr);
        entry->used.resize(size, 0);
    }
    char* block = takeBlock();
    std::memcpy(block, bytes, kPage);
    entry->slots[page] = block;
    entry->used[page] = 0;
    ++entry->kept;
    ++m_pages;
}

void IndexPageCache::wrote(const FileId& file, std::uint32_t page, const char* bytes) {
    keep(file, page, bytes);
}

void IndexPageCache::drop(const FileId& file) {
    if (Entry* entry = entryOf(file))
        dropPages(*entry);
}

void IndexPageCache::ownWritesDone(const FileId& file) {
    Entry* entry = entryOf(file);
    takeNotices(entry != nullptr ? entry->watch : -1);
}

}  // namespace sa::erpfiles
