// The ERP program folder, the file dictionary and the data folder in use (ErpLink.h).
#include <cstdio>
#include <cstring>

#include "erpfiles/BaseLib.h"
#include "erplibshared/VaroLib.h"
#include "erplink/ErpLink.h"
#include "win/Cp1252.h"
#include "win/Registry.h"
#include "win/WinPaths.h"

namespace sa::erplink {

namespace {

constexpr const char* kAppPaths =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\erpwin.exe";
constexpr const char* kArchIni = "ErpWin.";

// The data folder in use as the file system takes it; BaseLib::subdir points here.
// Room for the 79 Windows-1252 bytes of the parameter record in UTF-8 and a "/".
char g_subdir[ZUB_MAX_PATH] = {};

}  // namespace

std::optional<std::string> appPathsFolder() {
    try {
        auto value = sa::win::registryString(sa::win::RootKey::LocalMachine, kAppPaths, "Path");
        if (!value || value->empty())
            return std::nullopt;
        return sa::win::withTrailingSlash(sa::win::toSlashes(*value));
    } catch (const std::exception&) {
        // An unreadable hive is a missing entry.
        return std::nullopt;
    }
}

bool setProgramFolder(const std::string& folder) {
    if (folder.empty() || !sa::win::fitsPathField(folder, sizeof BaseLib::SubdirExe))
        return false;
    std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", folder.c_str());
    return true;
}

std::string recordFolder(const char* text, std::size_t width) {
    if (text == nullptr)
        return {};
    std::string bytes(text, ::strnlen(text, width));
    if (bytes.empty())
        return {};
    return sa::win::withTrailingSlash(sa::win::toSlashes(sa::win::cp1252::toUtf8(bytes)));
}

bool loadDictionary() {
    // The dictionary gives its own count of files (the ERP's is 58); a count set here
    // would make the dictionary's users read past its entries.
    std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "%s", kArchIni);
    BaseLib::UsrDat = kUsuarios;
    BaseLib::subdir = g_subdir;
    return BaseLib::LoadFileDescription(ZUB_DICCIONARIO);
}

void dataFolderFromParameters() {
    const std::string folder = recordFolder(VaroLib::parm + kParmCarpeta, kParmLargoCarpeta);
    // 79 bytes of Windows-1252 take at most three bytes each in UTF-8.
    std::snprintf(g_subdir, sizeof g_subdir, "%s", folder.c_str());
    BaseLib::subdir = g_subdir;
}

}  // namespace sa::erplink
