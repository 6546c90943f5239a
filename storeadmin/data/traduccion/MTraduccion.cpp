#include "traduccion/MTraduccion.h"

#include "error/Error.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sa::storeadmin {
namespace {

QString carpetaPrivada() {
    const QString carpeta =
        QDir(QDir::tempPath()).filePath(QStringLiteral("StoreAdmin/TraduccionTienda"));
    QDir().mkpath(carpeta);
    return carpeta;
}

// Stale engine lock files of a folder no station uses.
void borraArchivosBloqueo(const QString& carpeta) {
    const QFileInfoList archivos = QDir(carpeta).entryInfoList(QDir::Files);
    for (const QFileInfo& f : archivos) {
        const QString n = f.fileName().toLower();
        if ((n.endsWith(QStringLiteral(".lck")) && n != QStringLiteral("dbisam.lck")) ||
            n.endsWith(QStringLiteral(".net")))
            QFile::remove(f.filePath());
    }
}

}  // namespace

TMTraduccion::TMTraduccion(const QString& carpeta10)
    : m_carpeta10(sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpeta10))) {}

TMTraduccion::~TMTraduccion() {
    CierraTablas10();
}

int TMTraduccion::CuentaUsuarios10() const {
    if (m_enUso)
        return 1;  // connected: the marker is this station's own
    return tabledb::InUseMarker::isInUse(m_carpeta10) ? 2 : 1;
}

bool TMTraduccion::ConectaTienda10() {
    CierraTablas10();
    while (CuentaUsuarios10() > 1) {
        if (sa::ui::ask(QString::fromUtf8(kPreguntaUsuarios10), sa::ui::buttons::YesNo,
                        QStringLiteral("Pregunta")) != sa::ui::Answer::Yes)
            return false;
    }
    m_sesion =
        std::make_unique<tabledb::Session>(QStringLiteral("TraducirTienda10"), carpetaPrivada());
    // Marked first, so no other station starts using the folder while it is prepared.
    m_enUso = std::make_unique<tabledb::InUseMarker>(*m_sesion, m_carpeta10);
    borraArchivosBloqueo(m_carpeta10);
    try {
        m_base = std::make_unique<tabledb::Database>(*m_sesion, m_carpeta10);
    } catch (const std::exception& e) {
        // No database in the folder (never migrated, or not a store): the caller
        // tells the user the connection failed.
        qWarning("TMTraduccion: %s", e.what());
        CierraTablas10();
        return false;
    }
    return true;
}

void TMTraduccion::CierraTablas10() {
    m_base.reset();
    m_enUso.reset();
    m_sesion.reset();
}

tabledb::Database& TMTraduccion::base10() {
    if (!m_base)
        throw Error("the version-1.0 store is not connected");
    return *m_base;
}

}  // namespace sa::storeadmin
