#include "transmisor/BloqueoEstacion.h"

#include "webstore/Bloque.h"
#include "win/AtomicFile.h"
#include "win/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include <unistd.h>

namespace sa::websync {
namespace {

using webstore::Bloque;

std::filesystem::path rutaBloqueo(const QString& carpeta) {
    return std::filesystem::path(
        QDir(carpeta).filePath(QLatin1String(kArchivoBloqueo)).toStdString());
}

void exigeCarpeta(const QString& carpeta) {
    if (carpeta.trimmed().isEmpty() || !QFileInfo(carpeta).isDir())
        throw sa::UserError(("El directorio no existe :" + carpeta).toStdString());
}

Bloque lee(const std::filesystem::path& archivo) {
    QFile f(QString::fromStdString(archivo.string()));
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

QString NombreEstacion() {
    char nombre[256] = {};
    if (::gethostname(nombre, sizeof nombre - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(nombre);
}

void BloqueaEstacion(const QString& carpeta, const QString& estacion) {
    exigeCarpeta(carpeta);
    try {
        const std::filesystem::path archivo = rutaBloqueo(carpeta);
        win::SidecarLock candado(archivo);
        const Bloque b = lee(archivo);
        if (b.value(QStringLiteral("EnTransmision")) == u"1")
            throw sa::UserError(
                ("La estación [" + b.value(QStringLiteral("mq")) + "] se encuentra transmitiendo.")
                    .toStdString());
        try {
            escribe(archivo,
                    QStringLiteral("EnTransmision=1\r\nmq=") + estacion + QStringLiteral("\r\n"));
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

void DesbloqueaEstacion(const QString& carpeta, const QString& estacion) {
    exigeCarpeta(carpeta);
    try {
        const std::filesystem::path archivo = rutaBloqueo(carpeta);
        win::SidecarLock candado(archivo);
        const Bloque b = lee(archivo);
        if (b.value(QStringLiteral("EnTransmision")) != u"1" ||
            b.value(QStringLiteral("mq")) != estacion)
            return;
        try {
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
