/*
 * Decodes, encodes, folds and trims UTF-8 text without depending on the locale. decodeUtf8 is the
 * one place that judges whether bytes are valid; isValidUtf8 and the string form of foldCase walk
 * a text by letting it advance their position. Folding decodes a letter, maps the code point and
 * encodes it again through appendUtf8, and equalsNoCase compares two such folded copies.
 */
#include "win/WinText.h"

namespace sa::win {

bool decodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint) {
    if (pos >= text.size())
        return false;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        codePoint = lead;
        ++pos;
        return true;
    }
    std::size_t length;
    char32_t cp;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    // The whole sequence must lie inside the text before its continuation bytes are read; one cut
    // short at the end is invalid.
    if (pos + length > text.size())
        return false;
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF would give 0x2F, which is below 0x80 and so
    // belongs in one byte.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    codePoint = cp;
    pos += length;
    return true;
}

// Nothing is checked here, so the caller must pass a valid code point; a surrogate would be
// written as bytes that decodeUtf8 refuses.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    char32_t cp;
    while (pos < text.size())
        if (!decodeUtf8(text, pos, cp))
            return false;
    return true;
}

char32_t foldCase(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z')
        return cp + 0x20;
    // Capitals from À to Þ lie 0x20 below their small letters. 0xD7 is the multiplication sign,
    // and adding 0x20 would turn it into the division sign.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return cp + 0x20;
    switch (cp) {
        case 0x0152:  // Œ
        case 0x0160:  // Š
        case 0x017D:  // Ž
            return cp + 1;
        // The small ÿ lies in Latin-1, far from its capital, so neither the +1 nor the +0x20 rule
        // reaches it.
        case 0x0178:  // Ÿ
            return 0xFF;
        default:
            return cp;
    }
}

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
            ++pos;
            continue;
        }
        char32_t cp;
        if (decodeUtf8(text, pos, cp)) {
            appendUtf8(out, foldCase(cp));
        } else {
            // decodeUtf8 left pos alone, so stepping over this one byte is what keeps the loop
            // moving; decoding resumes at the next byte.
            out += static_cast<char>(c);
            ++pos;
        }
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && a == b)
        return true;
    return foldCase(a) == foldCase(b);
}

std::string_view trimBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace sa::win
