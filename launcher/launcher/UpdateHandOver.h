#pragma once
// The update hand-over: when the product is updated through the suite launcher and an
// update is pending, the Launcher runs the suite launcher instead of the product, then
// reads its answer file to retry with the update program or to start the product.
//
// What the suite leaves (the machine registry, key kSuiteKey): `TempDir`, the folder
// of the answer file launchparams.ini; `VersionDir`, the folder of the version files of
// the available update; `CRC`, the stamp of the installed suite launcher; and under the
// subkey named after the product's version file (extension ".ver"):
// `OrigenActualizacion` ("URED" exactly: the product is updated through the suite
// launcher) and the product's stamp (value named after the version file, extension
// ".crc"). A version file is text whose line 6 holds a stamp after five characters.
//
// Stamps are change detectors, never integrity checks: a stamp that differs from the
// one recorded says that the update's files are not the installed ones, nothing more.
// Nothing here trusts a file because its stamp matches.
//
// The system had two branches: with elevation (ask the user, start the suite launcher
// elevated and leave it running) and without (start it as a plain process and wait).
// No elevation exists here, so the Launcher takes the second branch: it starts the
// suite launcher with the argument "<version file>@" and waits for it, records missing
// stamps as "00000000", runs the update program with "#" before each retry, and starts
// the product itself when no answer file came. Both programs are started by absolute
// path with an argument list from the suite launcher's folder (its App Paths entry),
// and only the two programs of fixed name there.
//
// An empty `TempDir` or `VersionDir` names no folder: no answer file or version file
// is looked for relative to the current folder.

#include "launcher/LauncherValues.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace sa::launcher {

class UpdateHandOver {
public:
    static constexpr const char* kSuiteKey = "SOFTWARE\\SuiteLauncherX";
    static constexpr const char* kAppPathKey =
        "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\suitelauncher.exe";
    static constexpr const char* kNoStamp = "00000000";
    static constexpr const char* kAnswerFile = "launchparams.ini";
    // The program files of the suite launcher and the update program (suitelauncher.exe
    // and suiteupdate.exe there), found without regard to case.
    static constexpr const char* kSuiteLauncher = "SuiteLauncher";
    static constexpr const char* kSuiteUpdate = "SuiteUpdate";
    static constexpr int kMaxPasses = 3;

    // `startProduct` is the start-up's EjecutaProducto.
    UpdateHandOver(LauncherValues& values, std::function<bool()> startProduct);

    // The whole hand-over: true when it took the start over (the Launcher then ends
    // without a splash), false when the product is to be started as usual.
    bool Ejecuta();

    bool VerificaActualizacion();
    bool BorraParametrosLanzador();
    void LeeSellosActualizacion();
    bool HayActualizacionPendiente();
    QString ObtenDirLanzadorSuite() const;
    bool ValidaLanzadorSuite(const QString& dir) const;
    void EjecutaLanzadorSuite(const QString& producto);
    void ProcesaResultadoActualizacion();
    void EjecutaActualizador();

    // Line 6 of a version file without its first five characters (the whole line
    // when it has five or fewer); empty when the file is missing or has fewer lines.
    // A file that is there and cannot be read throws sa::Error; such a file never
    // makes HayActualizacionPendiente answer true.
    static QString LeeLineaVersion(const QString& file);
    // 0 a older, 1 equal, 2 a newer, 3 not comparable.
    static int ComparaVersiones(const QString& a, const QString& b);
    // The file name of RutaVersion with its extension changed to `extension`.
    static QString withExtension(const QString& fileName, const QString& extension);

    // Runs a program and waits for it; false when it could not be started.
    static bool runAndWait(const QString& program, const QStringList& arguments);

private:
    QString versionFileName() const;
    QString productKey() const;
    void message(const QString& text) const;

    LauncherValues& m_values;
    std::function<bool()> m_startProduct;
};

}  // namespace sa::launcher
