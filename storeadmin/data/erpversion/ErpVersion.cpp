/*
 * Turns the ERP program file into the short version text that callers compare. The one-argument
 * call finds the settings file beside the running program and hands over to the two-argument one,
 * which reads the version resource, cuts it to two characters, records them and then decides the
 * answer. BUFFERVARO25 changes only the answer, not what is recorded.
 */
#include "erpversion/ErpVersion.h"

#include <charconv>
#include <optional>

#include "pe/PeError.h"
#include "pe/VersionReader.h"
#include "win/IniFile.h"
#include "win/WinPaths.h"

namespace sa::storeadmin {
namespace {

constexpr const char* kSection = "TOLVANE_VARO";
constexpr const char* kVersionPath = "\\\\StringFileInfo\\\\080A04E4\\\\ProductVersion";

std::optional<std::string> productVersion(const std::filesystem::path& file) {
    try {
        const std::optional<sa::pe::VersionInfo> info = sa::pe::readFileVersion(file);
        if (!info)
            return std::nullopt;
        std::optional<std::string> text = info->query(kVersionPath);
        // An empty string counts as no version, so it cannot overwrite the recorded one.
        if (text && text->empty())
            return std::nullopt;
        return text;
    } catch (const sa::pe::Error&) {
        return std::nullopt;  // not an image we can read: no version
    }
}

// The characters (not bytes) at positions 1 and 3 of a UTF-8 text, as far as it has
// them.
std::string firstAndThird(const std::string& text) {
    std::string out;
    std::size_t character = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        // Positions count from 0, so "3.10" gives "31". substr stops at the end of the text, so a
        // truncated last character is not read past it.
        if (character == 0 || character == 2)
            out += text.substr(i, length);
        ++character;
        i += length;
    }
    return out;
}

// The whole text must be a number: "3x" stops at the x and gives 0, which the caller treats as
// below 30.
int asNumber(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return (ec == std::errc() && end == text.data() + text.size()) ? value : 0;
}

}  // namespace

std::filesystem::path storeAdminIniPath() {
    return sa::win::resolveNoCase(sa::win::programDir() / "STOREADMIN.Ini");
}

std::string ObtenVersionVaro(const std::filesystem::path& erpProgram) {
    return ObtenVersionVaro(erpProgram, storeAdminIniPath());
}

std::string ObtenVersionVaro(const std::filesystem::path& erpProgram,
                             const std::filesystem::path& storeAdminIni) {
    std::error_code ec;
    // With an error code, a path that cannot be examined gives false instead of throwing.
    if (!std::filesystem::is_regular_file(erpProgram, ec))
        return "F";
    sa::win::IniFile ini(storeAdminIni);
    const bool buffer25 = ini.readBool(kSection, "BUFFERVARO25", false);
    std::string answer = "F";
    if (const std::optional<std::string> version = productVersion(erpProgram)) {
        const std::string text = firstAndThird(*version);
        // Recorded before the comparison, so "26" is kept even though its answer is "F".
        ini.writeString(kSection, "VERSIONREAL", text);
        answer = asNumber(text) < 30 ? "F" : text;
    }
    return buffer25 ? "30" : answer;
}

}  // namespace sa::storeadmin
