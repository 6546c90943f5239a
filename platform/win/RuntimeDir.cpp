/*
 * Finds or makes the folder for per-user runtime files, checking the fallback folder's type, owner
 * and mode on each call.
 */
#include "win/RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sa::win {

fs::path userRuntimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (xdg && *xdg && fs::is_directory(xdg, ec))
        return fs::path(xdg);

    fs::path base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/' && fs::is_directory(tmp, ec))
        base = tmp;
    fs::path dir = base / ("storesuite-" + std::to_string(::getuid()));
    // EEXIST is accepted because an earlier call may have made the folder; the checks below then
    // decide.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw RuntimeDirError("cannot create " + dir.string() + ": " + std::strerror(errno));
    struct stat st {};
    // lstat looks at a symbolic link itself, so the link fails S_ISDIR even when its target is a
    // folder.
    if (::lstat(dir.c_str(), &st) != 0)
        throw RuntimeDirError("cannot examine " + dir.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw RuntimeDirError(dir.string() + " is not a folder of this user");
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throw RuntimeDirError(dir.string() + " is open to other users");
    return dir;
}

}  // namespace sa::win
