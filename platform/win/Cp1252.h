#pragma once
// Windows-1252, the encoding of the ERP's records, text files and settings file.
//
// One table converts at those boundaries; our interfaces carry UTF-8. Every one of the
// 256 bytes maps to one code point and back, so a 1252 text read and written again is
// the same bytes: the five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters U+0081, U+008D, U+008F, U+0090 and U+009D.
//
// Going the other way, a character with no 1252 byte is reported: the caller chooses
// between a replacement ('?' in free text laid into an ERP record) and an error (in a
// key or a path). Invalid UTF-8 input counts as such a character, one per bad byte.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sa::win::cp1252 {

// The code point of a 1252 byte.
char32_t toUnicode(unsigned char byte);
// The 1252 byte of a code point, or nothing when 1252 has none.
std::optional<unsigned char> fromUnicode(char32_t codePoint);

// 1252 bytes to UTF-8. Never fails.
std::string toUtf8(std::string_view bytes);

struct Encoded {
    std::string bytes;           // the 1252 text
    std::size_t unmappable = 0;  // characters that had no byte and were replaced
    std::size_t firstUnmappable = std::string_view::npos;  // UTF-8 offset of the first
};
// UTF-8 to 1252, putting `replacement` in place of each character without a byte.
Encoded fromUtf8(std::string_view utf8, char replacement = '?');
// UTF-8 to 1252, or nothing when any character has no byte.
std::optional<std::string> fromUtf8Exact(std::string_view utf8);

}  // namespace sa::win::cp1252
