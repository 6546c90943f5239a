/*
 * Records a running creation on disk as a list of paths plus an advisory lock on a second file.
 * Inicia and Interrumpida both take the lock through bloquea, and it stands for as long as
 * m_bloqueo keeps the descriptor open. Inicia writes the list and Interrumpida reads it back into
 * m_previos, so an undo can tell what was there before. Termina ends either path by removing the
 * files and letting the lock go.
 */
#include "creacion/MarcaCreacion.h"

#include "error/Error.h"
#include "win/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace sa::storeadmin {

namespace {

std::filesystem::path ruta(const QString& archivo) {
    return std::filesystem::path(archivo.toStdString());
}

}  // namespace

MarcaCreacion::MarcaCreacion(QString carpeta) : m_carpeta(std::move(carpeta)) {}

MarcaCreacion::~MarcaCreacion() = default;

bool MarcaCreacion::EsMarca(const QString& ruta) {
    const QString nombre = QFileInfo(ruta).fileName();
    return nombre == QLatin1String(kLista) || nombre == QLatin1String(kBloqueo);
}

bool MarcaCreacion::bloquea() {
    const QString archivo = QDir(m_carpeta).filePath(QString::fromLatin1(kBloqueo));
    // A lock file left behind is simply reopened: its existence means nothing, only the lock on it
    // does. O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which
    // would hold the lock after this process died.
    sa::win::UniqueFd fd(::open(archivo.toStdString().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd)
        throw sa::Error("cannot open " + archivo.toStdString(), std::nullopt,
                        std::generic_category().message(errno));
    // Zeroing matters: l_len 0 covers the whole file, and open file description locks require
    // l_pid to be 0.
    struct flock bloqueo {};
    bloqueo.l_type = F_WRLCK;
    bloqueo.l_whence = SEEK_SET;
    // The lock belongs to this open of the file, so a second MarcaCreacion on the same folder is
    // refused even within one process.
    if (::fcntl(fd.get(), F_OFD_SETLK, &bloqueo) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw sa::Error("cannot lock " + archivo.toStdString(), std::nullopt,
                        std::generic_category().message(errno));
    }
    m_bloqueo = std::move(fd);
    return true;
}

bool MarcaCreacion::Interrumpida() {
    const QString lista = QDir(m_carpeta).filePath(QString::fromLatin1(kLista));
    // The list is looked for first because bloquea creates the lock file, which would otherwise
    // appear in folders that hold no mark.
    if (!QFileInfo::exists(lista) || !bloquea())
        return false;
    // Locked: the list may have gone with its creation meanwhile.
    std::error_code error;
    const auto texto = sa::win::readWholeFile(ruta(lista), error);
    if (!texto) {
        m_bloqueo.reset();
        if (error == std::errc::no_such_file_or_directory)
            return false;
        // A mark that is there and cannot be read is no sign that nothing was left
        // half done.
        throw sa::Error("cannot read " + lista.toStdString(), std::nullopt, error.message());
    }
    m_previos = QString::fromStdString(*texto).split(u'\n', Qt::SkipEmptyParts);
    return true;
}

void MarcaCreacion::Inicia(const QStringList& previos) {
    // A lock held from Interrumpida is on a file the undo removed: lock anew.
    m_bloqueo.reset();
    if (!QDir().mkpath(m_carpeta))
        throw sa::Error("cannot create " + m_carpeta.toStdString());
    if (!bloquea())
        throw sa::Error("another process is creating the store in " + m_carpeta.toStdString());
    m_previos = previos;
    // The paths "/a" and "/b" are stored as "/a\n/b\n"; an empty list is stored as "\n", which
    // Interrumpida reads back as no paths because it skips empty parts.
    const QByteArray texto = previos.join(u'\n').toUtf8() + '\n';
    try {
        sa::win::writeFileAtomically(
            ruta(QDir(m_carpeta).filePath(QString::fromLatin1(kLista))),
            std::string_view(texto.constData(), static_cast<std::size_t>(texto.size())));
    } catch (const std::system_error& e) {
        m_bloqueo.reset();
        throw sa::Error("cannot write the creation mark", std::nullopt, e.what());
    }
}

void MarcaCreacion::Termina() {
    const QString lista = QDir(m_carpeta).filePath(QString::fromLatin1(kLista));
    // A list already gone is accepted. If the removal fails, the throw leaves m_bloqueo held, so
    // the creation still counts as running.
    if (QFileInfo::exists(lista) && !QFile::remove(lista))
        throw sa::Error("cannot remove " + lista.toStdString());
    QFile::remove(QDir(m_carpeta).filePath(QString::fromLatin1(kBloqueo)));
    m_bloqueo.reset();
}

}  // namespace sa::storeadmin
