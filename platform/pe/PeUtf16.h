#pragma once
// UTF-16LE <-> UTF-8 conversions for the texts of resources and version blocks.
// Unpaired surrogates become U+FFFD; nothing here throws on bad input.

#include <string>
#include <string_view>

namespace sa::pe {

// Decodes little-endian UTF-16 code units (an even number of bytes; a trailing odd
// byte is ignored) into UTF-8.
std::string utf16leToUtf8(std::string_view bytes);

// Encodes UTF-8 as little-endian UTF-16 bytes, without a terminating NUL. Invalid
// UTF-8 sequences become U+FFFD.
std::string utf8ToUtf16le(std::string_view text);

}  // namespace sa::pe
