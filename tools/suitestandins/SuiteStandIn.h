#pragma once
// The stand-ins for the suite launcher (SuiteLauncher) and the suite's update program
// (SuiteUpdate). The real ones are outside this system; these do just enough for the
// Launcher's update hand-over, on the registry values and files it reads:
//
// - SuiteLauncher <version file>[@]: "updates" the product whose version file is
//   named. When the update folder (`VersionDir`) holds that version file with a stamp
//   and the product is installed for updates (its key exists), it records the file's
//   stamp as the installed product's stamp and answers numero=0; otherwise the update
//   failed and it answers numero=1. The answer goes into launchparams.ini in
//   `TempDir` (section ERROR). Nothing is copied: the stand-in has no product files.
//   Started without the trailing "@" (the product's "Servicio de actualización en
//   línea") it also tells the user on screen what came of it (updateServiceText).
// - SuiteUpdate #: "updates" the suite launcher: records the stamp of the suite
//   launcher's version file of the update folder as the installed suite's stamp.
// Each run appends one line (program and arguments) to suite.log in `TempDir`, so that
// what ran, and in which order, can be seen afterwards.
//
// The stamps are change detectors, never integrity checks.

#include <QString>
#include <QStringList>

namespace sa::standin {

// The folders of the suite's registry key, with a trailing "/", empty when unset.
QString tempDir();
QString versionDir();

// Appends "<program> <arguments>" to suite.log in the temporary folder.
void logRun(const QString& program, const QStringList& arguments);

// The two programs; each returns its exit status. `numero` receives the suite
// launcher's answer (0 updated, 1 not).
int suiteLauncher(const QStringList& arguments, int* numero = nullptr);
int suiteUpdate(const QStringList& arguments);

// What the online update service tells the user: the update installed (numero 0) or
// none there to install. The version file it was started with is never named.
QString updateServiceText(int numero);
inline const QString kUpdateServiceCaption = QStringLiteral("Servicio de actualización en línea");

}  // namespace sa::standin
