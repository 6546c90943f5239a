#pragma once
// The little-endian integers of the package's records (TPaqEncabezado, TPaqArchivo),
// for the package's own sources.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace sa::modelo::detail {

template <typename T>
void pon(QByteArray& bytes, T valor) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes.append(static_cast<char>((static_cast<std::uint64_t>(valor) >> (8 * i)) & 0xFF));
}

template <typename T>
T toma(const char* bytes) {
    std::uint64_t valor = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        valor |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<T>(valor);
}

}  // namespace sa::modelo::detail
