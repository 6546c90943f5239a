/*
 * Converts the package directory between a list and consecutive 266-byte entries in the same
 * order. Lee discards earlier entries and leaves the bounds check to its caller.
 */
#include "modelo/Paquete.h"

namespace sa::modelo {

void TPaqDirectorio::Lee(const QByteArray& paquete, qint64 posicion, int cuenta) {
    m_archivos.clear();
    for (int i = 0; i < cuenta; ++i)
        m_archivos.push_back(
            TPaqArchivo::Lee(paquete.constData() + posicion + qint64(i) * kTamArchivo));
}

QByteArray TPaqDirectorio::Escribe() const {
    QByteArray bytes;
    for (const TPaqArchivo& a : m_archivos)
        bytes.append(a.Escribe());
    return bytes;
}

}  // namespace sa::modelo
