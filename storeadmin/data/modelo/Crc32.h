#pragma once
// The standard CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320, register started
// at all ones and complemented at the end), as the model package keeps it.
//
// ActualizaCRC works on the register itself (not complemented): start it at
// kCrcInicial, feed it every buffer in order, and complement it at the end.
// CalculaCRCFlujo does all of that for a whole stream; an empty stream gives 0.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

class QIODevice;

namespace sa::modelo {

inline constexpr std::uint32_t kCrcInicial = 0xFFFFFFFFu;

std::uint32_t ActualizaCRC(std::uint32_t registro, const void* datos, std::size_t tamano);

// The CRC-32 of the stream from its start, read in blocks of 65535 bytes; the stream
// is left at its end.
std::uint32_t CalculaCRCFlujo(QIODevice& flujo);

// The CRC-32 of bytes in memory.
std::uint32_t CalculaCRC(const QByteArray& datos);

}  // namespace sa::modelo
