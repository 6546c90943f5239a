#pragma once
// Windows folders recorded in settings and tables, found on this machine.
//
// Drive letters and share connections do not exist here. The installation maps each
// network share it uses to the local folder where the share is mounted, in the
// machine registry key kSharesKey: one text value per share, named after the share
// root ("\\srv\datos") and holding the folder ("/mnt/datos"). A drive letter that a
// Windows station kept mapped to a share is the user's key "Network\<letter>" with
// the share in its value `RemotePath`, as Windows kept it. Nothing is ever connected.
//
// `localFolderOf` answers where a recorded folder is on this machine, trying in turn:
//   1. a local absolute path ("/..."), as it is;
//   2. a network path ("\\srv\datos\..."), and a drive path whose letter is mapped
//      to a share, through the share mapping;
//   3. the folder relative to the program folder it was copied with: the recorded
//      path's trailing components below `programFolder`, the longest first, so that
//      "C:\Prog\Mercalo\Tiendas\Tienda1" of an earlier installation in
//      "C:\Prog\Mercalo" is found as <program folder>/Tiendas/Tienda1.
// Each candidate is resolved without regard to case and counts only when it is an
// existing folder; nothing is answered when none is. Only the last step looks at
// the program folder: a recorded folder never resolves outside it unless its
// network share is mapped or it is a local path already.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sa::win {

inline constexpr const char* kSharesKey = "Software\\StoreSuite\\NetworkShares";

// One mapped share: its root as recorded ("\\srv\datos" or "//srv/datos") and the
// folder it is mounted at.
struct ShareMapping {
    std::string root;
    std::string folder;
};

// The installation's share mapping (machine registry); empty when unreadable.
std::vector<ShareMapping> shareMappings();
// The share a drive letter was kept mapped to ("\\srv\datos"), from the user's
// registry; nothing when the letter is not mapped.
std::optional<std::string> mappedDriveShare(char letter);

// The local path of a network path ("//srv/share/rest", either separator) through
// `shares`: the mapped folder of its share root (compared without regard to case)
// followed by the rest. Nothing when the path is no network path or its share is not
// mapped. The path need not exist.
std::optional<std::string> mappedNetworkPath(std::string_view networkPath,
                                             const std::vector<ShareMapping>& shares);

// Where the recorded folder `recorded` (a Windows or a local path, either separator,
// trailing separators allowed) is on this machine; see above.
std::optional<std::filesystem::path> localFolderOf(std::string_view recorded,
                                                   const std::filesystem::path& programFolder);

}  // namespace sa::win
