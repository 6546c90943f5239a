#pragma once
// Fields of the ERP's fixed-width records: little-endian numbers at byte offsets and
// space-padded Windows-1252 texts, read and written without regard to alignment.

#include <cstddef>
#include <cstring>
#include <string>

namespace sa::erplink {

template <typename T>
T field(const char* record, int at) {
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

template <typename T>
void setField(char* record, int at, T value) {
    std::memcpy(record + at, &value, sizeof value);
}

// The `width` bytes at `at` as they stand.
inline std::string fieldText(const char* record, int at, int width) {
    return std::string(record + at, static_cast<std::size_t>(width));
}

}  // namespace sa::erplink
