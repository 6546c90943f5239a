/*
 * Reads a model package and unpacks it into a store folder. The constructor loads the whole file
 * and checks version, check value and bounds in that order, so a TPaquete that exists has entries
 * lying inside m_bytes, and the other methods slice that buffer without checking again. Desempaca
 * then sends table exports to the folder's database through a temporary file and writes other
 * entries directly. The date helpers and CrcDelPaquete serve the header's fields.
 */
#include "modelo/Paquete.h"

#include "modelo/Crc32.h"
#include "tabledb/TableDb.h"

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
        // An equal name is settled by the first comparison, so a name that passes startsWith is
        // longer than archivo and at(archivo.size()) exists.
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
    // Counts calendar days between dates and adds the clock time separately, so a day of 23 or 25
    // hours does not shift the result. Noon on 1 January 1900 gives 2.5.
    const double dias = static_cast<double>(origen().date().daysTo(local.date()));
    return dias + local.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime FechaDeDias(double dias) {
    // floor, not truncation, keeps the fraction positive before the origin: -0.25 splits into day
    // -1 and 0.75, which is 18:00 on 29 December 1899.
    const double entero = std::floor(dias);
    const auto ms = static_cast<int>(std::llround((dias - entero) * 86400000.0));
    return QDateTime(origen().date().addDays(static_cast<qint64>(entero)), QTime(0, 0))
        .addMSecs(ms);
}

std::uint32_t CrcDelPaquete(const QByteArray& paquete) {
    if (paquete.size() < kTamEncabezado)
        return CalculaCRC(paquete);
    const char ceros[4] = {0, 0, 0, 0};
    // Feeds the register three runs: the 93 bytes before the check value, four zeros in its place,
    // and the bytes from 97 on. This gives the CRC of the zeroed file without copying it.
    std::uint32_t r = ActualizaCRC(kCrcInicial, paquete.constData(), kPosicionCrc);
    r = ActualizaCRC(r, ceros, sizeof ceros);
    r = ActualizaCRC(r, paquete.constData() + kTamEncabezado,
                     static_cast<std::size_t>(paquete.size() - kTamEncabezado));
    return ~r;
}

TPaquete::TPaquete(const QString& archivo) : m_archivo(archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw PaqueteError(QStringLiteral("No se pudo abrir el archivo %1")
                               .arg(QDir::toNativeSeparators(archivo)));
    m_bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || m_bytes.size() < kTamEncabezado)
        throw PaqueteError(danado(archivo));
    m_encabezado = TPaqEncabezado::Lee(m_bytes);
    if (!m_encabezado.EsVersionActual())
        throw PaqueteError(QStringLiteral("Version Invalida del Paquete.\r\nVersion del paquete : "
                                          "(%1.%2.%3) Version actual (1.5.21)")
                               .arg(m_encabezado.mayor)
                               .arg(m_encabezado.menor)
                               .arg(m_encabezado.compilacion));
    if (CrcDelPaquete(m_bytes) != m_encabezado.crc)
        throw PaqueteError(danado(archivo));
    const qint64 tamano = m_bytes.size();
    const int cuenta = m_encabezado.Entradas();
    if (cuenta > 0) {
        // Held in 64 bits, as are the sums below, so that a large 32-bit offset plus a size cannot
        // wrap round and pass the check.
        const qint64 inicio = m_encabezado.posicionDirectorio;
        if (inicio < kTamEncabezado || inicio + qint64(cuenta) * kTamArchivo > tamano)
            throw PaqueteError(danado(archivo));
        m_directorio.Lee(m_bytes, inicio, cuenta);
        for (int i = 0; i < cuenta; ++i) {
            const TPaqArchivo& a = m_directorio.Archivo(i);
            if (qint64(a.posicion) < kTamEncabezado || qint64(a.posicion) + a.tamano > tamano)
                throw PaqueteError(danado(archivo));
        }
    }
}

QByteArray TPaquete::Contenido(int indice) const {
    const TPaqArchivo& a = Entrada(indice);
    return m_bytes.mid(a.posicion, a.tamano);
}

void TPaquete::Extrae(int indice, const QString& destino) const {
    QSaveFile f(destino);
    // The conditions run in order, so commit is reached only after a complete write. If an earlier
    // step fails, QSaveFile drops its temporary file and destino stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(Contenido(indice)) != Entrada(indice).tamano ||
        !f.commit())
        throw PaqueteError(QStringLiteral("No se pudo escribir el archivo %1")
                               .arg(QDir::toNativeSeparators(destino)));
}

QStringList TPaquete::Desempaca(const QString& carpeta, tabledb::Session& sesion) const {
    // A separate pass over the names comes first, because refusing a bad entry inside the loop
    // below would leave the earlier ones already written.
    for (int i = 0; i < Cuenta(); ++i)
        if (!esNombreSimple(Nombre(i)) || esArchivoDeLaBase(Nombre(i)))
            throw PaqueteError(danado(m_archivo));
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
        // The database is opened at the first .DAT entry and reused, so a package without tables
        // never needs one in the folder.
        if (!base)
            base = std::make_unique<tabledb::Database>(sesion, carpeta);
        const QString tabla = nombre.left(nombre.size() - 4);
        if (base->tableExists(tabla))
            continue;
        // Created anew for each table and removed at the end of the iteration, so the export
        // exists on disk just while importTable reads it.
        QTemporaryDir temporal;
        if (!temporal.isValid())
            throw PaqueteError(QStringLiteral("No se pudo crear el directorio temporal."));
        const QString exportado = temporal.filePath(QStringLiteral("tabla.sqlite"));
        Extrae(i, exportado);
        try {
            importadas << base->importTable(exportado);
        } catch (const tabledb::Error& e) {
            // A table that turns out to exist during the import is treated like the one skipped
            // above: it stays as it is and is not listed as imported.
            if (e.code() != tabledb::ErrorCode::AlreadyExists)
                throw;
        }
    }
    return importadas;
}

}  // namespace sa::modelo
