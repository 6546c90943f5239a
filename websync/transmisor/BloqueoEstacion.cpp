/*
 * Keeps a transmission lock for a store folder in a small text file that says whether a station is
 * transmitting, which station (mq) and which of its processes (sesion). Locking and releasing both
 * check the folder, take the sidecar lock, read the file and rewrite it whole while still holding
 * that lock. A session joins boot id, process id and process start time, so that releasing can
 * tell a running holder from one that has ended. Failures after the folder check leave as
 * BloqueoError with a prefix naming the operation.
 */
#include "transmisor/BloqueoEstacion.h"

#include "webstore/Bloque.h"
#include "win/AtomicFile.h"
#include "win/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>

#include <unistd.h>

namespace sa::websync {
namespace {

using webstore::Bloque;

std::filesystem::path rutaBloqueo(const QString& carpeta) {
    return std::filesystem::path(
        QDir(carpeta).filePath(QLatin1String(kArchivoBloqueo)).toStdString());
}

// Both callers run this outside their try block, so its error reaches the caller unwrapped,
// without the lock or unlock prefix.
void exigeCarpeta(const QString& carpeta) {
    if (carpeta.trimmed().isEmpty() || !QFileInfo(carpeta).isDir())
        throw sa::UserError(("El directorio no existe :" + carpeta).toStdString());
}

Bloque lee(const std::filesystem::path& archivo) {
    QFile f(QString::fromStdString(archivo.string()));
    // Reading has a side effect: a missing file is created empty. The empty block has no
    // EnTransmision=1, so it counts as unlocked.
    if (!f.exists()) {
        win::writeFileAtomically(archivo, std::string_view());
        return Bloque();
    }
    if (!f.open(QIODevice::ReadOnly))
        throw sa::UserError("No se puede leer " + archivo.string());
    return Bloque::parse(QString::fromUtf8(f.readAll()));
}

void escribe(const std::filesystem::path& archivo, const QString& texto) {
    const QByteArray bytes = texto.toUtf8();
    win::writeFileAtomically(
        archivo, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace

namespace {

// The machine's boot id: a session of an earlier boot runs no more.
QString arranque() {
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll()).trimmed();
}

// The start time of process `pid` (field 22 of its stat, in clock ticks since boot);
// empty when no such process runs.
QString inicioDe(long long pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The name may itself hold a parenthesis, as in "12 (a) b) S 1", so the last one marks its
    // end. simplified() then drops the leading blank, which makes campos[0] field 3 (here S).
    const QByteArray stat = f.readAll();
    // The name (field 2) is in parentheses and may hold blanks: the fields after it.
    const qsizetype cierre = stat.lastIndexOf(')');
    if (cierre < 0)
        return QString();
    const QList<QByteArray> campos = stat.mid(cierre + 1).simplified().split(' ');
    // Fields 3.. follow the name: field 22 is the 20th of them.
    return campos.size() > 19 ? QString::fromLatin1(campos[19]) : QString();
}

}  // namespace

QString SesionEstacion() {
    const long long pid = ::getpid();
    return arranque() + u'/' + QString::number(pid) + u'/' + inicioDe(pid);
}

bool SesionViva(const QString& sesion) {
    const QStringList partes = sesion.split(u'/');
    // An empty or malformed session does not split into three parts and counts as ended.
    if (partes.size() != 3 || partes[0] != arranque())
        return false;
    bool ok = false;
    const long long pid = partes[1].toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    const QString inicio = inicioDe(pid);
    // A process id can be reused within one boot; the start time tells the new process from the
    // old one. The empty check keeps a session recorded without a start time from matching a
    // process that no longer exists.
    return !inicio.isEmpty() && inicio == partes[2];
}

QString NombreEstacion() {
    // The zeroed buffer and the size less one keep the name terminated even when it is cut.
    char nombre[256] = {};
    if (::gethostname(nombre, sizeof nombre - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(nombre);
}

void BloqueaEstacion(const QString& carpeta, const QString& estacion, const QString& sesion) {
    exigeCarpeta(carpeta);
    try {
        const std::filesystem::path archivo = rutaBloqueo(carpeta);
        // Held until the file is rewritten; otherwise two stations could both read it as free and
        // both lock it.
        win::SidecarLock candado(archivo);
        const Bloque b = lee(archivo);
        // The flag alone refuses, whatever the station or session, so a station cannot lock twice
        // without releasing in between.
        if (b.value(QStringLiteral("EnTransmision")) == u"1")
            throw sa::UserError(
                ("La estación [" + b.value(QStringLiteral("mq")) + "] se encuentra transmitiendo.")
                    .toStdString());
        try {
            escribe(archivo, QStringLiteral("EnTransmision=1\r\nmq=") + estacion +
                                 QStringLiteral("\r\nsesion=") + sesion + QStringLiteral("\r\n"));
        } catch (const std::exception& e) {
            throw sa::UserError(("No se logro bloquear la estacion [" + estacion +
                                 "] :" + QString::fromUtf8(e.what()))
                                    .toStdString());
        }
    } catch (const std::exception& e) {
        throw BloqueoError(
            ("Bloqueo de transmisión :" + QString::fromUtf8(e.what())).toStdString());
    }
}

void DesbloqueaEstacion(const QString& carpeta, const QString& estacion, const QString& sesion) {
    exigeCarpeta(carpeta);
    try {
        const std::filesystem::path archivo = rutaBloqueo(carpeta);
        win::SidecarLock candado(archivo);
        const Bloque b = lee(archivo);
        // Releasing a free lock, or one of another station, quietly does nothing.
        if (b.value(QStringLiteral("EnTransmision")) != u"1" ||
            b.value(QStringLiteral("mq")) != estacion)
            return;
        // Another session of this host that still runs holds it.
        const QString suya = b.value(QStringLiteral("sesion"));
        // A lock is released when it records no session, this session or one that has ended.
        if (!suya.isEmpty() && suya != sesion && SesionViva(suya))
            return;
        try {
            // Rewriting the whole file also drops the sesion line.
            escribe(archivo, QStringLiteral("EnTransmision=0\r\nmq=\r\n"));
        } catch (const std::exception& e) {
            throw sa::UserError(("No se logro desbloquear la estacion [" + estacion +
                                 "] :" + QString::fromUtf8(e.what()))
                                    .toStdString());
        }
    } catch (const std::exception& e) {
        throw BloqueoError(
            ("Desbloqueo de transmisión :" + QString::fromUtf8(e.what())).toStdString());
    }
}

}  // namespace sa::websync
