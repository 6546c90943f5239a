/*
 * Opens a database session in a throwaway folder and clears up in the destructor, the database
 * before the session it was opened on.
 */
#include "transmisor/SesionPrivada.h"

#include "utils/DefinesMerc.h"

#include <QDir>
#include <QRandomGenerator>

namespace sa::websync {

SesionPrivada::SesionPrivada(const QString& prefijo, const QString& subcarpeta) {
    const QDir raiz(QDir::tempPath() + u'/' + subcarpeta);
    QString nombre;
    do {
        nombre = prefijo + QString::number(QRandomGenerator::global()->bounded(1000000));
    } while (raiz.exists(nombre));
    m_carpeta = raiz.filePath(nombre);
    QDir().mkpath(m_carpeta);
    m_sesion = std::make_unique<tabledb::Session>(nombre, m_carpeta);
}

SesionPrivada::~SesionPrivada() {
    m_bd.reset();
    m_sesion.reset();
    // An exception must not leave the destructor, and removing the folder is still tried.
    try {
        storeadmin::BorraArchivosBloqueo(m_carpeta);
    } catch (const std::exception&) {
    }
    QDir(m_carpeta).removeRecursively();
}

// Only the first call uses `carpeta`; later calls return the database already open.
tabledb::Database& SesionPrivada::abre(const QString& carpeta) {
    if (!m_bd)
        m_bd = std::make_unique<tabledb::Database>(*m_sesion, carpeta);
    return *m_bd;
}

}  // namespace sa::websync
