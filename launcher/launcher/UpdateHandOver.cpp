/*
 * Decides whether a pending update takes over the start, and if so runs the suite launcher and
 * acts on its answer. The registry gives the folders, the update origin and the recorded stamps;
 * these go into the shared LauncherValues, where the later steps find them. A stamp in a version
 * file that differs from the recorded one makes the update pending. The suite launcher then runs
 * to its end, and its answer file selects between a retry and the product's start. The steps
 * depend on the order in Ejecuta, since the folders must be read before anything looks in them.
 */
#include "launcher/UpdateHandOver.h"

#include "components/InfoExeDll.h"
#include "components/Lstdir.h"
#include "error/Error.h"
#include "launcher/LauncherStartUp.h"
#include "messages/MessageService.h"
#include "win/AtomicFile.h"
#include "win/IniFile.h"
#include "win/Registry.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <optional>
#include <string_view>

namespace sa::launcher {
namespace {

using sa::win::RootKey;

// Missing, unreadable and empty values all come back as an empty string. Use readMachineValue
// where a missing value has to be told from an empty one.
QString readMachineString(const std::string& key, const std::string& name) {
    try {
        if (const auto value = sa::win::registryString(RootKey::LocalMachine, key, name))
            return QString::fromStdString(*value);
    } catch (const std::exception&) {
        // A key that cannot be read reads as empty.
    }
    return {};
}

// Nothing comes back both for a missing value and for one that cannot be read, so
// LeeSellosActualizacion treats the two alike.
std::optional<QString> readMachineValue(const std::string& key, const std::string& name) {
    try {
        if (const auto value = sa::win::registryString(RootKey::LocalMachine, key, name))
            return QString::fromStdString(*value);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool machineKeyExists(const std::string& key) {
    try {
        return sa::win::registryKeyExists(RootKey::LocalMachine, key);
    } catch (const std::exception&) {
        // A key that cannot be queried counts as absent, so no stamp is written under it.
        return false;
    }
}

void writeMachineString(const std::string& key, const std::string& name, const QString& value) {
    try {
        sa::win::setRegistryValue(RootKey::LocalMachine, key, name,
                                  sa::win::RegistryValue::string(value.toStdString()));
    } catch (const std::exception&) {
        // A stamp that cannot be recorded is read as missing again next time.
    }
}

// A folder value with a trailing "/", or empty.
QString folderValue(const QString& value) {
    return value.isEmpty() ? QString()
                           : sa::win::withTrailingSlashQ(sa::win::normalizedPath(value));
}

// An existing file named `name` in `folder` (without regard to case), or empty. An
// empty folder names no file.
QString fileIn(const QString& folder, const QString& name) {
    // Without this check an empty folder would leave the bare name, which would be looked up in
    // the current folder.
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QString path = sa::win::resolvedNoCase(folder + name);
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace

// The values are held by reference and written by the steps, so the caller's object must outlive
// this one.
UpdateHandOver::UpdateHandOver(LauncherValues& values, std::function<bool()> startProduct)
    : m_values(values), m_startProduct(std::move(startProduct)) {}

QString UpdateHandOver::withExtension(const QString& fileName, const QString& extension) {
    // Only the last extension is replaced: "a.b.ver" with ".crc" gives "a.b.crc", and a name
    // without a dot simply gets the extension added.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

QString UpdateHandOver::versionFileName() const {
    return QFileInfo(m_values.RutaVersion).fileName();
}

// The extension is forced to ".ver", so a version file "erp.txt" has its subkey under "erp.ver".
QString UpdateHandOver::productKey() const {
    return QString::fromLatin1(kSuiteKey) + u'\\' +
           withExtension(versionFileName(), QStringLiteral(".ver"));
}

void UpdateHandOver::message(const QString& text) const {
    sa::ui::MessageRequest request;
    request.kind = sa::ui::MessageKind::None;
    request.caption = m_values.title;
    request.text = text;
    sa::ui::showMessage(request);
}

bool UpdateHandOver::Ejecuta() {
    if (!VerificaActualizacion())
        return false;
    // An answer left by an earlier run must go before the suite launcher starts, or it would be
    // taken for the answer of this run.
    BorraParametrosLanzador();
    if (!HayActualizacionPendiente())
        return false;
    EjecutaLanzadorSuite(m_values.TextoSplash);
    ProcesaResultadoActualizacion();
    BorraParametrosLanzador();
    // True even when the product was started from ProcesaResultadoActualizacion: the start has
    // been dealt with either way.
    return true;
}

bool UpdateHandOver::VerificaActualizacion() {
    // Both folders are stored whatever the answer below, and every later step relies on them.
    m_values.DirTemporal = folderValue(readMachineString(kSuiteKey, "TempDir"));
    m_values.DirVersiones = folderValue(readMachineString(kSuiteKey, "VersionDir"));
    // Exactly "URED", in this case.
    return readMachineString(productKey().toStdString(), "OrigenActualizacion") ==
           QStringLiteral("URED");
}

// True means that no answer file is left, including when there was none or no folder is known;
// false means that the removal failed.
bool UpdateHandOver::BorraParametrosLanzador() {
    if (m_values.DirTemporal.isEmpty())
        return true;
    const QString answer = m_values.DirTemporal + QLatin1String(kAnswerFile);
    if (!QFileInfo::exists(answer))
        return true;
    return QFile::remove(answer);
}

void UpdateHandOver::LeeSellosActualizacion() {
    if (const auto crc = readMachineValue(kSuiteKey, "CRC")) {
        m_values.SelloSuite = *crc;
    } else {
        // For the suite launcher this value switches the comparison off in
        // HayActualizacionPendiente. The product's "00000000" is compared like any other stamp, so
        // a version file with a different one makes the update pending.
        m_values.SelloSuite = QLatin1String(kNoStamp);
        // Recorded only under a key that exists: the Launcher never creates the suite's key.
        if (machineKeyExists(kSuiteKey))
            writeMachineString(kSuiteKey, "CRC", m_values.SelloSuite);
    }
    const std::string key = productKey().toStdString();
    if (!machineKeyExists(key))
        return;  // SelloProducto stays as it was (empty)
    const std::string name = withExtension(versionFileName(), QStringLiteral(".crc")).toStdString();
    if (const auto crc = readMachineValue(key, name)) {
        m_values.SelloProducto = *crc;
    } else {
        m_values.SelloProducto = QLatin1String(kNoStamp);
        // The key is known to exist here, because of the return above.
        writeMachineString(key, name, m_values.SelloProducto);
    }
}

bool UpdateHandOver::HayActualizacionPendiente() {
    LeeSellosActualizacion();
    const QString suiteDir = ObtenDirLanzadorSuite();
    QString version;
    if (!suiteDir.isEmpty()) {
        if (const QString launcher = fileIn(suiteDir, QLatin1String(kSuiteLauncher));
            !launcher.isEmpty())
            version = LauncherStartUp::ObtenVersionProducto(launcher);
    }
    // Only the first dot changes: version "1.00.8" leads to the file "suitelauncher1_00.8.ver".
    // Without a version the name is plain "suitelauncher.ver".
    const qsizetype dot = version.indexOf(u'.');
    if (dot >= 0)
        version[dot] = u'_';
    // A version file that is there but cannot be read tells nothing: it never starts an
    // update (the stamp it holds is unknown, not another one).
    const auto sello = [](const QString& file) -> std::optional<QString> {
        try {
            return LeeLineaVersion(file);
        } catch (const sa::Error& e) {
            qWarning("Launcher: %s (%s)", e.what(), e.detail().c_str());
            return std::nullopt;
        }
    };
    const QString suiteVersionFile = fileIn(
        m_values.DirVersiones, QStringLiteral("suitelauncher") + version + QStringLiteral(".ver"));
    // A difference here settles the answer at once; equal, unreadable or missing stamps leave the
    // decision to the product's version file below.
    if (!suiteVersionFile.isEmpty() && m_values.SelloSuite != QLatin1String(kNoStamp)) {
        const std::optional<QString> suite = sello(suiteVersionFile);
        if (suite && *suite != m_values.SelloSuite)
            return true;
    }
    const QString productVersionFile = fileIn(m_values.DirVersiones, versionFileName());
    if (!productVersionFile.isEmpty()) {
        const std::optional<QString> producto = sello(productVersionFile);
        // An unreadable file gives no stamp and therefore false.
        return producto && *producto != m_values.SelloProducto;
    }
    return false;
}

QString UpdateHandOver::LeeLineaVersion(const QString& file) {
    std::error_code error;
    const std::optional<std::string> bytes =
        sa::win::readWholeFile(sa::win::toStdString(file), error);
    if (!bytes) {
        // Only a missing file reads as empty. Other failures throw, so that the caller can tell an
        // unknown stamp from an absent one.
        if (error == std::errc::no_such_file_or_directory)
            return {};
        throw sa::Error(("cannot read the version file " + file).toStdString(), std::nullopt,
                        error.message());
    }
    std::string_view rest(*bytes);
    std::string_view line;
    // Each pass cuts one line off the front, so after six passes `line` is the sixth. The views
    // point into `bytes`, which must stay alive until the text is converted.
    for (int n = 1; n <= 6; ++n) {
        // Nothing left before the sixth line means that the file is too short, also when its fifth
        // line ends in a line break.
        if (rest.empty())
            return {};
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // The search above already dropped the "\n"; this removes the "\r" of a Windows line ending,
    // which would otherwise make equal stamps differ.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const QString text = QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
    // A sixth line "abcde1234" gives "1234", while "abcde" is returned whole.
    return text.size() > 5 ? text.mid(5) : text;
}

QString UpdateHandOver::ObtenDirLanzadorSuite() const {
    // The empty name reads the key's default value, where App Paths keeps the program's full path.
    const QString program = sa::win::normalizedPath(readMachineString(kAppPathKey, ""));
    const qsizetype slash = program.lastIndexOf(u'/');
    // A path without a folder, or a relative one, names no suite folder.
    if (slash < 0 || !program.startsWith(u'/'))
        return {};
    // The slash is kept: "/opt/suite/SuiteLauncher" gives "/opt/suite/".
    const QString dir = program.left(slash + 1);
    TLstdir lstdir;
    bool reached = true;
    // The handlers must be in place before DameRuta, since `reached` is how a missing connection
    // or folder gets back here.
    lstdir.OnNoHayConexion = [&](const QString&) { reached = false; };
    lstdir.OnNoExisteDirectorio = [&](const QString&) { reached = false; };
    lstdir.Directorio = dir;
    const QString answer = lstdir.DameRuta();
    if (!reached || answer.isEmpty())
        return {};
    return sa::win::withTrailingSlashQ(answer);
}

int UpdateHandOver::ComparaVersiones(const QString& a, const QString& b) {
    switch (compareVersionTexts(a, b)) {
        case VersionOrder::SecondGreater:
            return 0;
        case VersionOrder::Equal:
            return 1;
        case VersionOrder::FirstGreater:
            return 2;
        // Falls out of the switch to the 3 below.
        case VersionOrder::NotComparable:
            break;
    }
    return 3;
}

bool UpdateHandOver::ValidaLanzadorSuite(const QString& dir) const {
    const QString launcher = fileIn(dir, QLatin1String(kSuiteLauncher));
    if (launcher.isEmpty())
        return false;
    TInfoExeDll info;
    info.Archivo = launcher.toStdString();
    info.Buscar = TInfoPropiedad::ipVersion;
    info.Ejecuta();
    // The suite launcher must be at least 1.00.8. That version itself gives 1 and a newer one 2,
    // both accepted; an older one gives 0 and an unreadable number 3, both refused.
    const int order = ComparaVersiones(info.VersionArchivo(), QStringLiteral("1.00.8"));
    return order != 0 && order != 3;
}

bool UpdateHandOver::runAndWait(const QString& program, const QStringList& arguments) {
    // A bare name would be searched for along PATH, so another program of that name could be
    // started.
    if (!QFileInfo(program).isAbsolute())
        return false;
    QProcess process;
    // The child shares the Launcher's own output and input, so nothing has to be read from or fed
    // to it while waiting.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return false;
    // The -1 lifts the default limit of 30 seconds. Returning earlier would destroy the QProcess
    // and kill the running program. The exit code is not looked at; the outcome comes through the
    // answer file.
    process.waitForFinished(-1);
    return true;
}

void UpdateHandOver::EjecutaLanzadorSuite(const QString& /*producto*/) {
    // The product text named the product in the question of the branch with elevation;
    // this branch asks nothing.
    const QString dir = ObtenDirLanzadorSuite();
    if (dir.isEmpty()) {
        message(QStringLiteral("No se encuentra el archivo SuiteLauncher.exe"));
        return;
    }
    // A launcher that is missing or too old is passed over without a box.
    if (!ValidaLanzadorSuite(dir))
        return;
    const QString launcher = fileIn(dir, QLatin1String(kSuiteLauncher));
    // The argument names the product by its version file, for example "erp.ver@".
    if (!runAndWait(launcher, {versionFileName() + u'@'}))
        message(QStringLiteral("No se encuentra el archivo ") + versionFileName() + u'.');
}

void UpdateHandOver::EjecutaActualizador() {
    const QString dir = ObtenDirLanzadorSuite();
    if (dir.isEmpty()) {
        message(QStringLiteral("No se encuentra el archivo SuiteUupdate.exe"));
        return;
    }
    const QString update = fileIn(dir, QLatin1String(kSuiteUpdate));
    // An empty path is caught first, so both a missing program and one that fails to start end in
    // the same box.
    if (update.isEmpty() || !runAndWait(update, {QStringLiteral("#")}))
        message(QStringLiteral("No se encuentra el archivo ") + QStringLiteral("suiteupdate.exe"));
}

void UpdateHandOver::ProcesaResultadoActualizacion() {
    // Each pass judges the answer of the launch before it: Ejecuta made the first one, and a retry
    // at the end of a pass makes the next. With answers 1 and then 0, the first pass updates and
    // relaunches, and the second starts the product.
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        const QString answer = m_values.DirTemporal.isEmpty()
                                   ? QString()
                                   : m_values.DirTemporal + QLatin1String(kAnswerFile);
        if (answer.isEmpty() || !QFileInfo::exists(answer)) {
            m_startProduct();
            return;
        }
        // An unreadable file reads as 0.
        const int numero = sa::win::IniFile(answer.toStdString()).readInteger("ERROR", "numero", 0);
        // Only 1 asks for a retry; every other number, and a missing entry through the default 0,
        // starts the product.
        if (numero != 1) {
            m_startProduct();
            return;
        }
        // The old answer goes first, or the next pass would read the same 1 again if the
        // relaunched program wrote none.
        BorraParametrosLanzador();
        EjecutaActualizador();
        EjecutaLanzadorSuite(QString());
    }
    // Three failed updates in a row: the product is not started.
}

}  // namespace sa::launcher
