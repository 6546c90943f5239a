#include "ZubIdx.h"

#include <cstdint>
#include <cstring>

namespace {

std::uint32_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(char* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

}  // namespace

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

bool ZubIdx::readPage(unsigned page) {
    if (Lee(page, X_buff, 1, 0) != 0)
        return false;
    if (page != 0) {
        int n = pageCount();
        if (n < 1 || n > m_maxEntries)
            return fault();
    }
    return true;
}

bool ZubIdx::writePage(unsigned page, const char* bytes) {
    return Esc(page, const_cast<char*>(bytes), 1, 0) == 0;
}

bool ZubIdx::readHeader() {
    if (Lee(0, X_buff, 1, 0) != 0)
        return false;
    std::int16_t check;
    std::memcpy(&check, X_buff + 8, 2);
    if (check != kCheck)
        return fault();
    m_last = load32(X_buff);
    m_root = load32(X_buff + 4);
    if (m_root > m_last)
        return fault();
    return true;
}

bool ZubIdx::writeHeader() {
    char header[kPage] = {};
    store32(header, m_last);
    store32(header + 4, m_root);
    std::int16_t check = kCheck;
    std::memcpy(header + 8, &check, 2);
    return writePage(0, header);
}

short ZubIdx::Abre() {
    return ZubFil::Abre();
}

short ZubIdx::Abre(int mode) {
    if (m_maxEntries == 0) {
        // A key longer than the file layer's entries: no index file can hold it.
        m_status = 1;
        return m_status;
    }
    ZubFil::Abre(mode);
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
    }
    if (!readHeader()) {
        Cierra(1);
        m_status = 1;
        return m_status;
    }
    m_depth = -1;
    m_altaBusca = 0;
    return m_status;
}

bool ZubIdx::Busca(const char* key, unsigned* record, unsigned char) {
    unsigned dummy = 0;
    if (record == nullptr)
        record = &dummy;
    *record = 0;
    if (!Restaura())
        return false;
    m_treeFault = false;
    if (!readHeader())
        return false;
    const int k = m_longCve;
    int level = -1, candidateLevel = -1;
    bool found = false;
    unsigned page = m_root;
    while (page != 0) {
        if (++level >= kMaxLevels || page > m_last)
            return fault();
        if (!readPage(page))
            return false;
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
        *record = 1;
        if (Mueve(record, 1) && CmpCve(m_entry, key) == 0) {
            GrabaStatus();
            return true;
        }
    }
    return false;
}

bool ZubIdx::descend(unsigned page, short direction) {
    for (;;) {
        int d = m_depth + 1;
        if (d >= kMaxLevels)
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
    }
    unsigned reached = 0;
    do {
        if (!step(direction)) {
            if (!m_treeFault)
                m_depth = -1;
            return false;
        }
        reached = recordAt(m_pathIdx[m_depth]);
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
    const int k = m_longCve;
    const int m = m_maxEntries;
    m_altaBusca = 1;
    unsigned existing = 0;
    bool found = Busca(key, &existing, 0);
    m_altaBusca = 0;
    if (m_treeFault || m_status != 0)
        return false;
    if (found && !acceptsDuplicates())
        return false;

    std::memcpy(m_entry, key, static_cast<std::size_t>(k));
    store32(m_entry + k, record);
    store32(m_entry + k + 4, 0);
    int level = m_depth;
    bool header = false;
    unsigned splitPage = 0;
    for (;;) {
        if (level == -1) {
            char root[kPage] = {};
            root[0] = 1;
            store32(root + 1, m_root);
            std::memcpy(root + 5, m_entry, static_cast<std::size_t>(k));
            std::memcpy(root + 5 + k, m_entry + k, 8);
            ++m_last;
            if (!writePage(m_last, root))
                return false;
            m_root = m_last;
            header = true;
            break;
        }
        unsigned page = m_pathPage[level];
        int i = m_pathIdx[level];
        --level;
        if (!readPage(page))
            return false;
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
        InsCve(i);
        n = pageCount();
        if (n <= m) {
            if (!writePage(page, X_buff))
                return false;
            break;
        }
        int s = m / 2 + 2;
        std::memcpy(m_entry, XCve(s), static_cast<std::size_t>(k));
        std::memcpy(m_entry + k, XReg(s), 4);
        char right[kPage] = {};
        right[0] = static_cast<char>(m + 1 - s);
        std::memcpy(right + 1, XDer(s), static_cast<std::size_t>(XDer(m + 1) + 4 - XDer(s)));
        ++m_last;
        store32(m_entry + k + 4, m_last);
        if (!writePage(m_last, right))
            return false;
        X_buff[0] = static_cast<char>(s - 1);
        std::memset(XDer(s - 1) + 4, 0,
                    static_cast<std::size_t>(X_buff + kPage - (XDer(s - 1) + 4)));
        if (!writePage(page, X_buff))
            return false;
        header = true;
        splitPage = page;
    }
    if (header && !writeHeader())
        return false;
    std::memcpy(m_cveText, key, static_cast<std::size_t>(k));
    m_cveText[k] = 0;
    Notifica(ZUB_ST_CHANGED);
    GrabaStatus();
    return true;
}

bool ZubIdx::Baja(const char* key, unsigned record) {
    if (record == 0 || !Restaura())
        return false;
    unsigned found = 0;
    bool ok = Busca(key, &found, 0);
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
