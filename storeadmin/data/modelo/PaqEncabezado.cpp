/*
 * Converts the package header between its fields and its 97 stored bytes. Lee and Escribe must
 * agree on the same fixed offsets, and Lee accepts any version, leaving the verdict to
 * EsVersionActual.
 */
#include "modelo/Paquete.h"

#include "modelo/PaqBytes.h"

#include <cstring>

namespace sa::modelo {

using detail::pon;
using detail::toma;

TPaqEncabezado TPaqEncabezado::Nuevo(const QDateTime& creacion) {
    TPaqEncabezado e;
    e.creacion = DiasDeFecha(creacion);
    return e;
}

TPaqEncabezado TPaqEncabezado::Lee(const QByteArray& bytes) {
    TPaqEncabezado e;
    const char* p = bytes.constData();
    e.mayor = static_cast<std::uint8_t>(p[0]);
    e.menor = static_cast<std::uint8_t>(p[1]);
    e.compilacion = static_cast<std::uint8_t>(p[2]);
    // The double travels as its 64-bit pattern, so toma and pon can fix its byte order; memcpy
    // moves the bits without converting the value.
    const std::uint64_t bits = toma<std::uint64_t>(p + 3);
    std::memcpy(&e.creacion, &bits, sizeof bits);
    e.posicionDirectorio = toma<std::uint32_t>(p + 11);
    e.cuenta = toma<std::uint32_t>(p + 15);
    e.reservado = bytes.mid(19, 50);
    e.relleno = bytes.mid(69, 24);
    e.crc = toma<std::uint32_t>(p + kPosicionCrc);
    return e;
}

QByteArray TPaqEncabezado::Escribe() const {
    QByteArray bytes;
    bytes.reserve(kTamEncabezado);
    bytes.append(static_cast<char>(mayor));
    bytes.append(static_cast<char>(menor));
    bytes.append(static_cast<char>(compilacion));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &creacion, sizeof bits);
    pon(bytes, bits);
    pon(bytes, posicionDirectorio);
    pon(bytes, cuenta);
    // Both fillers are forced to their exact size: 3 + 8 + 4 + 4 + 50 + 24 = 93, which is where
    // the check value must start.
    bytes.append(reservado.leftJustified(50, '\0', true));
    bytes.append(relleno.leftJustified(24, 'X', true));
    pon(bytes, crc);
    return bytes;
}

bool TPaqEncabezado::EsVersionActual() const {
    return mayor == kVersionMayor && menor == kVersionMenor && compilacion == kCompilacion;
}

}  // namespace sa::modelo
