#pragma once
// Reading and laying fields of ERP records (Windows-1252 texts, blank-padded; numbers
// little-endian; dates as day, month, year - 1900) as StoreAdmin's mappers and
// ErpSync's catalogue sets copy and compare them. The record comparison rule: a copy of the ERP
// record with the store row's compared fields laid in is equal to the record when the row holds the
// same values.
//
// The store keeps texts without trailing blanks and reads a text of a record up to its
// first NUL, so `Comparacion` compares the fields as the store sees them: a text field
// of the record counts from its first NUL on as blanks (blank and zero padding are the
// same text), a one-character field holding a blank or a NUL is an empty character,
// and a date whose year byte is 0 is no date. Without that, a row copied from a record
// padded with zeros would differ from it on every run and be rewritten and logged
// every time.

#include "win/Cp1252.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace sa::mapeo::registro {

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
    // ASCII, most texts, is its own 1252: laid without a conversion (the sets lay
    // every compared field of every row).
    const qsizetype largo = texto.size();
    const QChar* letras = texto.constData();
    bool ascii = true;
    for (qsizetype i = 0; i < largo && ascii; ++i)
        ascii = letras[i].unicode() < 0x80;
    if (ascii) {
        char* destino = r.data() + at;
        const int copiados = static_cast<int>(std::min<qsizetype>(largo, n));
        for (int i = 0; i < copiados; ++i)
            destino[i] = static_cast<char>(letras[i].unicode());
        std::memset(destino + copiados, relleno, static_cast<std::size_t>(n - copiados));
        return;
    }
    std::string bytes = sa::win::cp1252::fromUtf8(texto.toStdString()).bytes;
    bytes.resize(static_cast<std::size_t>(n), relleno);
    std::memcpy(r.data() + at, bytes.data(), static_cast<std::size_t>(n));
}

// An ERP text as the store keeps it: UTF-8, cut at its first NUL, blanks on the right
// removed.
inline QString texto(const std::string& r, int at, int n) {
    std::string_view bytes(r.data() + at, static_cast<std::size_t>(n));
    bytes = bytes.substr(0, bytes.find('\0'));
    const auto fin = bytes.find_last_not_of(' ');
    bytes = fin == std::string_view::npos ? std::string_view() : bytes.substr(0, fin + 1);
    return QString::fromStdString(sa::win::cp1252::toUtf8(bytes));
}

// The date of a record's three bytes; a null date when the year byte is 0 or the bytes
// make no date.
inline QDate fecha(const std::string& r, int at) {
    const auto byte = [&](int i) {
        return static_cast<unsigned char>(r[static_cast<std::size_t>(at + i)]);
    };
    if (byte(2) == 0)
        return {};
    return QDate(1900 + byte(2), byte(1), byte(0));
}

// A store key as the ERP's index holds it: 1252 bytes padded with blanks to n.
inline std::string clave(const QString& texto, std::size_t n) {
    std::string bytes = sa::win::cp1252::fromUtf8(texto.toStdString()).bytes;
    bytes.resize(n, ' ');
    return bytes;
}

// The record comparison rule over the fields a set compares (see above): the record
// as the store sees it, and its copy with the row's values laid in.
class Comparacion {
public:
    explicit Comparacion(std::string registro)
        : m_original(std::move(registro)), m_copia(m_original) {}

    // A text field of n bytes.
    void texto(int at, int n, const QString& valor) {
        const auto inicio = static_cast<std::size_t>(at);
        const auto largo = static_cast<std::size_t>(n);
        const std::size_t nul = m_original.find('\0', inicio);
        if (nul != std::string::npos && nul < inicio + largo)
            m_original.replace(nul, inicio + largo - nul, inicio + largo - nul, ' ');
        ponTexto(m_copia, at, n, valor);
    }
    // A one-character field.
    void caracter(int at, const QString& valor) {
        char& original = m_original[static_cast<std::size_t>(at)];
        if (original == ' ')
            original = '\0';
        const std::string byte = valor.isEmpty()
                                     ? std::string(1, '\0')
                                     : sa::win::cp1252::fromUtf8(valor.left(1).toStdString()).bytes;
        m_copia[static_cast<std::size_t>(at)] = byte.empty() || byte[0] == ' ' ? '\0' : byte[0];
    }
    template <typename T>
    void numero(int at, T valor) {
        ponNumero(m_copia, at, valor);
    }
    // A three-byte date; a null date is no date.
    void fecha(int at, const QDate& valor) {
        const auto inicio = static_cast<std::size_t>(at);
        if (registro::fecha(m_original, at).isNull())
            m_original.replace(inicio, 3, 3, '\0');
        char bytes[3] = {0, 0, 0};
        if (valor.isValid() && valor.year() >= 1900 && valor.year() <= 2155) {
            bytes[0] = static_cast<char>(valor.day());
            bytes[1] = static_cast<char>(valor.month());
            bytes[2] = static_cast<char>(valor.year() - 1900);
        }
        m_copia.replace(inicio, 3, bytes, 3);
    }
    bool iguales() const { return m_copia == m_original; }

private:
    std::string m_original;
    std::string m_copia;
};

}  // namespace sa::mapeo::registro
