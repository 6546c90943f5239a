#pragma once
// Small text helpers shared by the Windows services: UTF-8 decoding and encoding,
// case folding for names that Windows compares without regard to case, and trimming.
//
// All text at our interfaces is UTF-8. Case folding covers ASCII and every letter of
// Windows-1252 (the letters that occur in this system's names and paths); other code
// points compare as they are. Invalid UTF-8 bytes are never dropped: helpers that
// fold or compare pass them through unchanged.

#include <string>
#include <string_view>

namespace sa::win {

// Decodes one code point of `text` at `pos` and advances `pos`. Overlong forms,
// surrogates and values above U+10FFFF are invalid: then false is returned and `pos`
// is left unchanged.
bool decodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint);
void appendUtf8(std::string& out, char32_t codePoint);
bool isValidUtf8(std::string_view text);

// Lower-case partner of a letter of ASCII or Windows-1252; any other code point as is.
char32_t foldCase(char32_t codePoint);
// `text` with every letter folded; invalid bytes are kept as they are.
std::string foldCase(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);

// `text` without leading and trailing blanks (space, tab, CR, LF).
std::string_view trimBlanks(std::string_view text);

}  // namespace sa::win
