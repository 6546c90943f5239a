/*
 * Gives access to registry keys and values kept in one ".reg" file per root key. Each read loads
 * the whole hive again and each change goes through updateHive, so no state is held between calls.
 * Two translations come before every access by key path: hiveFile picks the file and hivePath the
 * path inside it. Both treat the classes root as a branch of the machine hive, and they have to
 * agree on that.
 */
#include "win/Registry.h"

#include "win/WinPaths.h"
#include "win/WinText.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace sa::win {
namespace {

const char* const kClassesKey = "Software\\Classes";

// The classes root has no file of its own; its keys live in the machine hive below kClassesKey.
RootKey hiveRoot(RootKey root) {
    return root == RootKey::ClassesRoot ? RootKey::LocalMachine : root;
}

RegistryHiveFile hiveOf(RootKey root) {
    return RegistryHiveFile(hiveFile(hiveRoot(root)));
}

}  // namespace

std::string rootKeyName(RootKey root) {
    switch (root) {
        case RootKey::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case RootKey::CurrentUser:
            return "HKEY_CURRENT_USER";
        case RootKey::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RootKey::Users:
            return "HKEY_USERS";
        case RootKey::CurrentConfig:
            return "HKEY_CURRENT_CONFIG";
    }
    // Reached only by a value outside the enumeration; it keeps the function from ending without a
    // return.
    return "HKEY_CURRENT_CONFIG";
}

// Accepts the full names in any case, with blanks around them; a short form such as "HKLM" gives
// nothing.
std::optional<RootKey> rootKeyFromName(std::string_view name) {
    for (RootKey root : {RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::LocalMachine,
                         RootKey::Users, RootKey::CurrentConfig})
        if (equalsNoCase(trimBlanks(name), rootKeyName(root)))
            return root;
    return std::nullopt;
}

std::optional<fs::path> registryOverrideDir() {
    const char* dir = std::getenv("SA_REGISTRY");
    // A variable that is set but empty counts as unset.
    if (dir && *dir)
        return fs::path(dir);
    return std::nullopt;
}

fs::path hiveFile(RootKey root) {
    root = hiveRoot(root);
    std::string name = rootKeyName(root) + ".reg";
    // The override comes first and applies to every root, the user's included, so one folder then
    // holds all hives.
    if (auto dir = registryOverrideDir())
        return *dir / name;
    if (root == RootKey::CurrentUser) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        fs::path base;
        if (config && *config) {
            base = config;
        } else {
            const char* home = std::getenv("HOME");
            // Without a usable HOME the user's hive falls back to /tmp/.config.
            base = fs::path(home && *home ? home : "/tmp") / ".config";
        }
        return base / "StoreSuite" / "registry" / name;
    }
    // The folder stands beside the program's, not in it: a program in /opt/app/bin uses
    // /opt/app/registry.
    return programDir().parent_path() / "registry" / name;
}

// ".txt" under the classes root becomes "Software\Classes\.txt". Callers of loadHive and
// updateHive must pass their paths through here, because those two switch the file but leave paths
// alone.
std::string hivePath(RootKey root, std::string_view path) {
    if (root != RootKey::ClassesRoot)
        return normalizeKeyPath(path);
    return normalizeKeyPath(std::string(kClassesKey) + "\\" + std::string(path));
}

RegistryHive loadHive(RootKey root) {
    return hiveOf(root).load();
}

void updateHive(RootKey root, const std::function<void(RegistryHive&)>& edit) {
    hiveOf(root).update(edit);
}

bool registryKeyExists(RootKey root, std::string_view path) {
    return loadHive(root).keyExists(hivePath(root, path));
}

std::optional<RegistryValue> registryValue(RootKey root, std::string_view path,
                                           std::string_view name) {
    return loadHive(root).value(hivePath(root, path), name);
}

std::optional<std::string> registryString(RootKey root, std::string_view path,
                                          std::string_view name) {
    auto value = registryValue(root, path, name);
    // Other types give nothing rather than a converted text. An expandable string is returned as
    // stored, its variables not replaced here.
    if (!value ||
        (value->type != RegistryType::String && value->type != RegistryType::ExpandString))
        return std::nullopt;
    return value->text;
}

void setRegistryValue(RootKey root, std::string_view path, std::string_view name,
                      const RegistryValue& value) {
    std::string full = hivePath(root, path);
    updateHive(root, [&](RegistryHive& hive) { hive.setValue(full, name, value); });
}

bool deleteRegistryValue(RootKey root, std::string_view path, std::string_view name) {
    std::string full = hivePath(root, path);
    // Set from inside the edit, where the hive tells whether the value was there; it carries the
    // answer out of the callback.
    bool deleted = false;
    updateHive(root, [&](RegistryHive& hive) { deleted = hive.deleteValue(full, name); });
    return deleted;
}

void createRegistryKey(RootKey root, std::string_view path) {
    std::string full = hivePath(root, path);
    updateHive(root, [&](RegistryHive& hive) { hive.createKey(full); });
}

bool deleteRegistryKey(RootKey root, std::string_view path) {
    std::string full = hivePath(root, path);
    bool deleted = false;
    updateHive(root, [&](RegistryHive& hive) { deleted = hive.deleteKey(full); });
    return deleted;
}

std::vector<std::string> registryValueNames(RootKey root, std::string_view path) {
    return loadHive(root).valueNames(hivePath(root, path));
}

std::vector<std::string> registrySubKeyNames(RootKey root, std::string_view path) {
    return loadHive(root).subKeyNames(hivePath(root, path));
}

}  // namespace sa::win
