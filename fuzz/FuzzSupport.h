#pragma once
// What the fuzz targets share: a scratch folder of the process, and an input written as
// a file there for the parsers that read files.
//
// The scratch folder is made under $TMPDIR (else /tmp) at the first call and removed
// when the process ends. libFuzzer runs each input in the same process, one after the
// other: a file written for one input replaces the one of the input before.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sa::fuzz {

const std::filesystem::path& scratch();
// Writes the input as the file `name` of the scratch folder (replaced) and returns its
// path.
std::filesystem::path writeScratch(const std::string& name, std::string_view bytes);
// The folder `name` of the scratch folder, made empty.
std::filesystem::path freshFolder(const std::string& name);

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace sa::fuzz
