#pragma once
// One version reader for every file the system asks about: a Windows PE image (its
// RT_VERSION resource, name 1 or else the first one) or one of our own ELF programs
// and shared libraries (the VS_VERSIONINFO block in their ".verinfo" section, put
// there at build time by the CMake function sa_add_verinfo).
//
// A file of neither kind gives NotAnImage, a damaged one Malformed, an unreadable
// one FileError; a well-formed file without a version block gives nullopt.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pe/PeError.h"
#include "pe/VersionInfo.h"

namespace sa::pe {

// The raw VS_VERSIONINFO bytes of the file, or nullopt when it carries none.
std::optional<std::string> readVersionBlock(const std::filesystem::path& file);

// The parsed version block of the file, or nullopt when it carries none.
std::optional<VersionInfo> readFileVersion(const std::filesystem::path& file);

// One string of the file's version block, e.g. ("080A04E4", "ProductVersion");
// nullopt when the file has no block, no such table or no such key. Throws as
// readFileVersion.
std::optional<std::string> readVersionString(const std::filesystem::path& file,
                                             std::string_view block, std::string_view key);

}  // namespace sa::pe
