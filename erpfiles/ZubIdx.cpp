#include "erpfiles/ZubIdx.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "erpfiles/IndexPageCache.h"
#include "erpfiles/LocalFileSystem.h"
#include "erpfiles/WriteAll.h"

using sa::erpfiles::IndexPageCache;

namespace {

std::uint32_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(char* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void store64(char* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}

// FNV-1a, 64 bits: tells a page image from another and a whole redo record from one
// cut short.
std::uint64_t hash64(const char* bytes, std::size_t length) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The redo record of an insert that links new pages in with several writes, in the
// side file `<index>.redo` (ours alone; little-endian):
//   8 bytes "ZIDXREDO", int32 key length, int32 count of pages c,
//   int32 last page and int32 root before the insert, the same two after it,
//   c times: int32 page number, int32 1 for a new page (else 0), int64 hash of the
//   page as it was (0 for a new page), the page's 1024 new bytes,
//   int64 hash of everything before it.
// The pages stand in the order they are written: new ones, then the changed ones from
// the top of the tree down; the header goes between the two groups.
// The file stays once made: a finished insert overwrites the magic with "ZIDXDONE",
// and bytes after a record (an earlier, longer one's) are not its.
constexpr char kRedoMagic[8] = {'Z', 'I', 'D', 'X', 'R', 'E', 'D', 'O'};
constexpr char kRedoDone[8] = {'Z', 'I', 'D', 'X', 'D', 'O', 'N', 'E'};
constexpr std::size_t kRedoHead = 32;
constexpr std::size_t kRedoPage = 16 + ZubIdx::kPage;
// New pages and changed pages of a split through every level, plus a new root.
constexpr std::size_t kRedoMaxPages = 2 * ZubIdx::kMaxLevels + 1;
constexpr std::size_t kRedoMax = kRedoHead + kRedoMaxPages * kRedoPage + 8;

std::size_t preadAll(int fd, char* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, bytes + done, length - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void headerPage(char* page, std::uint32_t last, std::uint32_t root) {
    std::memset(page, 0, ZubIdx::kPage);
    store32(page, last);
    store32(page + 4, root);
    std::int16_t check = ZubIdx::kCheck;
    std::memcpy(page + 8, &check, 2);
}

}  // namespace

struct ZubIdx::CacheScope {
    static IndexPageCache::FileId fileOf(const ZubIdx& index) {
        IndexPageCache::FileId file;
        file.device = static_cast<dev_t>(index.m_cacheDevice);
        file.inode = static_cast<ino_t>(index.m_cacheInode);
        file.watched = index.m_cacheWatched;
        return file;
    }
    explicit CacheScope(ZubIdx& index) : m_index(index) {
        if (m_index.m_cacheDepth++ == 0) {
            m_index.m_cacheWrote = false;
            IndexPageCache& cache = IndexPageCache::instance();
            // Opened on another thread (or before a fork): watched in this thread's
            // cache first.
            if (m_index.m_cacheOwner != cache.id() && m_index.hasHandle())
                m_index.watchForCache();
            m_index.m_cacheOn = cache.refresh(fileOf(m_index));
        }
    }
    ~CacheScope() {
        if (--m_index.m_cacheDepth == 0) {
            if (m_index.m_cacheWrote && m_index.m_cacheOn)
                IndexPageCache::instance().ownWritesDone(fileOf(m_index));
            m_index.m_cacheOn = false;
            m_index.m_cacheWrote = false;
        }
    }
    CacheScope(const CacheScope&) = delete;
    CacheScope& operator=(const CacheScope&) = delete;
    ZubIdx& m_index;
};

char ZubIdx::X_buff[2 * ZubIdx::kPage];
short ZubIdx::Prof = 0;

// ---- ZubIdx -------------------------------------------------------------------------------

ZubIdx::ZubIdx(const char* name, short keyLength) : ZubFil(name) {
    m_longCve = keyLength;
    m_maxEntries = keyLength >= 1 && keyLength <= kMaxKey ? 1019 / (keyLength + 8) : 0;
}

ZubIdx::~ZubIdx() = default;

short ZubIdx::LongReg() {
    return kPage;
}
short ZubIdx::TipoFile() {
    return ZUB_KIND_IDX;
}

bool ZubIdx::acceptsDuplicates() {
    short kind = TipoFile();
    return kind == ZUB_KIND_IDX_DUP || kind == ZUB_KIND_IDX_DUP_EXCEP;
}

bool ZubIdx::fault() {
    m_treeFault = true;
    m_status = 1;
    return false;
}

char* ZubIdx::XIzq(int i) {
    return X_buff + 1 + (i - 1) * (m_longCve + 8);
}
char* ZubIdx::XCve(int i) {
    return XIzq(i) + 4;
}
char* ZubIdx::XReg(int i) {
    return XCve(i) + m_longCve;
}
char* ZubIdx::XDer(int i) {
    return XIzq(i + 1);
}

int ZubIdx::pageCount() const {
    return static_cast<signed char>(X_buff[0]);
}

// Child position p (0 to n) is the left child of entry p + 1, the right child of entry p.
unsigned ZubIdx::childAt(int position) {
    return load32(XIzq(position + 1));
}
void ZubIdx::setChild(int position, unsigned child) {
    store32(XIzq(position + 1), child);
}
unsigned ZubIdx::recordAt(int i) {
    return load32(XReg(i));
}

void ZubIdx::CpyCve(char* to, const char* from) {
    std::memcpy(to, from, m_longCve);
}

void ZubIdx::CpyCve(char* to, const char* from, short length) {
    if (length > 0)
        std::memcpy(to, from, static_cast<std::size_t>(length));
}

int ZubIdx::CmpCve(const char* a, const char* b) {
    return std::memcmp(a, b, static_cast<std::size_t>(m_longCve));
}

int ZubIdx::Bbinx(const char* key) {
    int low = 1, high = pageCount();
    while (low < high) {
        int mid = (low + high) / 2;
        if (CmpCve(XCve(mid), key) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void ZubIdx::InsCve(int i) {
    int n = pageCount();
    char* at = XCve(i);
    char* end = XDer(n) + 4;
    if (end > at)
        std::memmove(at + m_longCve + 8, at, static_cast<std::size_t>(end - at));
    std::memcpy(XCve(i), m_entry, static_cast<std::size_t>(m_longCve));
    std::memcpy(XReg(i), m_entry + m_longCve, 4);
    std::memcpy(XDer(i), m_entry + m_longCve + 4, 4);
    X_buff[0] = static_cast<char>(n + 1);
}

void ZubIdx::watchForCache() {
    IndexPageCache& cache = IndexPageCache::instance();
    IndexPageCache::FileId file = cache.watch(m_handle);
    m_cacheDevice = file.device;
    m_cacheInode = file.inode;
    m_cacheWatched = file.watched;
    m_cacheOwner = cache.id();
}

bool ZubIdx::loadPage(unsigned page) {
    IndexPageCache& cache = IndexPageCache::instance();
    if (m_cacheOn) {
        if (const char* kept = cache.find(CacheScope::fileOf(*this), page)) {
            std::memcpy(X_buff, kept, kPage);
            // The file position as after reading the page.
            Seek(page + 1, 4, SEEK_SET);
            return true;
        }
    }
    if (Lee(page, X_buff, 1, 0) != 0)
        return false;
    if (m_cacheOn)
        cache.keep(CacheScope::fileOf(*this), page, X_buff);
    return true;
}

bool ZubIdx::readPage(unsigned page) {
    if (!loadPage(page))
        return false;
    if (page != 0) {
        int n = pageCount();
        if (n < 1 || n > m_maxEntries)
            return fault();
    }
    return true;
}

bool ZubIdx::writePage(unsigned page, const char* bytes) {
    bool written = Esc(page, const_cast<char*>(bytes), 1, 0) == 0;
    if (m_cacheOn) {
        m_cacheWrote = true;
        if (written)
            IndexPageCache::instance().wrote(CacheScope::fileOf(*this), page, bytes);
        else
            IndexPageCache::instance().drop(CacheScope::fileOf(*this));
    }
    return written;
}

bool ZubIdx::readHeader() {
    // A kept header is read where it is kept: the callers load the page they need next
    // into the page buffer anyway.
    const char* header =
        m_cacheOn ? IndexPageCache::instance().find(CacheScope::fileOf(*this), 0) : nullptr;
    if (header != nullptr) {
        // The file position as after reading the page.
        Seek(1, 4, SEEK_SET);
    } else {
        if (!loadPage(0))
            return false;
        header = X_buff;
    }
    std::int16_t check;
    std::memcpy(&check, header + 8, 2);
    if (check != kCheck)
        return fault();
    m_last = load32(header);
    m_root = load32(header + 4);
    if (m_root > m_last)
        return fault();
    return true;
}

bool ZubIdx::writeHeader() {
    char header[kPage];
    headerPage(header, m_last, m_root);
    return writePage(0, header);
}

short ZubIdx::Abre() {
    return ZubFil::Abre();
}

short ZubIdx::Cierra(short status) {
    m_redoFd.reset();
    return ZubFil::Cierra(status);
}

short ZubIdx::Abre(int mode) {
    if (m_maxEntries == 0) {
        // A key longer than the file layer's entries: no index file can hold it.
        m_status = 1;
        return m_status;
    }
    ZubFil::Abre(mode);
    // The redo file is opened again with the index (which may be another file now).
    m_redoFd.reset();
    if (m_status == 0 && hasHandle()) {
        watchForCache();
    } else {
        m_cacheWatched = false;
        m_cacheOwner = 0;
    }
    if (m_status != 0 || (recovering() && m_restaura == ZUB_ST_CLOSED))
        return m_status;
    m_treeFault = false;
    if (mode & 0x0100) {
        m_last = 0;
        m_root = 0;
        if (!writeHeader()) {
            Cierra(1);
            m_status = 1;
            return m_status;
        }
        // A redo record left for the index this one replaces no longer applies.
        m_redoFd.reset();
        if (m_name != nullptr)
            ::unlink(redoPath().c_str());
    }
    if (!readHeader()) {
        Cierra(1);
        m_status = 1;
        return m_status;
    }
    m_depth = -1;
    m_altaBusca = 0;
    m_redoChecked = false;
    return m_status;
}

bool ZubIdx::Busca(const char* key, unsigned* record, unsigned char) {
    unsigned dummy = 0;
    if (record == nullptr)
        record = &dummy;
    *record = 0;
    if (!Restaura())
        return false;
    CacheScope scope(*this);
    m_treeFault = false;
    startWalk(1);
    if (!readHeader())
        return false;
    const int k = m_longCve;
    int level = -1, candidateLevel = -1;
    bool found = false;
    unsigned page = m_root;
    m_searchedPage = 0;
    while (page != 0) {
        if (++level >= kMaxLevels || page > m_last)
            return fault();
        if (!readPage(page))
            return false;
        m_searchedPage = page;
        Prof = static_cast<short>(level);
        int i = Bbinx(key);
        int c = CmpCve(key, XCve(i));
        if (c == 0) {
            *record = recordAt(i);
            found = true;
            m_depth = static_cast<short>(level);
            std::memcpy(m_entry, XCve(i), static_cast<std::size_t>(k));
        } else if (c < 0 && !found) {
            *record = recordAt(i);
            candidateLevel = level;
            std::memcpy(m_entry, XCve(i), static_cast<std::size_t>(k));
        }
        m_pathPage[level] = page;
        m_pathIdx[level] = i;
        m_pathChild[level] = c <= 0 ? i - 1 : i;
        page = childAt(m_pathChild[level]);
    }
    if (!found)
        m_depth = static_cast<short>(candidateLevel >= 0 ? candidateLevel : level);
    std::memcpy(m_cveText, key, static_cast<std::size_t>(k));
    m_cveText[k] = 0;
    store32(m_entry + k, *record);
    GrabaStatus();
    if (found && *record != 0)
        return true;
    if (m_altaBusca == 0 && (found || candidateLevel >= 0) && *record == 0) {
        m_searchedPage = 0;
        *record = 1;
        bool moved = Mueve(record, 1);
        if (moved && CmpCve(m_entry, key) == 0) {
            GrabaStatus();
            return true;
        }
        // Past the last entry (the entries reached, if any, deleted): no live entry
        // stands at or after the key, and the 1 that asked the walk to go on from here
        // is no record of the index.
        if (!moved)
            *record = 0;
    }
    return false;
}

void ZubIdx::startWalk(short direction) {
    m_walkDirection = direction == 1 ? 1 : 0;
    m_walkPages = 0;
    m_walkEntries = 0;
    // A step of a sound tree descends through at most one page a level and rarely skips
    // a page's worth of deleted entries: up to there no bound need be worked out.
    m_walkPageLimit = kMaxLevels;
    m_walkEntryLimit = m_maxEntries;
}

bool ZubIdx::spendWalk(long pages, long entries) {
    m_walkPages += pages;
    m_walkEntries += entries;
    if (m_walkPages <= m_walkPageLimit && m_walkEntries <= m_walkEntryLimit)
        return true;
    // A whole walk of a sound tree descends into each page once and reaches each entry
    // once; the pages are those the file holds now (another station may add some).
    long pagesInFile = DameSize() / kPage - 1;
    if (pagesInFile < 0)
        pagesInFile = 0;
    m_walkPageLimit = pagesInFile;
    m_walkEntryLimit = pagesInFile * m_maxEntries;
    if (m_walkPages <= m_walkPageLimit && m_walkEntries <= m_walkEntryLimit)
        return true;
    return fault();
}

bool ZubIdx::descend(unsigned page, short direction) {
    for (;;) {
        int d = m_depth + 1;
        if (d >= kMaxLevels || !spendWalk(1, 0))
            return fault();
        if (page > m_last) {
            // Another station may have added pages since the header was read.
            if (!readHeader() || page > m_last)
                return fault();
        }
        if (!readPage(page))
            return false;
        m_depth = static_cast<short>(d);
        m_pathPage[d] = page;
        int n = pageCount();
        int position = direction == 1 ? 0 : n;
        unsigned child = childAt(position);
        if (child == 0) {
            m_pathIdx[d] = direction == 1 ? 1 : n;
            return true;
        }
        m_pathChild[d] = position;
        page = child;
    }
}

bool ZubIdx::step(short direction) {
    int d = m_depth;
    if (!readPage(m_pathPage[d]))
        return false;
    int n = pageCount();
    int i = m_pathIdx[d];
    if (direction == 1) {
        unsigned child = i >= 0 && i <= n ? childAt(i) : 0;
        if (child != 0) {
            m_pathChild[d] = i;
            return descend(child, direction);
        }
        if (i + 1 <= n) {
            m_pathIdx[d] = i + 1;
            return true;
        }
        while (d > 0) {
            --d;
            if (!readPage(m_pathPage[d]))
                return false;
            int c = m_pathChild[d];
            if (c + 1 <= pageCount()) {
                m_depth = static_cast<short>(d);
                m_pathIdx[d] = c + 1;
                return true;
            }
        }
    } else {
        unsigned child = i >= 1 && i <= n + 1 ? childAt(i - 1) : 0;
        if (child != 0) {
            m_pathChild[d] = i - 1;
            return descend(child, direction);
        }
        if (i - 1 >= 1 && i - 1 <= n) {
            m_pathIdx[d] = i - 1;
            return true;
        }
        while (d > 0) {
            --d;
            if (!readPage(m_pathPage[d]))
                return false;
            int c = m_pathChild[d];
            if (c >= 1 && c <= pageCount()) {
                m_depth = static_cast<short>(d);
                m_pathIdx[d] = c;
                return true;
            }
        }
    }
    return false;
}

bool ZubIdx::Mueve(unsigned* record, short direction) {
    unsigned dummy = 0;
    if (record == nullptr)
        record = &dummy;
    if (!Restaura())
        return false;
    CacheScope scope(*this);
    m_treeFault = false;
    if (*record == 0 || m_depth == -1) {
        // A walk from either end starts at the root as it is now.
        if (!readHeader())
            return false;
        if (m_root == 0) {
            m_depth = -1;
            return false;
        }
        if (!readPage(m_root))
            return false;
        m_depth = 0;
        m_pathPage[0] = m_root;
        m_pathIdx[0] = direction == 1 ? 0 : pageCount() + 1;
        startWalk(direction);
    } else if ((direction == 1 ? 1 : 0) != m_walkDirection) {
        startWalk(direction);
    }
    unsigned reached = 0;
    do {
        if (!step(direction)) {
            if (!m_treeFault)
                m_depth = -1;
            return false;
        }
        // The record argument tells of every entry reached, a deleted one (0) too.
        reached = recordAt(m_pathIdx[m_depth]);
        *record = reached;
        if (!spendWalk(0, 1))
            return false;
    } while (reached == 0);
    const int k = m_longCve;
    std::memcpy(m_entry, XCve(m_pathIdx[m_depth]), static_cast<std::size_t>(k));
    m_entry[k] = 0;
    std::memcpy(m_cveText, m_entry, static_cast<std::size_t>(k));
    m_cveText[k] = 0;
    store32(m_entry + k, reached);
    *record = reached;
    GrabaStatus();
    return true;
}

bool ZubIdx::Alta(const char* key, unsigned record) {
    if (!Restaura() || m_maxEntries == 0)
        return false;
    CacheScope scope(*this);
    const int k = m_longCve;
    const int m = m_maxEntries;
    m_altaBusca = 1;
    unsigned existing = 0;
    bool found = false;
    bool searched = buscaForChange(key, &existing, found);
    m_altaBusca = 0;
    if (!searched)
        return false;
    if (found && !acceptsDuplicates())
        return false;

    std::memcpy(m_entry, key, static_cast<std::size_t>(k));
    store32(m_entry + k, record);
    store32(m_entry + k + 4, 0);
    // An insert into a page with room is one write. A split is laid out whole first:
    // the pages it adds and the pages it changes (the lowest first), written together
    // at the end in the order that never loses an entry.
    std::vector<PageImage> added, changed;
    unsigned last = m_last, root = m_root;
    int level = m_depth;
    unsigned splitPage = 0;
    for (;;) {
        if (level == -1) {
            PageImage& top = added.emplace_back();
            top.page = ++last;
            top.before = 0;
            std::memset(top.bytes, 0, kPage);
            top.bytes[0] = 1;
            store32(top.bytes + 1, root);
            std::memcpy(top.bytes + 5, m_entry, static_cast<std::size_t>(k) + 8);
            root = top.page;
            break;
        }
        unsigned page = m_pathPage[level];
        int i = m_pathIdx[level];
        --level;
        // The page the search ended on is still in the buffer.
        if ((splitPage != 0 || page != m_searchedPage) && !readPage(page))
            return false;
        m_searchedPage = 0;
        int n = pageCount();
        if (splitPage == 0) {
            if (i < 1 || i > n)
                return fault();
            if (CmpCve(m_entry, XCve(i)) > 0)
                ++i;
        } else {
            // The entry that went up goes right after the pointer to the page it left.
            int position = -1;
            for (int p = 0; p <= n && position < 0; ++p)
                if (childAt(p) == splitPage)
                    position = p;
            if (position < 0)
                return fault();
            i = position + 1;
        }
        const bool partOfSplit = n == m || splitPage != 0;
        const std::uint64_t before = partOfSplit ? hash64(X_buff, kPage) : 0;
        InsCve(i);
        n = pageCount();
        if (n <= m) {
            if (!partOfSplit) {
                if (!writePage(page, X_buff))
                    return false;
                break;
            }
            PageImage& parent = changed.emplace_back();
            parent.page = page;
            parent.before = before;
            std::memcpy(parent.bytes, X_buff, kPage);
            break;
        }
        int s = m / 2 + 2;
        std::memcpy(m_entry, XCve(s), static_cast<std::size_t>(k));
        std::memcpy(m_entry + k, XReg(s), 4);
        PageImage& right = added.emplace_back();
        right.page = ++last;
        right.before = 0;
        std::memset(right.bytes, 0, kPage);
        right.bytes[0] = static_cast<char>(m + 1 - s);
        std::memcpy(right.bytes + 1, XDer(s), static_cast<std::size_t>(XDer(m + 1) + 4 - XDer(s)));
        store32(m_entry + k + 4, right.page);
        X_buff[0] = static_cast<char>(s - 1);
        std::memset(XDer(s - 1) + 4, 0,
                    static_cast<std::size_t>(X_buff + kPage - (XDer(s - 1) + 4)));
        PageImage& left = changed.emplace_back();
        left.page = page;
        left.before = before;
        std::memcpy(left.bytes, X_buff, kPage);
        splitPage = page;
    }
    if (!added.empty()) {
        if (!writeInsert(added, changed, last, root))
            return false;
        // This insert's own record is gone: nothing is left to finish at this header.
        m_redoCheckedLast = m_last;
    }
    std::memcpy(m_cveText, key, static_cast<std::size_t>(k));
    m_cveText[k] = 0;
    Notifica(ZUB_ST_CHANGED);
    GrabaStatus();
    return true;
}

std::string ZubIdx::redoPath() const {
    return std::string(m_name) + ".redo";
}

int ZubIdx::redoFile(bool create, sa::win::UniqueFd& once) {
    if (m_redoFd)
        return m_redoFd.get();
    if (m_name == nullptr)
        return -1;
    const std::string path = redoPath();
    sa::win::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666));
    if (!fd && !create && (errno == EACCES || errno == EROFS))
        fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return -1;
    // On a network file system an open makes the client look at the server's file
    // again and a close hands the writes over: there the file is opened for each use.
    if (sa::erpfiles::onLocalFileSystem(fd.get())) {
        m_redoFd = std::move(fd);
        return m_redoFd.get();
    }
    once = std::move(fd);
    return once.get();
}

void ZubIdx::clearRedo(int fd) {
    sa::erpfiles::pwriteAll(fd, kRedoDone, sizeof kRedoDone);
}

bool ZubIdx::writeInsert(const std::vector<PageImage>& added, const std::vector<PageImage>& changed,
                         unsigned last, unsigned root) {
    // The writes that make the new pages part of the tree: the header when it names a
    // new root, and every changed page. One such write needs no record: before it the
    // tree is as it was, after it the insert is whole.
    const std::size_t links = changed.size() + (root != m_root ? 1 : 0);
    bool recorded = false;
    if (links > 1 && m_name != nullptr && added.size() + changed.size() <= kRedoMaxPages) {
        std::vector<char> bytes(kRedoHead);
        std::memcpy(bytes.data(), kRedoMagic, 8);
        store32(bytes.data() + 8, static_cast<std::uint32_t>(m_longCve));
        store32(bytes.data() + 12, static_cast<std::uint32_t>(added.size() + changed.size()));
        store32(bytes.data() + 16, m_last);
        store32(bytes.data() + 20, m_root);
        store32(bytes.data() + 24, last);
        store32(bytes.data() + 28, root);
        auto put = [&bytes](const PageImage& image, bool isNew) {
            std::size_t at = bytes.size();
            bytes.resize(at + kRedoPage);
            store32(bytes.data() + at, image.page);
            store32(bytes.data() + at + 4, isNew ? 1 : 0);
            store64(bytes.data() + at + 8, image.before);
            std::memcpy(bytes.data() + at + 16, image.bytes, kPage);
        };
        for (const PageImage& image : added)
            put(image, true);
        for (auto it = changed.rbegin(); it != changed.rend(); ++it)
            put(*it, false);
        std::size_t at = bytes.size();
        bytes.resize(at + 8);
        store64(bytes.data() + at, hash64(bytes.data(), at));
        sa::win::UniqueFd once;
        const int fd = redoFile(true, once);
        if (fd >= 0) {
            recorded = sa::erpfiles::pwriteAll(fd, bytes.data(), bytes.size());
            // A descriptor opened for this use is closed before the index changes: that
            // hands the record over on a network file system.
            if (once && once.close() != 0)
                recorded = false;
            if (!recorded) {
                sa::win::UniqueFd again;
                if (const int retry = redoFile(false, again); retry >= 0)
                    clearRedo(retry);
            }
        }
    }
    for (const PageImage& image : added)
        if (!writePage(image.page, image.bytes))
            return false;
    m_last = last;
    m_root = root;
    if (!writeHeader())
        return false;
    for (auto it = changed.rbegin(); it != changed.rend(); ++it)
        if (!writePage(it->page, it->bytes))
            return false;
    if (recorded) {
        sa::win::UniqueFd once;
        if (const int fd = redoFile(false, once); fd >= 0)
            clearRedo(fd);
    }
    return true;
}

bool ZubIdx::buscaForChange(const char* key, unsigned* record, bool& found) {
    found = Busca(key, record, 0);
    if (m_treeFault || m_status != 0)
        return false;
    if (m_redoChecked && m_last == m_redoCheckedLast)
        return true;
    bool replayed = false;
    if (!finishInterruptedInsert(replayed))
        return false;
    if (replayed) {
        found = Busca(key, record, 0);
        if (m_treeFault || m_status != 0)
            return false;
    }
    m_redoChecked = true;
    m_redoCheckedLast = m_last;
    return true;
}

bool ZubIdx::finishInterruptedInsert(bool& replayed) {
    replayed = false;
    sa::win::UniqueFd once;
    const int fd = redoFile(false, once);
    if (fd < 0)
        return true;
    char magic[sizeof kRedoMagic] = {};
    if (preadAll(fd, magic, sizeof magic) != sizeof magic ||
        std::memcmp(magic, kRedoMagic, sizeof kRedoMagic) != 0)
        return true;
    std::vector<char> bytes(kRedoMax);
    const std::size_t size = preadAll(fd, bytes.data(), bytes.size());

    // A record cut short was being written when its station died: the index had not
    // been touched yet. The record's own count says where it ends.
    const char* b = bytes.data();
    const std::size_t count = size >= kRedoHead ? load32(b + 12) : 0;
    const std::size_t length = kRedoHead + count * kRedoPage + 8;
    const bool whole = size >= kRedoHead + 8 && std::memcmp(b, kRedoMagic, 8) == 0 &&
                       load32(b + 8) == static_cast<std::uint32_t>(m_longCve) && count >= 1 &&
                       count <= kRedoMaxPages && size >= length &&
                       load64(b + length - 8) == hash64(b, length - 8);
    if (!whole) {
        clearRedo(fd);
        return true;
    }

    // Replayed only onto the index as the insert found or left it: a header showing
    // neither state, or a page that is neither as it was nor as it became, means that
    // another program changed the index since, and the images would undo its work.
    const std::uint32_t lastBefore = load32(b + 16), rootBefore = load32(b + 20);
    const std::uint32_t lastAfter = load32(b + 24), rootAfter = load32(b + 28);
    // A record as an insert writes it: the new pages are those it allocated, the
    // changed ones were in use before. Nothing else is ever written from it.
    std::size_t added = 0;
    bool sound = lastAfter > lastBefore && rootAfter >= 1 && rootAfter <= lastAfter;
    for (std::size_t i = 0; sound && i < count; ++i) {
        const char* entry = b + kRedoHead + i * kRedoPage;
        const std::uint32_t number = load32(entry);
        if (load32(entry + 4) == 1) {
            sound = added == i && number > lastBefore && number <= lastAfter;
            ++added;
        } else {
            sound = load32(entry + 4) == 0 && number >= 1 && number <= lastBefore;
        }
    }
    if (!sound || added != lastAfter - lastBefore) {
        clearRedo(fd);
        return true;
    }
    char page[kPage];
    int err = 0;
    auto readRaw = [&](std::uint32_t number) {
        return Seek(number, 4, SEEK_SET) != -1 && readSome(page, kPage, err) == kPage;
    };
    bool applies = readRaw(0);
    std::int16_t check = 0;
    if (applies)
        std::memcpy(&check, page + 8, 2);
    const std::uint32_t lastNow = load32(page), rootNow = load32(page + 4);
    const bool headerBefore = lastNow == lastBefore && rootNow == rootBefore;
    const bool headerAfter = lastNow == lastAfter && rootNow == rootAfter;
    applies = applies && check == kCheck && (headerBefore || headerAfter);
    for (std::size_t i = 0; applies && i < count; ++i) {
        const char* entry = b + kRedoHead + i * kRedoPage;
        const bool isNew = load32(entry + 4) == 1;
        const char* image = entry + 16;
        if (isNew && headerBefore)
            continue;  // not allocated yet: whatever lies there belongs to no one
        if (!readRaw(load32(entry))) {
            applies = false;
            break;
        }
        const std::uint64_t now = hash64(page, kPage);
        applies = std::memcmp(page, image, kPage) == 0 || (!isNew && now == load64(entry + 8));
    }
    if (applies) {
        bool headerDone = false;
        for (std::size_t i = 0; i < count; ++i) {
            const char* entry = b + kRedoHead + i * kRedoPage;
            if (!headerDone && load32(entry + 4) != 1) {
                headerPage(page, lastAfter, rootAfter);
                if (!writePage(0, page))
                    return false;
                headerDone = true;
            }
            if (!writePage(load32(entry), entry + 16))
                return false;
        }
        if (!headerDone) {
            headerPage(page, lastAfter, rootAfter);
            if (!writePage(0, page))
                return false;
        }
        replayed = true;
    }
    clearRedo(fd);
    return true;
}

bool ZubIdx::Baja(const char* key, unsigned record) {
    if (record == 0 || !Restaura())
        return false;
    CacheScope scope(*this);
    unsigned found = 0;
    bool ok = false;
    if (!buscaForChange(key, &found, ok))
        return false;
    bool marked = false;
    while (ok) {
        bool sameKey = CmpCve(m_entry, key) == 0;
        if (sameKey && found == record) {
            unsigned page = m_pathPage[m_depth];
            if (!readPage(page))
                return false;
            store32(XReg(m_pathIdx[m_depth]), 0);
            if (!writePage(page, X_buff))
                return false;
            marked = true;
            break;
        }
        if (!sameKey)
            break;
        ok = Mueve(&found, 1);
    }
    if (marked)
        GrabaStatus();
    return marked;
}

char* ZubIdx::RetCve() {
    return m_cveText;
}

void ZubIdx::GrabaStatus() {
    if (m_status == 0 && !recovering()) {
        m_savedPos = load32(m_entry + m_longCve);
        std::memcpy(m_savedKey, m_cveText, sizeof m_savedKey);
    }
}

short ZubIdx::RestPos() {
    unsigned record = 0;
    bool found = Busca(m_savedKey, &record, 0);
    bool restored = found || record != 0 || m_savedKey[0] == 0;
    m_status = restored ? 0 : 1;
    return m_status;
}

// ---- ZubIdxDup ----------------------------------------------------------------------------

ZubIdxDup::ZubIdxDup(const char* name, short keyLength) : ZubIdx(name, keyLength) {}

short ZubIdxDup::TipoFile() {
    return ZUB_KIND_IDX_DUP;
}

short ZubIdxDup::RestPos() {
    if (ZubIdx::RestPos() != 0 || m_savedPos == 0)
        return m_status;
    unsigned record = load32(m_entry + m_longCve);
    while (record != m_savedPos) {
        if (!Mueve(&record, 1)) {
            m_status = 1;
            break;
        }
    }
    return m_status;
}

// ---- ZubIdxLim ----------------------------------------------------------------------------

ZubIdxLim::ZubIdxLim(short minimum, short maximum) : m_minimum(minimum), m_maximum(maximum) {}

ZubIdxLim& ZubIdxLim::operator=(short value) {
    if (value > m_minimum && value < m_maximum)
        m_current = value;
    else if (value >= m_maximum)
        m_current = m_maximum;
    else
        m_current = m_minimum;
    return *this;
}

ZubIdxLim& ZubIdxLim::operator=(const ZubIdxLim& other) {
    m_minimum = other.m_minimum;
    m_maximum = other.m_maximum;
    return *this = other.m_current;
}

ZubIdxLim& ZubIdxLim::operator++() {
    return *this = static_cast<short>(m_current + 1);
}

ZubIdxLim ZubIdxLim::operator++(int) {
    *this = static_cast<short>(m_current + 1);
    return *this;
}

ZubIdxLim& ZubIdxLim::operator--() {
    return *this = static_cast<short>(m_current - 1);
}

ZubIdxLim ZubIdxLim::operator--(int) {
    *this = static_cast<short>(m_current - 1);
    return *this;
}

bool ZubIdxLim::operator==(short value) const {
    return m_current == value;
}
bool ZubIdxLim::IsMax() const {
    return m_current == m_maximum;
}
bool ZubIdxLim::IsMin() const {
    return m_current == m_minimum;
}

bool ZubIdxLim::ModSup(short value) {
    if (value < m_minimum)
        return false;
    m_maximum = value;
    *this = m_current;
    return true;
}

bool ZubIdxLim::ModInf(short value) {
    if (value > m_maximum)
        return false;
    m_minimum = value;
    *this = m_current;
    return true;
}
