/*
 * Computes CRC-32 values with zlib. ActualizaCRC advances a bare register, and the stream and
 * in-memory functions start it at kCrcInicial and complement what it returns.
 */
#include "modelo/Crc32.h"

#include <zlib.h>
#include <QIODevice>

namespace sa::modelo {

std::uint32_t ActualizaCRC(std::uint32_t registro, const void* datos, std::size_t tamano) {
    // zlib complements on entry and on exit; undo both to update the bare register.
    uLong crc = ~registro & 0xFFFFFFFFu;
    const auto* p = static_cast<const Bytef*>(datos);
    while (tamano > 0) {
        // zlib takes the length as uInt, which is narrower than size_t on 64-bit platforms, so a
        // large buffer goes in pieces of at most 1 GiB.
        const uInt parte = tamano > 0x40000000u ? 0x40000000u : static_cast<uInt>(tamano);
        crc = ::crc32(crc, p, parte);
        p += parte;
        tamano -= parte;
    }
    return ~static_cast<std::uint32_t>(crc);
}

std::uint32_t CalculaCRCFlujo(QIODevice& flujo) {
    flujo.seek(0);
    std::uint32_t registro = kCrcInicial;
    QByteArray bloque(65535, '\0');
    while (true) {
        const qint64 leidos = flujo.read(bloque.data(), bloque.size());
        if (leidos <= 0)
            break;
        registro = ActualizaCRC(registro, bloque.constData(), static_cast<std::size_t>(leidos));
    }
    return ~registro;
}

std::uint32_t CalculaCRC(const QByteArray& datos) {
    return ~ActualizaCRC(kCrcInicial, datos.constData(), static_cast<std::size_t>(datos.size()));
}

}  // namespace sa::modelo
