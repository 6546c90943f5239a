#pragma once
// The Launcher: the small program that the suite's shortcuts start instead of the
// product. It reads which product it serves from SuiteConfig.ini beside itself, checks
// the maker's common-files folder, hands over to the suite's update programs when an
// update is pending (launcher/UpdateHandOver.h), and otherwise starts the product and
// shows the splash while it loads (launcher/SplashScr.h).
//
// The values below are set once during start-up (LauncherStartUp) and read by the
// hand-over. Paths are absolute and use "/"; the program folder ends in "/".
//
// Programs are started by absolute path with an argument list, never through a shell,
// and only from the folders that the settings name: the product from the Launcher's
// own folder, the suite launcher and the update program from the suite launcher's
// folder. No elevation exists here.

#include <QString>

namespace sa::launcher {

struct LauncherValues {
    QString programDir;     // the Launcher's folder, ending in "/"
    QString title;          // the application title: caption of the Launcher's boxes
    QString RutaVersion;    // the product's version file
    QString RutaProducto;   // the product program
    QString TextoSplash;    // title, one blank, the product's ProductVersion
    QString DirTemporal;    // folder of the suite launcher's answer file, ending in "/"
    QString DirVersiones;   // folder of the version files of the update, ending in "/"
    QString SelloSuite;     // stamp of the installed suite launcher
    QString SelloProducto;  // stamp of the installed product
};

// The title when no row of the product table matches.
inline const QString kDefaultTitle = QStringLiteral("Launcher");

}  // namespace sa::launcher
