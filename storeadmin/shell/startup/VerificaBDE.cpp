/*
 * Checks the engine's registry keys with one folder test shared by both, and switches on the local
 * share setting.
 */
#include "startup/VerificaBDE.h"

#include "settings/StoreAdminRegistry.h"
#include "winqt/QtPaths.h"
#include "winqt/RegistryKey.h"

#include <QFileInfo>
#include <QStringList>

namespace sa::storeadmin {
namespace {

using sa::win::RegistryKey;
using sa::win::RootKey;

// Whether the first or the second folder of a ";" list exists.
bool algunaCarpetaExiste(const QString& lista) {
    const QStringList partes = lista.split(u';');
    // With "/a;/b;/c" only /a and /b are tried; with a single folder the minimum is 1, which keeps
    // the index inside the list.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, partes.size()); ++i) {
        const QString carpeta = sa::win::normalizedPath(partes[i]);
        if (!carpeta.isEmpty() && QFileInfo(carpeta).isDir())
            return true;
    }
    return false;
}

}  // namespace

bool VerificaBDE() {
    const auto blw32 =
        RegistryKey::open(RootKey::LocalMachine, QString::fromLatin1(kLlaveBdeBlw32));
    if (!blw32 || !algunaCarpetaExiste(blw32->readString("BLAPIPATH").value_or(QString())))
        return false;
    const auto motor = RegistryKey::open(RootKey::LocalMachine, QString::fromLatin1(kLlaveBde));
    // The test for a missing key comes first because it also guards the dereference after it.
    return !motor || algunaCarpetaExiste(motor->readString("DLLPATH").value_or(QString()));
}

void ActivaLocalShare() {
    auto init = RegistryKey::open(RootKey::LocalMachine, QString::fromLatin1(kLlaveBdeInit));
    // A missing value is an empty optional, which never equals a text, so nothing is written for
    // it.
    if (init && init->readString("Local share") == QStringLiteral("FALSE"))
        init->writeString("LOCAL SHARE", "TRUE");
}

}  // namespace sa::storeadmin
