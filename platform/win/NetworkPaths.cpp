/*
 * Turns folder paths recorded on Windows machines into folders that exist here. localFolderOf
 * first brings the text to forward slashes, since the helpers look for "/" alone, then builds
 * candidates and returns the first one that existingFolder confirms. Drive letters come from the
 * user's registry hive and shares from the machine's, both read afresh whenever they are needed. A
 * registry read that throws counts as a missing mapping, so the search goes on to its next step.
 */
#include "win/NetworkPaths.h"

#include "win/Registry.h"
#include "win/WinPaths.h"
#include "win/WinText.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace sa::win {
namespace {

// Expects converted slashes. "//" alone is refused, so shareRootEnd has at least one character to
// search from index 2.
bool isNetwork(std::string_view p) {
    return p.size() > 2 && p[0] == '/' && p[1] == '/';
}

// The cast matters: std::isalpha is undefined for negative values, which a UTF-8 byte can be as a
// plain char.
bool isDrive(std::string_view p) {
    return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// Where the share root of a network path ends ("//srv/share" of "//srv/share/x").
std::size_t shareRootEnd(std::string_view p) {
    // In "//srv/share/x" the two searches stop at 5 and 11, so the root is the first 11
    // characters; "//srv" alone is all root.
    const std::size_t server = p.find('/', 2);
    if (server == std::string_view::npos)
        return p.size();
    const std::size_t share = p.find('/', server + 1);
    return share == std::string_view::npos ? p.size() : share;
}

std::vector<std::string> components(std::string_view p) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos)
            end = p.size();
        const std::string_view part = p.substr(start, end - start);
        // Doubled and trailing slashes give empty parts. ".." is kept, so that localFolderOf can
        // see it and refuse the path.
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

std::optional<fs::path> existingFolder(const fs::path& candidate) {
    const fs::path resolved = resolveNoCase(candidate);
    std::error_code ec;
    if (fs::is_directory(resolved, ec))
        return resolved.lexically_normal();
    return std::nullopt;
}

}  // namespace

std::vector<ShareMapping> shareMappings() {
    std::vector<ShareMapping> shares;
    try {
        // Names and values are separate reads of the hive; a value that is not text, or is gone by
        // the second read, is skipped.
        for (const std::string& name : registryValueNames(RootKey::LocalMachine, kSharesKey))
            if (const auto folder = registryString(RootKey::LocalMachine, kSharesKey, name))
                shares.push_back({name, *folder});
    } catch (const std::exception&) {
        // An unreadable hive maps no share.
    }
    return shares;
}

std::optional<std::string> mappedDriveShare(char letter) {
    std::string key = "Network\\";
    key += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    try {
        if (const auto share = registryString(RootKey::CurrentUser, key, "RemotePath")) {
            const std::string_view trimmed = trimBlanks(*share);
            if (!trimmed.empty())
                return std::string(trimmed);
        }
    } catch (const std::exception&) {
        // An unreadable hive maps no drive.
    }
    return std::nullopt;
}

std::optional<std::string> mappedNetworkPath(std::string_view networkPath,
                                             const std::vector<ShareMapping>& shares) {
    const std::string p = toSlashes(trimBlanks(networkPath));
    if (!isNetwork(p))
        return std::nullopt;
    const std::size_t end = shareRootEnd(p);
    // The root ends before its slash, so the rest starts with one or is empty: with "//srv/datos"
    // mapped to "/mnt/datos", "\\SRV\datos\x" becomes "/mnt/datos/x".
    const std::string_view root = std::string_view(p).substr(0, end);
    for (const ShareMapping& share : shares)
        if (equalsNoCase(withoutTrailingSlash(toSlashes(trimBlanks(share.root))), root))
            return withoutTrailingSlash(share.folder) + p.substr(end);
    return std::nullopt;
}

std::optional<fs::path> localFolderOf(std::string_view recorded, const fs::path& programFolder) {
    const std::string p = withoutTrailingSlash(toSlashes(trimBlanks(recorded)));
    if (p.empty())
        return std::nullopt;

    // 1. A folder of this machine.
    if (p[0] == '/' && !isNetwork(p))
        if (const auto found = existingFolder(p))
            return found;

    // 2. A network folder, reached directly or through a mapped drive letter.
    std::string network;
    if (isNetwork(p)) {
        network = p;
    } else if (isDrive(p)) {
        if (const auto share = mappedDriveShare(p[0]))
            network = withoutTrailingSlash(toSlashes(*share)) + p.substr(2);
    }
    if (!network.empty())
        if (const auto local = mappedNetworkPath(network, shareMappings()))
            if (const auto found = existingFolder(*local))
                return found;

    // 3. Below the program folder it was copied with. A ".." would lead out of it.
    std::string_view rest = p;
    if (isNetwork(p))
        rest = rest.substr(shareRootEnd(p));
    else if (isDrive(p))
        rest = rest.substr(2);
    // "C:" or a bare share root leaves no parts; the loop then does not run and the program folder
    // itself is not returned.
    const std::vector<std::string> parts = components(rest);
    if (programFolder.empty() ||
        std::find(parts.begin(), parts.end(), std::string("..")) != parts.end())
        return std::nullopt;
    // Dropping leading parts one at a time makes the longest match win:
    // "C:\Prog\Mercalo\Tiendas\Tienda1" reaches Tiendas/Tienda1 at first = 2.
    for (std::size_t first = 0; first < parts.size(); ++first) {
        fs::path candidate = programFolder;
        for (std::size_t i = first; i < parts.size(); ++i)
            candidate /= parts[i];
        if (const auto found = existingFolder(candidate))
            return found;
    }
    return std::nullopt;
}

}  // namespace sa::win
