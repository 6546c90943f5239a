/*
 * Translates between network directories and local folders through a table of shares, and lets the
 * user choose a folder. fVerificaDir rewrites Directorio in place to an existing local folder, and
 * fObtenUnc does the reverse, deriving the share texts from Directorio. DameRuta runs just the
 * first; Ejecuta runs both around the dialog. The share texts are not refreshed when Directorio is
 * assigned, so fObtenUnc must run again after a change.
 */
#include "components/Lstdir.h"

#include "components/FrmLstdir.h"
#include "components/Notices.h"
#include "win/NetworkPaths.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>

namespace sa::launcher {
namespace {

bool startsNetwork(const QString& path) {
    return path.startsWith(QStringLiteral("//"));
}

// `path` equals `folder` or lies below it.
bool inside(const QString& path, const QString& folder) {
    const QString f = sa::win::withoutTrailingSlashQ(folder);
    // The added slash keeps "/mnt/datos2" from counting as inside "/mnt/datos".
    return path == f || path.startsWith(f + u'/');
}

}  // namespace

TLstdir::TLstdir() : TLstdir(readShares()) {}

TLstdir::TLstdir(std::vector<NetworkShare> shares)
    : Directorio(QDir::currentPath()), m_shares(std::move(shares)) {
    for (NetworkShare& share : m_shares) {
        // Separators are converted first, so that a trailing "\" is a "/" by the time trailing
        // slashes are removed. The look-ups below compare against this form.
        share.root = sa::win::withoutTrailingSlashQ(networkForm(share.root));
        share.folder = sa::win::withoutTrailingSlashQ(share.folder);
    }
    // No handler can be assigned yet, so a current folder outside the shares leaves both texts
    // empty without notice.
    fObtenUnc();
}

std::vector<NetworkShare> TLstdir::readShares() {
    std::vector<NetworkShare> shares;
    for (const sa::win::ShareMapping& share : sa::win::shareMappings())
        shares.push_back(
            {QString::fromStdString(share.root), QString::fromStdString(share.folder)});
    return shares;
}

QString TLstdir::networkForm(const QString& path) {
    QString slashes = path;
    slashes.replace(u'\\', u'/');
    // A local path is returned as given, because "\" may be an ordinary character in a file name
    // here.
    return startsNetwork(slashes) ? slashes : path;
}

void TLstdir::fVerificaDir() {
    const QString given = networkForm(Directorio);
    if (startsNetwork(given)) {
        // The share root ends before the second separator after the server.
        const qsizetype serverEnd = given.indexOf(u'/', 2);
        const qsizetype shareEnd = serverEnd < 0 ? -1 : given.indexOf(u'/', serverEnd + 1);
        // For "//srv/datos/a/b" the separators are at 5 and 11, so root is "//srv/datos" and rest
        // is "/a/b". Without a second separator the whole text is the root.
        const QString root = shareEnd < 0 ? given : given.left(shareEnd);
        const QString rest = shareEnd < 0 ? QString() : given.mid(shareEnd);
        const NetworkShare* mapped = nullptr;
        for (const NetworkShare& share : m_shares)
            if (share.root.compare(root, Qt::CaseInsensitive) == 0) {
                mapped = &share;
                break;
            }
        if (mapped) {
            // rest is empty or begins with "/", so no separator is needed.
            Directorio = mapped->folder + rest;
        } else {
            NoHayConexion(root);
            Directorio = QDir::currentPath();
        }
    }
    // Mapped folders are checked too, since a mapping may name a folder that does not exist. The
    // notification gets the failing path before it is replaced.
    if (!QFileInfo(Directorio).isDir()) {
        NoExisteDirectorio(Directorio);
        Directorio = QDir::currentPath();
    }
}

void TLstdir::fObtenUnc() {
    const QString path = sa::win::normalizedPath(Directorio);
    for (const NetworkShare& share : m_shares) {
        // An empty folder must be skipped: with only "/" to match, it would claim every absolute
        // path. The first matching share wins.
        if (!share.folder.isEmpty() && inside(path, share.folder)) {
            m_unc = share.root;
            // "/mnt/datos/a" under "/mnt/datos" keeps "/a" and becomes "//srv/datos/a".
            m_rutaUnc = share.root + path.mid(share.folder.size());
            return;
        }
    }
    m_unc.clear();
    m_rutaUnc.clear();
    UncError(kErrorNotConnected);
}

QString TLstdir::DameRuta() {
    try {
        fVerificaDir();
        return Directorio;
    } catch (const std::exception&) {
        return {};
    }
}

bool TLstdir::Ejecuta() {
    try {
        fVerificaDir();
        TfrmLstdir dialog(Directorio, Titulo);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // The dialog's folder is taken over whether or not the user accepted; the return value
        // tells the two apart.
        Directorio = dialog.directory();
        fObtenUnc();
        return accepted;
    } catch (const std::exception&) {
        return false;
    }
}

bool TLstdir::Desconectar(const QString& name, bool /*force*/) {
    NoDesconectar(name);
    return false;
}

void TLstdir::UncError(int code) {
    if (OnUncError)
        OnUncError(code);
}

void TLstdir::NoExisteDirectorio(const QString& path) {
    if (OnNoExisteDirectorio)
        OnNoExisteDirectorio(path);
}

void TLstdir::NoHayConexion(const QString& path) {
    if (OnNoHayConexion) {
        OnNoHayConexion(path);
        return;
    }
    // The event carries a path and does not fit NotifyEvent, so it was handled above; notify gets
    // an empty event and just shows the box.
    if (WantEvents)
        notify({}, true, sa::ui::MessageKind::Error,
               QStringLiteral("No se puede realizar la conexión con: ") + path);
}

void TLstdir::NoDesconectar(const QString& path) {
    if (OnNoDesconectar) {
        OnNoDesconectar(path);
        return;
    }
    if (WantEvents)
        notify({}, true, sa::ui::MessageKind::Error,
               QStringLiteral("Error de desconexión:\nNo existe conexión con ") + path +
                   QStringLiteral(" o existen archivos o procesos que todavía esta utilizando la "
                                  "conexión"));
}

}  // namespace sa::launcher
