// The case-insensitive collation of the layer: texts compare by their case-folded
// code points, so á = Á and ñ = Ñ while á ≠ a (accents are kept, unlike a
// comparison that strips them). Trailing blanks are ignored, like the RTRIM
// collation of every String column, so both agree on what is equal.
#include "tabledb/Sqlite.h"

#include <QChar>

#include <cstdint>

namespace sa::tabledb::detail {
namespace {

// Next code point of UTF-8 text; a byte that does not start a valid sequence stands
// for itself (offset past the Unicode range so that it never equals a real letter).
char32_t nextCodePoint(const unsigned char* s, int n, int& i) {
    unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = c >= 0xF8 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra >= n) {
        ++i;
        return 0x110000u + c;
    }
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
            ++i;
            return 0x110000u + c;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    i += extra + 1;
    return cp;
}

char32_t fold(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp > 0x10FFFF)
        return cp;
    return QChar::toCaseFolded(cp);
}

int trimmedLength(const unsigned char* s, int n) {
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

int caseInsensitiveCompare(void*, int n1, const void* v1, int n2, const void* v2) {
    auto* s1 = static_cast<const unsigned char*>(v1);
    auto* s2 = static_cast<const unsigned char*>(v2);
    n1 = trimmedLength(s1, n1);
    n2 = trimmedLength(s2, n2);
    int i = 0, j = 0;
    while (i < n1 && j < n2) {
        // Plain ASCII letters are the common case: no decoding needed.
        if (s1[i] < 0x80 && s2[j] < 0x80) {
            unsigned char a = s1[i], b = s2[j];
            if (a >= 'A' && a <= 'Z')
                a += 32;
            if (b >= 'A' && b <= 'Z')
                b += 32;
            if (a != b)
                return a < b ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        char32_t a = fold(nextCodePoint(s1, n1, i));
        char32_t b = fold(nextCodePoint(s2, n2, j));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (i < n1)
        return 1;
    if (j < n2)
        return -1;
    return 0;
}

}  // namespace

void registerCollations(sqlite3* db) {
    sqlite3_create_collation_v2(db, kCaseInsensitiveCollation, SQLITE_UTF8, nullptr,
                                caseInsensitiveCompare, nullptr);
}

}  // namespace sa::tabledb::detail
