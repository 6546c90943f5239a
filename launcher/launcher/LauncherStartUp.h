#pragma once
// The Launcher's start-up routine (see launcher/LauncherValues.h for the whole).
//
// Run: read the configuration, check the common-files folder, then either hand over
// to the suite launcher (launcher/UpdateHandOver.h) or start the product and show the
// splash. Every box is captioned with the product's title once it is known; the
// splash is shown only when the product really started.
//
// SuiteConfig.ini, section GENERAL: `verfile` (the product's version file) and
// `exename` (the product program), each a file name inside the Launcher's folder; a
// name that leaves the folder (absolute, or with "..") names no product there.
//
// The product table gives the title from `exename` in lower case, compared whole. Its
// rows hold the names of the programs as files here: StoreAdmin.exe is the program
// file "StoreAdmin"; the ERP program keeps its Windows name ErpWin.exe.
//
// The compatibility clean-up that the system ran on Windows 6 and later has no
// counterpart here (no compatibility assistant, no virtual store), and the hand-over
// takes the branch the system takes where it cannot elevate: see UpdateHandOver.h.

#include "launcher/LauncherValues.h"

#include <QString>
#include <functional>

namespace sa::launcher {

class LauncherStartUp {
public:
    using SplashShower = std::function<void(const QString& text)>;

    // `programDir`: the Launcher's folder. `showSplash`: shows the splash with the
    // product text and returns when it has closed.
    LauncherStartUp(const QString& programDir, SplashShower showSplash);

    // The whole start-up; returns when the Launcher is to end.
    void Ejecuta();

    // The steps, in the order Ejecuta runs them.
    bool LeeConfiguracion();
    bool VerificaDirComun();
    // Starts the product; true when it was started. A missing product, or one that
    // cannot be started, is reported with its path.
    bool EjecutaProducto();

    // The ProductVersion of a program file; empty when it does not exist or has none.
    static QString ObtenVersionProducto(const QString& file);
    // The title of an `exename`, or nothing when no row matches.
    static QString titleOf(const QString& exename);
    // The network form of a path on a persistently mapped drive letter; every other
    // path (all of them here, where no drive letters exist) unchanged.
    static QString ConvierteRutaRed(const QString& path);

    const LauncherValues& values() const { return m_values; }
    LauncherValues& values() { return m_values; }

private:
    void showError(const QString& text) const;

    LauncherValues m_values;
    SplashShower m_showSplash;
};

}  // namespace sa::launcher
