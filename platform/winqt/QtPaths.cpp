/*
 * Wraps the path helpers of wincore for Qt callers. Most functions turn the QString into a UTF-8
 * std::string, call the helper and convert the answer back; normalizedPath edits the QString
 * itself.
 */
#include "winqt/QtPaths.h"

#include "win/RuntimeDir.h"
#include "win/WinPaths.h"

namespace sa::win {

QString programFolder() {
    return toQString(programDir().string());
}

QString runtimeFolder() {
    return toQString(userRuntimeDir().string());
}

QString normalizedPath(const QString& path) {
    // QString::replace edits in place, so it works on a copy.
    QString out = path;
    return out.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString withTrailingSlashQ(const QString& path) {
    return toQString(withTrailingSlash(toStdString(path)));
}

QString withoutTrailingSlashQ(const QString& path) {
    return toQString(withoutTrailingSlash(toStdString(path)));
}

QString resolvedNoCase(const QString& path) {
    return toQString(resolveNoCase(std::filesystem::path(toStdString(path))).string());
}

}  // namespace sa::win
