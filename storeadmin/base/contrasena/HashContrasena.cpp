/*
 * Turns a login password into a self-describing text and later checks a typed password against it.
 * HashContrasena draws a salt, derives the key and joins scheme, count, salt and key with '$'.
 * VerificaContrasena parses that text with lee, derives again with the stored salt and count, and
 * compares keys. A text that lee refuses yields false, not an exception; an iteration count out of
 * range throws only when a hash is made.
 */
#include "contrasena/HashContrasena.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace sa::storeadmin {
namespace {

const QString kEsquema = QStringLiteral("pbkdf2-sha256");
constexpr int kBytesSal = 16;
constexpr int kBytesLlave = 32;
constexpr int kMaximoIteraciones = 10'000'000;

struct Hash {
    int iteraciones = 0;
    QByteArray sal;
    QByteArray llave;
};

QByteArray deriva(const QString& contrasena, const QByteArray& sal, int iteraciones) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, contrasena.toUtf8(), sal,
                                              iteraciones, kBytesLlave);
}

std::optional<QByteArray> base64(const QString& texto, int bytes) {
    auto r =
        QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != bytes)
        return std::nullopt;
    return r.decoded;
}

std::optional<Hash> lee(const QString& texto) {
    // Empty parts are kept by split, so a trailing '$' gives five parts and is refused.
    const QStringList partes = texto.split(u'$');
    if (partes.size() != 4 || partes[0] != kEsquema)
        return std::nullopt;
    bool ok = false;
    Hash h;
    h.iteraciones = partes[1].toInt(&ok);
    // Printing the number back admits one spelling per count: "+1000" and "01000" both parse as
    // 1000 but differ from "1000". The upper bound limits the work a stored text can demand.
    if (!ok || h.iteraciones < 1 || h.iteraciones > kMaximoIteraciones ||
        partes[1] != QString::number(h.iteraciones))
        return std::nullopt;
    auto sal = base64(partes[2], kBytesSal);
    auto llave = base64(partes[3], kBytesLlave);
    if (!sal || !llave)
        return std::nullopt;
    h.sal = *sal;
    h.llave = *llave;
    return h;
}

bool igualesEnTiempoConstante(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diferencia = 0;
    // Differences gather without an early exit, so the time does not tell where the first unequal
    // byte lies.
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

}  // namespace

QString HashContrasena(const QString& contrasena, int iteraciones) {
    if (iteraciones < 1 || iteraciones > kMaximoIteraciones)
        throw std::invalid_argument("HashContrasena: iteration count out of range");
    // Left uninitialized because fillRange overwrites all 16 bytes as four 32-bit words; kBytesSal
    // must stay a multiple of 4.
    QByteArray sal(kBytesSal, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(sal.data()),
                                          kBytesSal / sizeof(quint32));
    return kEsquema + u'$' + QString::number(iteraciones) + u'$' +
           QString::fromLatin1(sal.toBase64()) + u'$' +
           QString::fromLatin1(deriva(contrasena, sal, iteraciones).toBase64());
}

bool VerificaContrasena(const QString& contrasena, const QString& hash) {
    const auto h = lee(hash);
    if (!h)
        return false;
    return igualesEnTiempoConstante(deriva(contrasena, h->sal, h->iteraciones), h->llave);
}

bool EsHashContrasena(const QString& texto) {
    return lee(texto).has_value();
}

}  // namespace sa::storeadmin
