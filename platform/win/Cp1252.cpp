/*
 * Converts text between Windows-1252 and UTF-8 one character at a time. Both directions use the
 * same table for the bytes 0x80 to 0x9F, so they cannot disagree. fromUtf8 replaces and counts
 * what has no byte, and fromUtf8Exact runs it and discards the result when that count is not zero.
 */
#include "win/Cp1252.h"

#include "win/WinText.h"

namespace sa::win::cp1252 {
namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of the bytes are their own code point.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

char32_t toUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte;
}

std::optional<unsigned char> fromUnicode(char32_t cp) {
    // The range 0x80 to 0x9F is left to the table: U+0081 is found there, but U+0080 is not and
    // has no byte.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    for (unsigned i = 0; i < 32; ++i)
        if (kHigh[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes)
        appendUtf8(out, toUnicode(static_cast<unsigned char>(c)));
    return out;
}

Encoded fromUtf8(std::string_view utf8, char replacement) {
    Encoded result;
    result.bytes.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        char32_t cp;
        std::optional<unsigned char> byte;
        // decodeUtf8 moves pos past a good character; the other branch counts on pos still being
        // at the bad byte.
        if (decodeUtf8(utf8, pos, cp))
            byte = fromUnicode(cp);
        else
            ++pos;  // one bad byte is one unmappable character
        if (byte) {
            result.bytes += static_cast<char>(*byte);
        } else {
            result.bytes += replacement;
            // Only the first miss sets the offset: in "añ→" the arrow starts at byte 3, since "ñ"
            // takes two bytes.
            if (result.unmappable++ == 0)
                result.firstUnmappable = start;
        }
    }
    return result;
}

std::optional<std::string> fromUtf8Exact(std::string_view utf8) {
    Encoded e = fromUtf8(utf8);
    if (e.unmappable != 0)
        return std::nullopt;
    return std::move(e.bytes);
}

}  // namespace sa::win::cp1252
