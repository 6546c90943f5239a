#pragma once
// The registry roots and where their hive files live.
//
// - $SA_REGISTRY, when set and not empty, is the folder of every hive (tests and
//   sandboxes set it so that nothing touches a real profile or installation).
// - Otherwise HKEY_CURRENT_USER is in the user's configuration folder
//   ($XDG_CONFIG_HOME, else ~/.config) under "StoreSuite/registry", and the machine
//   hives are in the installation's "registry" folder: the parent of the program
//   folder + "/registry".
// - Each hive is the file "<root name>.reg" (see RegistryHive.h for its format).
// - HKEY_CLASSES_ROOT is, as on Windows for machine-wide classes, the key
//   "Software\Classes" of HKEY_LOCAL_MACHINE.
//
// The functions below reach one value at a time; each goes to the hive file (reads
// unlocked, writes under the hive's lock). Use `updateHive` for several changes at
// once.

#include "win/RegistryHive.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sa::win {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// "HKEY_LOCAL_MACHINE" and so on.
std::string rootKeyName(RootKey root);
// The root of one of the five names (compared without regard to case), or nothing.
std::optional<RootKey> rootKeyFromName(std::string_view name);

// The folder holding every hive when $SA_REGISTRY is set, else nothing.
std::optional<std::filesystem::path> registryOverrideDir();
// The hive file that holds `root`'s keys.
std::filesystem::path hiveFile(RootKey root);

// Loads and edits the hive of `root`; `path` arguments below are relative to `root`
// (for HKEY_CLASSES_ROOT the functions add "Software\Classes" themselves, so use them
// rather than the hive directly for that root).
RegistryHive loadHive(RootKey root);
void updateHive(RootKey root, const std::function<void(RegistryHive&)>& edit);
std::string hivePath(RootKey root, std::string_view path);

bool registryKeyExists(RootKey root, std::string_view path);
std::optional<RegistryValue> registryValue(RootKey root, std::string_view path,
                                           std::string_view name);
// A String or ExpandString value as text; nothing when missing or of another type.
std::optional<std::string> registryString(RootKey root, std::string_view path,
                                          std::string_view name);
void setRegistryValue(RootKey root, std::string_view path, std::string_view name,
                      const RegistryValue& value);
bool deleteRegistryValue(RootKey root, std::string_view path, std::string_view name);
void createRegistryKey(RootKey root, std::string_view path);
bool deleteRegistryKey(RootKey root, std::string_view path);
std::vector<std::string> registryValueNames(RootKey root, std::string_view path);
std::vector<std::string> registrySubKeyNames(RootKey root, std::string_view path);

}  // namespace sa::win
