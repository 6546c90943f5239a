/*
 * Converts text between UTF-16LE bytes and UTF-8, one code point at a time. Both directions put
 * U+FFFD in place of what they cannot decode and carry on, so damaged text still gives a result.
 */
#include "pe/PeUtf16.h"

#include <cstdint>

namespace sa::pe {
namespace {

// Splits the code point into groups of 6 bits from the low end; the lead byte carries the rest and
// marks the length. U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUnit(std::string& out, std::uint16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string utf16leToUtf8(std::string_view bytes) {
    std::string out;
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint16_t u = unit(i);
        // The bound on i + 1 keeps a high surrogate at the very end from reading past the text.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            std::uint16_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only one unit is used up here, so whatever follows an unpaired surrogate is still
        // decoded by itself.
        appendUtf8(out, (u >= 0xD800 && u < 0xE000) ? kReplacement : char32_t(u));
    }
    return out;
}

std::string utf8ToUtf16le(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c = kReplacement;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b >> 5) == 0x6) {
            len = 2;
        } else if ((b >> 4) == 0xE) {
            len = 3;
        } else if ((b >> 3) == 0x1E) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > text.size()) {
                c = kReplacement;
                len = 1;
            } else {
                // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes,
                // 0x0F for three and 0x07 for four.
                c = b & (0x7F >> len);
                bool ok = true;
                for (std::size_t k = 1; k < len; ++k) {
                    unsigned char cb = static_cast<unsigned char>(text[i + k]);
                    if ((cb & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    c = (c << 6) | (cb & 0x3F);
                }
                // The smallest code point that needs each length. Anything below it is an overlong
                // form, such as C0 80 for NUL, and is refused.
                static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
                if (!ok || c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
                    c = kReplacement;
                    // Stepping over the lead byte alone keeps a good character behind it: C3 41
                    // gives U+FFFD and then "A".
                    len = 1;
                }
            }
        } else if (b >= 0x80) {
            c = kReplacement;
        }
        i += len;
        if (c >= 0x10000) {
            // What remains fits in 20 bits, 10 for each surrogate: U+1F600 leaves 0xF600, which
            // gives D83D and DE00.
            c -= 0x10000;
            appendUnit(out, static_cast<std::uint16_t>(0xD800 + (c >> 10)));
            appendUnit(out, static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            appendUnit(out, static_cast<std::uint16_t>(c));
        }
    }
    return out;
}

}  // namespace sa::pe
