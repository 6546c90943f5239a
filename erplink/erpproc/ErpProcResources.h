#pragma once
// ErpProc's own resources: the message texts of the ERP link's error numbers, compiled
// into the library as constant byte arrays in the layout of a Windows string table and
// reached through the same resource interface as the ERP program's resources.
//
// String table layout: text number n lies in block (n / 16) + 1 (a resource of type
// String named by the block number) as entry n % 16; a block holds its sixteen entries
// in order, each an uint16 count of UTF-16 code units followed by that many units,
// little-endian, without terminator; an entry of count 0 is no text.

#include <cstddef>
#include <string_view>

#include "pe/PeResources.h"

namespace sa::erpproc {

const sa::pe::ResourceSet& ownResources();

// Loads text number `number` into out (room for `size` bytes, at least 1) in
// Windows-1252 as loading a string resource does: at most size - 1 characters and a
// terminating zero; a character without a 1252 byte becomes '?'. Answers the length
// copied, 0 when there is no such text (out then holds an empty text).
std::size_t loadText(int number, char* out, std::size_t size);

// The bytes of string block `block`, for tests that check its layout; empty when the
// table has no such block.
std::string_view stringBlockBytes(int block);

}  // namespace sa::erpproc
