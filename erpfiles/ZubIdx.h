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
// Every search reads the header and one page per level from the file: nothing is
// cached across calls, so another station's insert is seen at the next search. The
// page buffer and the current-entry buffer are shared by every index object (single-
// threaded). Keys are at most 50 bytes; a tree never grows past 15 levels.
// `ZubIdxDup` accepts several entries with one key (a new one goes before the equal
// ones). `ZubIdxLim` is a small bounded counter of the same family.

#include "ZubFil.h"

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
