#include "Paquete.h"

#include "Crc32.h"
#include "TableDb.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <memory>

namespace sa::modelo {
namespace {

const QDateTime& origen() {
    static const QDateTime fecha(QDate(1899, 12, 30), QTime(0, 0));
    return fecha;
}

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

QString danado(const QString& archivo) {
    return QStringLiteral("El paquete %1 está dañado.").arg(QDir::toNativeSeparators(archivo));
}

bool esNombreSimple(const QString& nombre) {
    return !nombre.isEmpty() && nombre != u"." && nombre != u".." && !nombre.contains(u'/') &&
           !nombre.contains(u'\\');
}

// The table database's own files in a folder: the database, the lock sidecar, and the
// files SQLite keeps beside either ("-wal", "-shm", "-journal", ...), in any case.
bool esArchivoDeLaBase(const QString& nombre) {
    for (const char* propio : {tabledb::Database::kFileName, tabledb::detail::kLockFileName}) {
        const QLatin1String archivo(propio);
        if (nombre.compare(archivo, Qt::CaseInsensitive) == 0 ||
            (nombre.startsWith(archivo, Qt::CaseInsensitive) && nombre.at(archivo.size()) == u'-'))
            return true;
    }
    return false;
}

bool terminaEn(const QString& nombre, const char* extension) {
    return nombre.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

}  // namespace

double DiasDeFecha(const QDateTime& fecha) {
    const QDateTime local = fecha.toLocalTime();
    const double dias = static_cast<double>(origen().date().daysTo(local.date()));
    return dias + local.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime FechaDeDias(double dias) {
    const double entero = std::floor(dias);
    const auto ms = static_cast<int>(std::llround((dias - entero) * 86400000.0));
    return QDateTime(origen().date().addDays(static_cast<qint64>(entero)), QTime(0, 0))
        .addMSecs(ms);
}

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
    bytes.append(reservado.leftJustified(50, '\0', true));
    bytes.append(relleno.leftJustified(24, 'X', true));
    pon(bytes, crc);
    return bytes;
}

bool TPaqEncabezado::EsVersionActual() const {
    return mayor == kVersionMayor && menor == kVersionMenor && compilacion == kCompilacion;
}

TPaqArchivo TPaqArchivo::Nuevo(const QString& nombre, std::uint32_t posicion,
                               std::uint32_t tamano) {
    TPaqArchivo a;
    const QByteArray utf8 = nombre.toUtf8();
    if (utf8.size() >= kTamNombre)
        throw ErrorPaquete(QStringLiteral("El nombre %1 no cabe en el paquete.").arg(nombre));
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

std::uint32_t CrcDelPaquete(const QByteArray& paquete) {
    if (paquete.size() < kTamEncabezado)
        return CalculaCRC(paquete);
    const char ceros[4] = {0, 0, 0, 0};
    std::uint32_t r = ActualizaCRC(kCrcInicial, paquete.constData(), kPosicionCrc);
    r = ActualizaCRC(r, ceros, sizeof ceros);
    r = ActualizaCRC(r, paquete.constData() + kTamEncabezado,
                     static_cast<std::size_t>(paquete.size() - kTamEncabezado));
    return ~r;
}

TPaquete::TPaquete(const QString& archivo) : m_archivo(archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorPaquete(QStringLiteral("No se pudo abrir el archivo %1")
                               .arg(QDir::toNativeSeparators(archivo)));
    m_bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || m_bytes.size() < kTamEncabezado)
        throw ErrorPaquete(danado(archivo));
    m_encabezado = TPaqEncabezado::Lee(m_bytes);
    if (!m_encabezado.EsVersionActual())
        throw ErrorPaquete(QStringLiteral("Version Invalida del Paquete.\r\nVersion del paquete : "
                                          "(%1.%2.%3) Version actual (1.5.21)")
                               .arg(m_encabezado.mayor)
                               .arg(m_encabezado.menor)
                               .arg(m_encabezado.compilacion));
    if (CrcDelPaquete(m_bytes) != m_encabezado.crc)
        throw ErrorPaquete(danado(archivo));
    const qint64 tamano = m_bytes.size();
    const int cuenta = m_encabezado.Entradas();
    if (cuenta > 0) {
        const qint64 inicio = m_encabezado.posicionDirectorio;
        if (inicio < kTamEncabezado || inicio + qint64(cuenta) * kTamArchivo > tamano)
            throw ErrorPaquete(danado(archivo));
        m_directorio.Lee(m_bytes, inicio, cuenta);
        for (int i = 0; i < cuenta; ++i) {
            const TPaqArchivo& a = m_directorio.Archivo(i);
            if (qint64(a.posicion) < kTamEncabezado || qint64(a.posicion) + a.tamano > tamano)
                throw ErrorPaquete(danado(archivo));
        }
    }
}

QByteArray TPaquete::Contenido(int indice) const {
    const TPaqArchivo& a = Entrada(indice);
    return m_bytes.mid(a.posicion, a.tamano);
}

void TPaquete::Extrae(int indice, const QString& destino) const {
    QSaveFile f(destino);
    if (!f.open(QIODevice::WriteOnly) || f.write(Contenido(indice)) != Entrada(indice).tamano ||
        !f.commit())
        throw ErrorPaquete(QStringLiteral("No se pudo escribir el archivo %1")
                               .arg(QDir::toNativeSeparators(destino)));
}

QStringList TPaquete::Desempaca(const QString& carpeta, tabledb::Session& sesion) const {
    for (int i = 0; i < Cuenta(); ++i)
        if (!esNombreSimple(Nombre(i)) || esArchivoDeLaBase(Nombre(i)))
            throw ErrorPaquete(danado(m_archivo));
    QStringList importadas;
    std::unique_ptr<tabledb::Database> base;
    for (int i = 0; i < Cuenta(); ++i) {
        const QString nombre = Nombre(i);
        if (terminaEn(nombre, ".IDX") || terminaEn(nombre, ".BLB"))
            continue;
        if (!terminaEn(nombre, ".DAT")) {
            Extrae(i, QDir(carpeta).filePath(nombre));
            continue;
        }
        if (!base)
            base = std::make_unique<tabledb::Database>(sesion, carpeta);
        const QString tabla = nombre.left(nombre.size() - 4);
        if (base->tableExists(tabla))
            continue;
        QTemporaryDir temporal;
        if (!temporal.isValid())
            throw ErrorPaquete(QStringLiteral("No se pudo crear el directorio temporal."));
        const QString exportado = temporal.filePath(QStringLiteral("tabla.sqlite"));
        Extrae(i, exportado);
        try {
            importadas << base->importTable(exportado);
        } catch (const tabledb::Error& e) {
            if (e.code() != tabledb::ErrorCode::AlreadyExists)
                throw;
        }
    }
    return importadas;
}

}  // namespace sa::modelo
