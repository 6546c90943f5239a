#pragma once
// QString forms of the path helpers of WinPaths.h and RuntimeDir.h, and the UTF-8
// conversions between QString and the std::string of wincore.

#include <QString>
#include <string>
#include <string_view>

namespace sa::win {

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string toStdString(const QString& text) {
    return text.toUtf8().toStdString();
}

// The folder of the running executable.
QString programFolder();
// The user's runtime folder (RuntimeDir.h); throws RuntimeDirError.
QString runtimeFolder();
// A stored or received path with "\" turned into "/".
QString normalizedPath(const QString& path);
// `path` ending in exactly one "/" / without a trailing "/".
QString withTrailingSlashQ(const QString& path);
QString withoutTrailingSlashQ(const QString& path);
// The file of that name in whatever case it exists (WinPaths.h, resolveNoCase).
QString resolvedNoCase(const QString& path);

}  // namespace sa::win
