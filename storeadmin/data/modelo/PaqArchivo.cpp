/*
 * Converts one directory entry between its fields and its 266 stored bytes, with the integers
 * going through pon and toma so that the host's byte order does not matter.
 */
#include "modelo/Paquete.h"

#include "modelo/PaqBytes.h"

namespace sa::modelo {

using detail::pon;
using detail::toma;

TPaqArchivo TPaqArchivo::Nuevo(const QString& nombre, std::uint32_t posicion,
                               std::uint32_t tamano) {
    TPaqArchivo a;
    const QByteArray utf8 = nombre.toUtf8();
    // The limit counts UTF-8 bytes, not letters: 255 fit and 256 do not, which leaves room for a
    // closing zero.
    if (utf8.size() >= kTamNombre)
        throw PaqueteError(QStringLiteral("El nombre %1 no cabe en el paquete.").arg(nombre));
    a.nombre = utf8.leftJustified(kTamNombre, '\0');
    a.posicion = posicion;
    a.tamano = tamano;
    return a;
}

TPaqArchivo TPaqArchivo::Lee(const char* bytes) {
    TPaqArchivo a;
    a.nombre = QByteArray(bytes, kTamNombre);
    a.reservado = toma<std::uint16_t>(bytes + 256);
    a.posicion = toma<std::uint32_t>(bytes + 258);
    a.tamano = toma<std::uint32_t>(bytes + 262);
    return a;
}

QByteArray TPaqArchivo::Escribe() const {
    // Padding and cutting to exactly 256 bytes keeps the integers at offsets 256, 258 and 262.
    QByteArray bytes = nombre.leftJustified(kTamNombre, '\0', true);
    pon(bytes, reservado);
    pon(bytes, posicion);
    pon(bytes, tamano);
    return bytes;
}

QString TPaqArchivo::Nombre() const {
    const qsizetype fin = nombre.indexOf('\0');
    return QString::fromUtf8(fin < 0 ? nombre : nombre.left(fin));
}

}  // namespace sa::modelo
