#pragma once
// Reading and laying fields of ERP records (Windows-1252 texts, blank-padded; numbers
// little-endian) as the catalogue sets compare and copy them. The record comparison
// rule: a copy of the ERP record with the store row's compared fields laid in is equal
// to the record when the row holds the same values.

#include "win/Cp1252.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sa::erpsync::registro {

template <typename T>
T numero(const std::string& r, int at) {
    T v;
    std::memcpy(&v, r.data() + at, sizeof v);
    return v;
}

template <typename T>
void ponNumero(std::string& r, int at, T v) {
    std::memcpy(r.data() + at, &v, sizeof v);
}

// The 1252 bytes of a store text laid into n bytes, padded with `relleno`.
inline void ponTexto(std::string& r, int at, int n, const QString& texto, char relleno = ' ') {
    std::string bytes = sa::win::cp1252::fromUtf8(texto.toStdString()).bytes;
    bytes.resize(static_cast<std::size_t>(n), relleno);
    std::memcpy(r.data() + at, bytes.data(), static_cast<std::size_t>(n));
}

// An ERP text as the store keeps it: UTF-8, blanks and NULs on the right removed.
inline QString texto(const std::string& r, int at, int n) {
    std::string_view bytes(r.data() + at, static_cast<std::size_t>(n));
    const auto fin = bytes.find_last_not_of(std::string_view(" \0", 2));
    bytes = fin == std::string_view::npos ? std::string_view() : bytes.substr(0, fin + 1);
    return QString::fromStdString(sa::win::cp1252::toUtf8(bytes));
}

// A store key as the ERP's index holds it: 1252 bytes padded with blanks to n.
inline std::string clave(const QString& texto, std::size_t n) {
    std::string bytes = sa::win::cp1252::fromUtf8(texto.toStdString()).bytes;
    bytes.resize(n, ' ');
    return bytes;
}

}  // namespace sa::erpsync::registro
