/*
 * Starts the configured product from the program folder. Ejecuta reads suiteconfig.ini, checks the
 * common-files folder, gives an update the chance to take over, and otherwise starts the product
 * and shows the splash. The order matters: LeeConfiguracion fills m_values with the paths and the
 * title that the later steps use. Expected failures show a box and end the run, while a common
 * folder that is not configured, or whose check throws, does not stop the start.
 */
#include "launcher/LauncherStartUp.h"

#include "components/InfoExeDll.h"
#include "components/Lstdir.h"
#include "launcher/UpdateHandOver.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "win/IniFile.h"
#include "win/Registry.h"
#include "win/WinPaths.h"
#include "winipc/Launch.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>

namespace sa::launcher {
namespace {

using sa::ui::MessageKind;

const char* const kCommonKey = "SOFTWARE\\Tolvane";
const char* const kCommonValue = "TOLVANEComunDir";
// The profiles library of the common-files folder (roster.dll there).
const char* const kRosterLibrary = "libRoster.so";

// Ties a program name from the configuration to the title for boxes and splash. The names must be
// lower case, because titleOf lowers only the name it is given.
struct ProductRow {
    const char* exename;  // lower case
    const char* title;
};
// The titles are more than display text: VerificaDirComun skips its Roster checks when the title
// contains "Mercalo".
const ProductRow kProducts[] = {
    {"erpwin.exe", "Tolvane-Varo"},
    {"storeadmin", "Tolvane-Mercalo Comercio Electrónico"},
};

// Whether `path` names `folder` itself or an entry below it, once "." and ".." are
// worked out.
bool insideFolder(const QString& path, const QString& folder) {
    // Cleaned before comparing, so that "/app/../x/erpwin.exe" counts as "/x/erpwin.exe" and not
    // as an entry of "/app".
    const QString clean = QDir::cleanPath(path);
    // The slash at the end keeps a sibling out: "/app2/erpwin.exe" begins with "/app" but not with
    // "/app/".
    return clean.startsWith(sa::win::withTrailingSlashQ(QDir::cleanPath(folder)));
}

}  // namespace

LauncherStartUp::LauncherStartUp(const QString& programDir, SplashShower showSplash)
    : m_showSplash(std::move(showSplash)) {
    // The slash is added once here because LeeConfiguracion appends file names directly to this
    // folder.
    m_values.programDir = sa::win::withTrailingSlashQ(programDir);
    // Gives the boxes a caption until the configuration names a listed product.
    m_values.title = kDefaultTitle;
}

void LauncherStartUp::showError(const QString& text) const {
    sa::ui::MessageRequest request;
    request.kind = MessageKind::Error;
    request.caption = m_values.title;
    request.text = text;
    sa::ui::showMessage(request);
}

void LauncherStartUp::Ejecuta() {
    try {
        // False also when verfile or exename is empty in the file, so the box below covers these
        // cases too.
        if (!LeeConfiguracion()) {
            sa::ui::MessageRequest request;
            request.kind = MessageKind::Information;
            request.caption = QStringLiteral("TOLVANE");
            request.text = QStringLiteral("No se encontró el archivo ") +
                           QStringLiteral("suiteconfig.ini") +
                           QStringLiteral(
                               "\nUtilice la opción \"Reparar\" del CD de instalación "
                               "de su producto TOLVANE.");
            sa::ui::showMessage(request);
            return;
        }
        if (!VerificaDirComun())
            return;
        // The hand-over gets the product start as a callback, so it can run EjecutaProducto
        // itself. When it answers true, nothing more is started here and no splash is shown.
        UpdateHandOver handOver(m_values, [this] { return EjecutaProducto(); });
        if (handOver.Ejecuta())
            return;
        // The splash shows only for a product that really started.
        if (EjecutaProducto() && m_showSplash)
            m_showSplash(m_values.TextoSplash);
    } catch (const std::exception& e) {
        showError(sa::ui::boxText(e));
    }
}

QString LauncherStartUp::titleOf(const QString& exename) {
    const QString lower = exename.toLower();
    for (const ProductRow& row : kProducts)
        if (lower == QString::fromUtf8(row.exename))
            return QString::fromUtf8(row.title);
    // Empty for a program not in the table, which leaves the default title in place.
    return {};
}

QString LauncherStartUp::ObtenVersionProducto(const QString& file) {
    // A missing program gives an empty version and no notice here; EjecutaProducto reports it
    // later.
    if (!QFileInfo::exists(file))
        return {};
    TInfoExeDll info;
    info.Archivo = file.toStdString();
    info.Buscar = TInfoPropiedad::ipVersionProducto;
    info.Ejecuta();
    return info.VersionProducto();
}

bool LauncherStartUp::LeeConfiguracion() {
    const QString path =
        sa::win::resolvedNoCase(m_values.programDir + QStringLiteral("suiteconfig.ini"));
    if (!QFileInfo(path).isFile())
        return false;
    const sa::win::IniFile ini(path.toStdString());
    const QString verfile = QString::fromStdString(ini.readString("GENERAL", "verfile"));
    if (verfile.isEmpty())
        return false;
    m_values.RutaVersion =
        sa::win::resolvedNoCase(m_values.programDir + sa::win::normalizedPath(verfile));
    const QString exename = QString::fromStdString(ini.readString("GENERAL", "exename"));
    // Replaced only by a title that was found, so the default survives an unlisted program.
    if (const QString title = titleOf(exename); !title.isEmpty())
        m_values.title = title;
    if (exename.isEmpty())
        return false;
    m_values.RutaProducto =
        sa::win::resolvedNoCase(m_values.programDir + sa::win::normalizedPath(exename));
    // Comes last because it needs both the final title and the resolved program path.
    m_values.TextoSplash = m_values.title + u' ' + ObtenVersionProducto(m_values.RutaProducto);
    return true;
}

// Answers false only after showing a box that names what is missing. No registry value, a blank
// one or an exception counts as nothing to check and answers true.
bool LauncherStartUp::VerificaDirComun() {
    try {
        const auto value =
            sa::win::registryString(sa::win::RootKey::LocalMachine, kCommonKey, kCommonValue);
        if (!value)
            return true;
        QString dir = QString::fromStdString(*value).trimmed();
        if (dir.isEmpty())
            return true;
        dir = sa::win::withTrailingSlashQ(TLstdir::networkForm(dir));
        // The folder the checks below look at: the network directory's mapped folder.
        QString local = dir;
        if (dir.startsWith(QStringLiteral("//"))) {
            // A network directory must lie on a share that reaches a folder here. Two
            // passes as the system made: the second after asking the chooser once, which
            // on a fixed mapping cannot connect anything new.
            const auto onShare = [&] {
                for (const NetworkShare& share : TLstdir::readShares())
                    if (dir.startsWith(
                            sa::win::withTrailingSlashQ(TLstdir::networkForm(share.root)),
                            Qt::CaseInsensitive))
                        return true;
                return false;
            };
            bool found = onShare();
            if (!found) {
                TLstdir lstdir;
                lstdir.Directorio = dir;
                lstdir.DameRuta();
                found = onShare();
            }
            if (!found) {
                showError(QStringLiteral("La unidad de red \n") + dir +
                          QStringLiteral("\nNo se encuentra disponible"));
                return false;
            }
            TLstdir lstdir;
            lstdir.Directorio = dir;
            local = sa::win::withTrailingSlashQ(lstdir.DameRuta());
        }
        if (!m_values.title.contains(QStringLiteral("Mercalo"))) {
            const QString profiles = dir + QStringLiteral("Roster/");
            if (!QFileInfo(sa::win::resolvedNoCase(local + QStringLiteral("Roster"))).isDir()) {
                showError(QStringLiteral("El directorio \n") + profiles +
                          QStringLiteral("\nNo se encuentra disponible"));
                return false;
            }
            // The folder is resolved before the library name is added, and then the whole path
            // again, so the name is looked up in the folder that was just checked.
            const QString library =
                sa::win::resolvedNoCase(sa::win::resolvedNoCase(local + QStringLiteral("Roster")) +
                                        u'/' + QLatin1String(kRosterLibrary));
            if (!QFileInfo(library).isFile()) {
                showError(QStringLiteral("El archivo \n") + profiles +
                          QLatin1String(kRosterLibrary) +
                          QStringLiteral("\nNo se encuentra disponible"));
                return false;
            }
        }
        return true;
    } catch (const std::exception&) {
        return true;
    }
}

// Turns a drive path into its network path using the RemotePath value of the current user. With
// "\\srv\apps\" stored for N, "N:\bin\erpwin.exe" becomes "\\srv\apps\bin\erpwin.exe". A path
// without a drive letter, a drive without a stored share or a failed reading gives the path back
// unchanged.
QString LauncherStartUp::ConvierteRutaRed(const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.size() < 2 || trimmed.at(1) != u':')
        return path;
    const QString key = QStringLiteral("Network\\") + trimmed.at(0);
    try {
        const auto remote =
            sa::win::registryString(sa::win::RootKey::CurrentUser, key.toStdString(), "RemotePath");
        if (!remote || remote->empty())
            return path;
        QString share = QString::fromStdString(*remote);
        // The rest of the path after the colon brings its own separator, so those at the end of
        // the share must go.
        while (share.endsWith(u'\\'))
            share.chop(1);
        const QString result = share + trimmed.mid(2);
        return result.isEmpty() ? path : result;
    } catch (const std::exception&) {
        return path;
    }
}

// True means that the start raised no error. Ejecuta shows the splash on this answer, and
// UpdateHandOver gets the same function as its callback.
bool LauncherStartUp::EjecutaProducto() {
    const QString product = m_values.RutaProducto;
    const QString missing = QStringLiteral("No se encuentra el archivo \n") + product;
    // Only a program inside the Launcher's own folder is started.
    if (!insideFolder(product, m_values.programDir) || !QFileInfo(product).isFile()) {
        showError(missing);
        return false;
    }
    try {
        // Converted only after the folder check, because a network path would no longer begin with
        // programDir.
        sa::win::startProgram(ConvierteRutaRed(product).toStdString(), {});
    } catch (const std::exception&) {
        // A file that is there but cannot run is, as a program, not there.
        showError(missing);
        return false;
    }
    return true;
}

}  // namespace sa::launcher
