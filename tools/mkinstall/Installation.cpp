/*
 * Builds or refreshes an installation by checking the target folder, making its subfolders,
 * placing the build's files and then running the other steps in a fixed order. The steps share
 * only the normalized options and the report, to which they add lines; a failure leaves as an
 * exception and ends the build at that step. The file also holds the helpers for placing files
 * that other steps call: one replaces what is there, the other keeps it.
 */
#include "mkinstall/Installation.h"

#include "mkinstall/ComunStep.h"
#include "mkinstall/ErpStep.h"
#include "mkinstall/ErpSyncStep.h"
#include "mkinstall/HelpStep.h"
#include "mkinstall/LauncherStep.h"
#include "mkinstall/ModelStep.h"
#include "mkinstall/PictureStep.h"
#include "mkinstall/RegistryStep.h"
#include "mkinstall/ReportStep.h"
#include "mkinstall/SettingsStep.h"
#include "mkinstall/SharingStep.h"
#include "mkinstall/ZoneSchemeStep.h"
#include "win/Registry.h"
#include "win/RegistryHive.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sa::install {
namespace {

// Only the presence of this file is tested, never its text.
const char* const kMarker = ".installation";
const char* const kMarkerText = "StoreSuite installation\n";

bool isInstallation(const fs::path& dir) {
    return fs::is_regular_file(dir / kMarker);
}

// Compares device and inode, so two hard links to one file are the same. The argument order
// matters: a is not followed when it is a symbolic link, so a link at the destination never passes
// for the file itself and gets replaced.
bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    if (::lstat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Puts `source` at `dest` as a hard link, or as a copy across file systems. An entry
// already at `dest` is replaced by rename, never written through.
void placeFile(const fs::path& source, const fs::path& dest) {
    // Needed for more than speed: rename does nothing when both names are already links to one
    // file, which would leave the temporary name behind.
    if (sameFile(dest, source))
        return;
    fs::path temp = dest;
    temp += ".mkinstall-new";
    std::error_code ec;
    // Clears what an interrupted run left, because a hard link cannot be created over an existing
    // name.
    fs::remove(temp, ec);
    fs::create_hard_link(source, temp, ec);
    if (ec) {
        fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
        if (ec)
            throw InstallError("cannot copy " + source.string() + ": " + ec.message());
        fs::permissions(temp, fs::status(source).permissions(), ec);
    }
    fs::rename(temp, dest, ec);
    if (ec)
        throw InstallError("cannot place " + dest.string() + ": " + ec.message());
}

void makeDir(const fs::path& dir, Report& report, const fs::path& root) {
    if (fs::is_directory(dir))
        return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw InstallError("cannot create " + dir.string() + ": " + ec.message());
    report.lines.push_back("created " + fs::relative(dir, root).generic_string() + "/");
}

void prepareTarget(const Options& o, Report& report) {
    if (o.target.empty())
        throw InstallError("no installation folder given");
    if (fs::exists(o.target) && !fs::is_directory(o.target))
        throw InstallError(o.target.string() + " exists and is not a folder");
    bool exists = fs::is_directory(o.target);
    // A missing folder counts as empty, and testing that first keeps the iterator from being
    // opened on a path that does not exist.
    bool empty = !exists || fs::directory_iterator(o.target) == fs::directory_iterator();
    // This refusal must stay ahead of the wipe below: it is what keeps `fresh` from deleting a
    // folder that holds files but no marker.
    if (exists && !empty && !isInstallation(o.target))
        throw InstallError(o.target.string() +
                           " is not empty and is not an installation; nothing was changed");
    if (o.fresh && exists && !empty) {
        std::error_code ec;
        fs::remove_all(o.target, ec);
        if (ec)
            throw InstallError("cannot wipe " + o.target.string() + ": " + ec.message());
        report.lines.push_back("wiped the previous installation");
    }
    // The wipe removes the target folder itself, so it is made again here. The marker is then
    // tested afresh, which covers new, empty and just wiped folders alike.
    fs::create_directories(o.target);
    if (!isInstallation(o.target)) {
        std::ofstream(o.target / kMarker) << kMarkerText;
        report.lines.push_back("created installation " + o.target.string());
    }
}

void linkPrograms(const Options& o, Report& report) {
    if (!fs::is_directory(o.binDir))
        throw InstallError("the build's program folder " + o.binDir.string() + " does not exist");
    int placed = 0;
    for (const auto& entry : fs::directory_iterator(o.binDir)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !isInstalledProgramFile(name))
            continue;
        placeFile(entry.path(), o.target / "bin" / name);
        ++placed;
    }
    report.lines.push_back("bin/: " + std::to_string(placed) + " programs and libraries of " +
                           o.binDir.string());
}

}  // namespace

bool copyUnlessPresent(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    // symlink_status does not follow links, so even a symbolic link whose target is gone counts as
    // present and is kept.
    if (fs::exists(fs::symlink_status(dest, ec)))
        return false;
    fs::create_directories(dest.parent_path(), ec);
    if (ec)
        throw InstallError("cannot create " + dest.parent_path().string() + ": " + ec.message());
    // The temporary name lies in the destination's own folder, so the rename stays within one file
    // system, and the process number keeps two concurrent runs apart.
    const fs::path temp = dest.parent_path() / ("." + dest.filename().string() + ".mkinstall-" +
                                                std::to_string(::getpid()));
    fs::remove_all(temp, ec);
    fs::copy(source, temp, fs::copy_options::recursive, ec);
    if (!ec)
        fs::rename(temp, dest, ec);
    if (ec) {
        // The message is saved first because the cleanup reuses ec and would overwrite the reason.
        const std::string why = ec.message();
        fs::remove_all(temp, ec);
        throw InstallError("cannot write " + dest.string() + ": " + why);
    }
    return true;
}

void placeProgramFile(const fs::path& source, const fs::path& dest) {
    placeFile(source, dest);
}

bool isInstalledProgramFile(const std::string& name) {
    // rfind from position 0 matches only at the start: "bench_sort" is left out, "my_bench_sort"
    // is not. The second test skips temporary names of placeFile, which can remain after an
    // interrupted run.
    return name.rfind("bench_", 0) != 0 && name.find(".mkinstall-new") == std::string::npos;
}

fs::path programDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current folder is used instead.
    return ec ? fs::current_path() : exe.parent_path();
}

fs::path defaultDataDir() {
    return SA_DATA_DIR;
}

Report buildInstallation(const Options& options) {
    Options o = options;
    o.target = fs::absolute(o.target).lexically_normal();
    o.binDir = fs::absolute(o.binDir).lexically_normal();
    // Compares the paths component by component. If binDir runs out first, the target is that
    // folder or lies below it: with /b/bin, the target /b/bin/inst is refused, while /b/binary
    // differs at its second name and is accepted.
    auto [end, _] =
        std::mismatch(o.binDir.begin(), o.binDir.end(), o.target.begin(), o.target.end());
    if (end == o.binDir.end())
        throw InstallError("an installation is never built inside the build's program folder");
    Report report;
    // Comes before anything is written in the target, since it may refuse the folder or wipe it.
    prepareTarget(o, report);
    for (const char* sub : {"bin", "bin/Tiendas", "erp", "web", "registry"})
        makeDir(o.target / sub, report, o.target);
    // The programs go in before copyHelp and installErpSync, which only report what they find in
    // bin/.
    linkPrograms(o, report);
    writeSettings(o, report);
    writeRegistryDatabase(o, report);
    installPictures(o, report);
    writeStoreModel(o, report);
    writeErp(o, report);
    copyHelp(o, report);
    installErpSync(o, report);
    installLauncher(o, report);
    installZoneSchemes(o, report);
    installReports(o, report);
    installCommonFiles(o, report);
    shareFolders(o, report);
    return report;
}

int seedMachineValues(const Options& o, const std::vector<MachineValue>& values) {
    const std::filesystem::path hive =
        o.target / "registry" / (sa::win::rootKeyName(sa::win::RootKey::LocalMachine) + ".reg");
    int seeded = 0;
    try {
        sa::win::RegistryHiveFile(hive).update([&](sa::win::RegistryHive& h) {
            for (const MachineValue& v : values) {
                // The test runs inside the update, on the hive as it is being changed, so a value
                // found there is neither overwritten nor counted.
                if (h.value(v.key, v.name))
                    continue;
                h.setValue(v.key, v.name, sa::win::RegistryValue::string(v.value));
                ++seeded;
            }
        });
    } catch (const std::exception& e) {
        throw InstallError("cannot write " + hive.string() + ": " + e.what());
    }
    return seeded;
}

}  // namespace sa::install
