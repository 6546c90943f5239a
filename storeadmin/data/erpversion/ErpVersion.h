#pragma once
// The ERP version probe: which version of the ERP is installed, as the two-character
// text that the rest of the system compares ("30" for 3.00, "26" for 2.60), or "F"
// when the ERP cannot be used through the 3.0 interface.
//
// The version is the "ProductVersion" string of the string table "080A04E4" of the
// ERP program file's version resource, read from the PE image by platform/pe. The
// text is its first and third characters. Every probe that reads a version records
// that text in STOREADMIN.Ini [TOLVANE_VARO] "VERSIONREAL" (read by the ERP library
// installation and by ErpSync); [TOLVANE_VARO] "BUFFERVARO25" true (a 2.5
// installation served through the 3.0 interface) makes the answer "30" whenever the
// file exists. A file that is missing answers "F" and writes nothing; one that cannot
// be read as a PE image with a version block answers as a file without a version.

#include <filesystem>
#include <string>

namespace sa::storeadmin {

// `erpProgram`: the ERP program folder followed by "ErpWin.exe". Uses STOREADMIN.Ini
// in the program folder.
std::string ObtenVersionVaro(const std::filesystem::path& erpProgram);
// The same with the settings file given.
std::string ObtenVersionVaro(const std::filesystem::path& erpProgram,
                             const std::filesystem::path& storeAdminIni);

// STOREADMIN.Ini beside the running program (found without regard to case).
std::filesystem::path storeAdminIniPath();

}  // namespace sa::storeadmin
