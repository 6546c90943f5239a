#pragma once
// The ERP's own B-tree index files: fixed-length keys to record numbers.
//
// An index file is a sequence of 1024-byte pages (page n at n * 1024), shared byte for
// byte with the ERP program. Numbers are little-endian.
//   Page 0, the header: int32 last page in use, int32 root page (0 = empty tree),
//   int16 check value 768; the rest zero.
//   Pages 1 and above, for key length K: a signed count byte n (1 to the page's
//   maximum m = 1019 / (K + 8)), then n entries of [int32 left child][K key bytes]
//   [int32 record], then the int32 right child of entry n. The right child of entry i
//   is the left child of entry i + 1; 0 means no child. Bytes after the last right
//   child are zero.
// Keys compare as unsigned bytes; entries stand in ascending order, every key left of
// an entry is not greater than it and every key right of it not smaller. A record of 0
// marks a deleted entry: deleting never restructures, and pages are never freed.
// A new key goes where the search for it ended (a leaf, or the entry it would precede
// on an inner page, with no child right of it), a full page splits at (m / 2) + 2 and
// its middle entry goes up to the page that points at the split page, right after
// that pointer (found by the pointer, not by comparing keys, so that a split among
// equal keys never puts a page on the wrong side of its parent's entry).
//
// An insert that splits pages changes several pages at once. A station may die at any
// of those writes, so they go in an order that never loses an entry: first the new
// pages (beyond the header's last page, reached by nothing yet), then the header that
// allocates them (and names a new root), then the pages that link them, from the top
// of the tree down (the parent gets the entry that went up before the split page is
// cut). A death between the writes leaves every entry findable, but the page not yet
// cut still holds the entries that moved right, so a walk would meet them twice. To
// finish such a split, the inserting object first writes a redo record of every page
// image it is about to write into a side file of ours, `<index>.redo`, and clears it
// when the last page is written (its first 8 bytes overwritten in place; the file
// stays, and the object keeps it open on a local file system, so that a split makes,
// removes and opens no file). Whoever next inserts or deletes (under the same
// reservation of the data file that serialises every change) finds the record and
// writes the images again before its own change, unless the index no longer shows the
// state before or after them (then another program changed it meanwhile and the
// record is dropped). An object looks for a record before its first change and then
// whenever the header shows pages allocated since it last looked: a split that died
// after its header write always shows so, and one that died before it had not touched
// the index. A record cut short by the death is dropped: nothing had reached the index
// yet; so is one cut short by bytes of an earlier, longer record after it (its length
// comes from its own count, its hash covers it whole). The record guards against the
// death of a station's process; it is not synced
// to disk. When the side file cannot be written the insert goes on with the write
// order alone. The index file itself stays exactly in the shared format.
//
// Every search reads the header and one page per level. On a local file system the
// pages read are kept in memory between operations (IndexPageCache.h), but only as
// long as the kernel reports no write to the file by anyone: each operation first
// takes in those reports, so another station's insert is seen at the next search just
// as when every page is read from the file, which is what happens on a network file
// system. An insert or delete keeps its own writes. The page buffer and the
// current-entry buffer are shared by every index object (single-threaded). Keys are at
// most 50 bytes; a tree never grows past 15 levels.
// A damaged file must not keep a walk busy: pages shared by several parents (which
// the depth limit does not stop) could unfold into billions of entries. A walk, from
// where a search or an end of the index started it and while it keeps its direction,
// descends into at most as many pages as the file holds and reaches at most as many
// entries as those pages can hold; past that the index answers as damaged (status 1).
// `ZubIdxDup` accepts several entries with one key (a new one goes before the equal
// ones). `ZubIdxLim` is a small bounded counter of the same family.

#include <string>
#include <vector>

#include "erpfiles/ZubFil.h"
#include "win/UniqueFd.h"

class ERPFILES_API ZubIdx : public ZubFil {
public:
    static constexpr int kPage = 1024;
    static constexpr int kMaxLevels = 15;
    static constexpr short kCheck = 768;
    static constexpr short kMaxKey = 50;

    ZubIdx(const char* name, short keyLength);
    ~ZubIdx() override;

    short LongReg() override;
    short TipoFile() override;
    short Abre() override;
    short Abre(int mode) override;
    bool Alta(const char* key, unsigned record) override;
    bool Baja(const char* key, unsigned record) override;
    bool Mueve(unsigned* record, short direction) override;
    bool Busca(const char* key, unsigned* record, unsigned char flag) override;
    char* RetCve() override;
    short RestPos() override;
    void GrabaStatus() override;
    // Closes the redo file with the index (the descriptor is counted like the index's).
    short Cierra(short status) override;

    void CpyCve(char* to, const char* from);
    void CpyCve(char* to, const char* from, short length);
    int CmpCve(const char* a, const char* b);
    // Places in the page buffer of entry i's left child, key, record and right child.
    char* XIzq(int i);
    char* XCve(int i);
    char* XReg(int i);
    char* XDer(int i);
    // The first entry of the page in the buffer whose key is not less than key (the
    // count when every key is less; 1 when the page is empty).
    int Bbinx(const char* key);
    // Inserts the current-entry buffer as entry i of the page in the buffer.
    void InsCve(int i);

    // The page buffer shared by every index object (two pages: a split lays out the
    // full page before cutting it), and the level counter.
    static char X_buff[2 * kPage];
    static short Prof;

protected:
    // Keys of an index of duplicates may repeat.
    bool acceptsDuplicates();
    // Reads a page into the page buffer (from the kept pages when they may be used).
    bool loadPage(unsigned page);
    bool readPage(unsigned page);
    bool writePage(unsigned page, const char* bytes);
    bool readHeader();
    bool writeHeader();
    int pageCount() const;
    unsigned childAt(int position);
    void setChild(int position, unsigned child);
    unsigned recordAt(int i);
    // One step of the in-order walk from the current position; false past either end.
    bool step(short direction);
    bool descend(unsigned page, short direction);
    // Marks the tree as damaged (status 1, no report) and answers false.
    bool fault();

    // The work a walk may do (see the module comment): starts counting afresh, and
    // counts a page descended into or an entry reached; false once past the bound.
    void startWalk(short direction);
    bool spendWalk(long pages, long entries);

    // Pages an insert writes, kept until all are laid out.
    struct PageImage {
        unsigned page;
        unsigned long long before;  // hash of the page as it was (0 for a new page)
        char bytes[kPage];
    };
    // Writes an insert's pages in the order that loses nothing (added ones first, then
    // the header, then the changed ones from the last, the top of the tree, down),
    // under a redo record when more than one write links them in.
    bool writeInsert(const std::vector<PageImage>& added, const std::vector<PageImage>& changed,
                     unsigned last, unsigned root);
    // Finishes the split of a station that died in the middle of it (replayed), or
    // drops its record; false when a write failed (the record stays for the next
    // writer).
    bool finishInterruptedInsert(bool& replayed);
    // The search of a change (Alta, Baja), which first finishes a split left half
    // done. The redo record is looked for before the first change through this object
    // and again whenever the header shows pages allocated since the last look: a split
    // allocates in the header before it links, so one that died half-way always shows.
    // False when the search or the finishing failed.
    bool buscaForChange(const char* key, unsigned* record, bool& found);
    std::string redoPath() const;
    // The redo file's descriptor for one use: the one this object keeps (opened now
    // when needed, on a local file system), else one opened for the use into `once`.
    // -1 when there is no file (and `create` is false) or it cannot be opened.
    int redoFile(bool create, sa::win::UniqueFd& once);
    // Overwrites the start of the redo file's record: nothing is left to finish.
    void clearRedo(int fd);

    // One operation's use of the kept pages (see IndexPageCache.h): the outermost
    // operation takes in the change reports, and when it wrote, its own reports.
    struct CacheScope;
    void watchForCache();

    int m_maxEntries;
    unsigned m_root = 0;
    unsigned m_last = 0;
    unsigned m_pathPage[kMaxLevels] = {};
    int m_pathIdx[kMaxLevels] = {};
    int m_pathChild[kMaxLevels] = {};
    short m_depth = -1;
    short m_altaBusca = 0;
    char m_savedKey[50] = {};
    bool m_treeFault = false;
    // The page the last search left in the page buffer (0 when none).
    unsigned m_searchedPage = 0;
    // The header's last page when this object last looked for a redo record.
    bool m_redoChecked = false;
    unsigned m_redoCheckedLast = 0;
    // The redo file, kept open between this object's opens (local file systems).
    sa::win::UniqueFd m_redoFd;
    // The cache (IndexPageCache::id) the file was watched in, the watched file whose
    // kept pages this object uses (device, inode), whether the current operation may
    // use them, how deep operations are nested and whether this operation wrote.
    unsigned long long m_cacheOwner = 0;
    unsigned long long m_cacheDevice = 0;
    unsigned long long m_cacheInode = 0;
    bool m_cacheWatched = false;
    bool m_cacheOn = false;
    int m_cacheDepth = 0;
    bool m_cacheWrote = false;
    short m_walkDirection = 1;
    long m_walkPages = 0;
    long m_walkEntries = 0;
    long m_walkPageLimit = 0;
    long m_walkEntryLimit = 0;
};

class ERPFILES_API ZubIdxDup : public ZubIdx {
public:
    ZubIdxDup(const char* name, short keyLength);
    short TipoFile() override;
    short RestPos() override;
};

// A counter kept within bounds.
class ERPFILES_API ZubIdxLim {
public:
    ZubIdxLim(short minimum, short maximum);
    ZubIdxLim(const ZubIdxLim&) = default;
    ZubIdxLim& operator=(short value);
    ZubIdxLim& operator=(const ZubIdxLim& other);
    ZubIdxLim& operator++();
    ZubIdxLim operator++(int);
    ZubIdxLim& operator--();
    ZubIdxLim operator--(int);
    bool operator==(short value) const;
    bool IsMax() const;
    bool IsMin() const;
    bool ModSup(short value);
    bool ModInf(short value);
    short Valor() const { return m_current; }

private:
    short m_current = 0;
    short m_minimum;
    short m_maximum;
};
