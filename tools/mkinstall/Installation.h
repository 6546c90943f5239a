#pragma once
// Builds an installation: the folder a user's programs run from.
//
// Layout of an installation <inst>:
//   <inst>/.installation   marker; only a folder carrying it is ever rebuilt or wiped
//   <inst>/bin             every program and shared library of the build, hard-linked
//                          (copied where a link cannot be made), plus the files the
//                          programs keep beside themselves; bin/Tiendas holds the
//                          stores registry and the store folders
//   <inst>/erp             the ERP program folder and the company data
//   <inst>/web             the simulated web store
//   <inst>/registry        the registry hives of the machine
//
// Hard links keep the program folder (the folder of /proc/self/exe) inside the
// installation; a symbolic link would resolve to the build. Nothing is ever written
// through a link into the build: files that are replaced are replaced by rename.
//
// Building is idempotent: program links are refreshed, and data that exists already
// (stores, settings the user changed) is left as it is. `fresh` wipes the installation
// first.

#include <filesystem>
#include "error/Error.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace sa::install {

struct Options {
    std::filesystem::path target;   // the installation folder
    std::filesystem::path binDir;   // the build's program folder (build/bin)
    std::filesystem::path dataDir;  // the shipped data (data/ of the source tree)
    bool fresh = false;             // wipe an existing installation first
};

// What was made, one line per item, for the person who asked.
struct Report {
    std::vector<std::string> lines;
};

// Thrown with a message that names what is wrong; nothing outside the target is touched.
class InstallError : public sa::Error {
public:
    using sa::Error::Error;
};

Report buildInstallation(const Options& options);

// The folder of the running executable, and the shipped data folder of this build.
std::filesystem::path programDir();
std::filesystem::path defaultDataDir();

// Names of build/bin entries that are never put into an installation (benchmarks).
bool isInstalledProgramFile(const std::string& name);

// Puts a file of the build at dest as the programs of bin are put: a hard link (a copy
// across file systems), replacing what is there by rename, nothing when dest is that
// file already.
void placeProgramFile(const std::filesystem::path& source, const std::filesystem::path& dest);

// Copies a shipped file or folder to dest unless something is there already (then
// false: an installation's own copy is kept as its administrator left it). A copy,
// never a link, written beside its place and renamed, so that no half copy is ever
// read.
bool copyUnlessPresent(const std::filesystem::path& source, const std::filesystem::path& dest);

// A text value of the installation's machine registry hive.
struct MachineValue {
    std::string key;
    std::string name;
    std::string value;
};
// Writes the values the machine hive (registry/) lacks, in one locked update, and
// answers how many it wrote; a value already there is kept as the administrator left it.
int seedMachineValues(const Options& o, const std::vector<MachineValue>& values);

}  // namespace sa::install
