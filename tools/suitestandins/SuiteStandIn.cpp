/*
 * Plays both update programs on the registry values and folders that the Launcher reads. Each run
 * is logged first, then a version file is looked up in the update folder, and its stamp is written
 * under a registry key that must already exist. The folders are read from the registry again at
 * every use, so no state is kept in memory between calls. suiteLauncher also leaves its answer in
 * an INI file; suiteUpdate answers with its exit status alone.
 */
#include "suitestandins/SuiteStandIn.h"

#include "launcher/LauncherStartUp.h"
#include "launcher/UpdateHandOver.h"
#include "win/IniFile.h"
#include "win/Registry.h"
#include "winqt/QtPaths.h"

#include <QFile>
#include <QFileInfo>
#include <iostream>

namespace sa::standin {
namespace {

using sa::launcher::UpdateHandOver;
using sa::win::RootKey;

// A missing value, an empty one and a failed registry read all come back as an empty string, so
// callers test isEmpty() and need no handler. Any other value ends in a slash, which lets them
// append a file name directly.
QString suiteValue(const char* name) {
    try {
        if (const auto v =
                sa::win::registryString(RootKey::LocalMachine, UpdateHandOver::kSuiteKey, name))
            return v->empty() ? QString()
                              : sa::win::withTrailingSlashQ(
                                    sa::win::normalizedPath(QString::fromStdString(*v)));
    } catch (const std::exception&) {
    }
    return {};
}

// The empty folder is refused first: otherwise the bare name would be looked up relative to the
// working directory. A directory of that name does not count as found.
QString existing(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return {};
    const QString path = sa::win::resolvedNoCase(folder + name);
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace

QString tempDir() {
    return suiteValue("TempDir");
}

QString versionDir() {
    return suiteValue("VersionDir");
}

void logRun(const QString& program, const QStringList& arguments) {
    const QString folder = tempDir();
    if (folder.isEmpty())
        return;
    // A log that cannot be opened is passed over, so logging does not change the outcome of the
    // run.
    QFile log(folder + QStringLiteral("suite.log"));
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((QStringList(program) + arguments).join(u' ').toUtf8() + '\n');
}

QString updateServiceText(int numero) {
    // The version file is the suite's internal name for the product: the user is told
    // the outcome only, under the service's caption.
    return numero == 0 ? QStringLiteral("Se instaló la actualización.")
                       : QStringLiteral("No hay actualizaciones disponibles.");
}

// The exit status tells whether the answer was delivered, not whether there was an update: with no
// update but a writable answer file it returns 0 and the answer is 1.
int suiteLauncher(const QStringList& arguments, int* respuesta) {
    logRun(QStringLiteral("SuiteLauncher"), arguments);
    QString name = arguments.value(0);
    if (name.endsWith(u'@'))
        name.chop(1);
    // "merc1_50.ver@" has become "merc1_50.ver" here. Separators are refused so that the name
    // stays an entry of the update folder itself. This return comes before the answer is set, so
    // the caller's variable keeps its value.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) {
        std::cerr << "SuiteLauncher: a version file name is expected\n";
        return 2;
    }
    int numero = 1;
    const QString update = existing(versionDir(), name);
    const QString stamp = update.isEmpty() ? QString() : UpdateHandOver::LeeLineaVersion(update);
    const std::string key =
        std::string(UpdateHandOver::kSuiteKey) + "\\" +
        UpdateHandOver::withExtension(name, QStringLiteral(".ver")).toStdString();
    try {
        if (!stamp.isEmpty() && sa::win::registryKeyExists(RootKey::LocalMachine, key)) {
            sa::win::setRegistryValue(
                RootKey::LocalMachine, key,
                UpdateHandOver::withExtension(name, QStringLiteral(".crc")).toStdString(),
                sa::win::RegistryValue::string(stamp.toStdString()));
            // Set only once the registry write has returned; an exception leaves the answer at 1,
            // which is still reported below.
            numero = 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "SuiteLauncher: " << e.what() << "\n";
    }
    if (respuesta)
        *respuesta = numero;
    const QString folder = tempDir();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 1;
    try {
        sa::win::IniFile((folder + QLatin1String(UpdateHandOver::kAnswerFile)).toStdString())
            .writeInteger("ERROR", "numero", numero);
    } catch (const std::exception& e) {
        std::cerr << "SuiteLauncher: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int suiteUpdate(const QStringList& arguments) {
    logRun(QStringLiteral("SuiteUpdate"), arguments);
    const QString launcher =
        sa::win::resolvedNoCase(sa::win::programFolder() + u'/' + UpdateHandOver::kSuiteLauncher);
    QString version = sa::launcher::LauncherStartUp::ObtenVersionProducto(launcher);
    // The first dot becomes an underscore to match the file names: version "1.50" looks for
    // "suitelauncher1_50.ver".
    if (const qsizetype dot = version.indexOf(u'.'); dot >= 0)
        version[dot] = u'_';
    const QString file =
        existing(versionDir(), QStringLiteral("suitelauncher") + version + QStringLiteral(".ver"));
    // No version file means nothing to update, which counts as success. A file without a stamp, or
    // a missing suite key, ends in 0 as well.
    if (file.isEmpty())
        return 0;
    const QString stamp = UpdateHandOver::LeeLineaVersion(file);
    try {
        if (!stamp.isEmpty() &&
            sa::win::registryKeyExists(RootKey::LocalMachine, UpdateHandOver::kSuiteKey))
            sa::win::setRegistryValue(RootKey::LocalMachine, UpdateHandOver::kSuiteKey, "CRC",
                                      sa::win::RegistryValue::string(stamp.toStdString()));
    } catch (const std::exception& e) {
        std::cerr << "SuiteUpdate: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace sa::standin
