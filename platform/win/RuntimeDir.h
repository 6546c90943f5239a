#pragma once
// The user's runtime folder: where named mutexes and message endpoints live.
//
// It is $XDG_RUNTIME_DIR when that names a folder; otherwise a folder private to the
// user in the temporary folder ($TMPDIR when it names an absolute folder, else /tmp):
// "<tmp>/storesuite-<uid>", created with mode 0700. A folder found there that is a
// symbolic link, belongs to another user or is open to others is refused: another
// user could otherwise see or take the user's mutexes.

#include <filesystem>
#include "error/Error.h"

#include <stdexcept>

namespace sa::win {

class RuntimeDirError : public sa::Error {
public:
    using sa::Error::Error;
};

// Throws RuntimeDirError when no safe folder can be had.
std::filesystem::path userRuntimeDir();

}  // namespace sa::win
