// The engine's process-wide state: start and stop, the configuration file and its
// aliases, the session's aliases, the input handler, and the date encodings (see
// BdeEngine.h).
#include "bde/BdeEngine.h"

#include <strings.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "bde/BdeInternal.h"
#include "win/Cp1252.h"
#include "win/IniFile.h"
#include "win/Registry.h"

namespace sa::bde {
namespace {

// Process-wide state without a lock. startEngine sets the flag and the folder, stopEngine resets
// both and empties the session aliases, but the input handler survives a stop.
bool g_started = false;
std::string g_workDir;
MissingIndexHandler g_missingIndex;

// An alias of the session: its driver type and open parameters.
struct SessionAlias {
    std::string name;
    std::string type;
    std::vector<ConfigEntry> parameters;
};
// A function-local static is built on first use, so the list does not depend on the initialization
// order of other globals.
std::vector<SessionAlias>& sessionAliases() {
    static std::vector<SessionAlias> list;
    return list;
}

using namespace std::chrono;

// Day 1 of the engine is 1 January of the year 1.
const sys_days kEpoch = sys_days(year(1) / January / 1);

constexpr const char* kEngineKey = "Software\\Borland\\Database Engine";
constexpr const char* kConfigValue = "CONFIGFILE01";

// The configuration file, when the registry names one.
std::optional<std::string> configFile() {
    // A registry failure ends up the same as no entry at all: loadConfig then works with an empty
    // configuration instead of reporting an error.
    try {
        auto file =
            sa::win::registryString(sa::win::RootKey::LocalMachine, kEngineKey, kConfigValue);
        if (file && !file->empty())
            return file;
    } catch (const std::exception&) {
        // An unreadable registry names no file.
    }
    return std::nullopt;
}

// The configuration as it is now; nullopt when the registry names a file that cannot
// be read.
std::optional<sa::win::IniDocument> loadConfig() {
    // Two cases must stay apart: no file named gives an empty document, so session aliases still
    // work, while a named file that does not exist gives nullopt. The file is loaded anew on each
    // call, so callers see its current content.
    auto file = configFile();
    if (!file)
        return sa::win::IniDocument();
    sa::win::IniFile ini(*file);
    if (!ini.exists())
        return std::nullopt;
    return ini.load();
}

constexpr const char* kPrefix = "DATABASES\\";

// "\DATABASES\ERP\DB OPEN" and "DATABASES\ERP\DB OPEN" name one list.
std::string listName(std::string path) {
    while (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    return path;
}

// The configuration file is UTF-8; the engine's texts are Windows-1252.
std::string windows1252(const std::string& utf8) {
    return sa::win::cp1252::fromUtf8(utf8).bytes;
}

// The pointer leads into the vector and is good only until an alias is added or the engine stops;
// aliasDefinition copies from it at once.
const SessionAlias* sessionAlias(const std::string& name) {
    for (const SessionAlias& a : sessionAliases())
        if (::strcasecmp(a.name.c_str(), name.c_str()) == 0)
            return &a;
    return nullptr;
}

}  // namespace

namespace detail {

// Calling an empty std::function would throw, so it is tested first.
bool askMissingIndex(const std::string& table) {
    return g_missingIndex ? g_missingIndex(table) : false;
}

std::optional<AliasDefinition> aliasDefinition(const std::string& alias) {
    // Session aliases are looked up before the configuration is loaded, so they resolve even when
    // that file cannot be read.
    if (const SessionAlias* a = sessionAlias(alias))
        return AliasDefinition{a->type, a->parameters};
    auto config = loadConfig();
    if (!config || alias.empty())
        return std::nullopt;
    const std::string base = kPrefix + alias;
    // TYPE decides whether the alias exists: a DB OPEN list without it does not define one.
    auto type = config->value(base + "\\DB INFO", "TYPE");
    if (!type)
        return std::nullopt;
    AliasDefinition definition;
    definition.type = *type;
    for (auto& [key, value] : config->entries(base + "\\DB OPEN"))
        definition.parameters.push_back({windows1252(key), windows1252(value)});
    return definition;
}

// The first entry whose name matches without regard to case wins. A missing parameter and one with
// an empty value both come back as an empty string.
std::string parameter(const std::vector<ConfigEntry>& parameters, const std::string& name) {
    for (const ConfigEntry& e : parameters)
        if (::strcasecmp(e.name.c_str(), name.c_str()) == 0)
            return e.value;
    return std::string();
}

}  // namespace detail

bool startEngine(const std::string& workDir, const std::string&) {
    // A second start keeps the first work folder; another folder takes effect only after
    // stopEngine.
    if (!g_started) {
        g_workDir = workDir;
        g_started = true;
    }
    return true;
}

void stopEngine() {
    g_started = false;
    g_workDir.clear();
    sessionAliases().clear();
}

bool engineStarted() {
    return g_started;
}

const std::string& engineWorkDir() {
    return g_workDir;
}

std::optional<std::vector<std::string>> driverNames() {
    return std::vector<std::string>{"PARADOX", "DBASE", "INTRBASE", "ORACLE",  "MSSQL",
                                    "SYBASE",  "DB2",   "INFORMIX", "PROGRESS"};
}

std::optional<std::vector<std::string>> aliasNames() {
    auto config = loadConfig();
    if (!config)
        return std::nullopt;
    std::vector<std::string> names;
    for (const std::string& section : config->sectionNames()) {
        // The <= also skips a section that is the bare prefix, with no alias after it.
        if (section.size() <= std::strlen(kPrefix) ||
            ::strncasecmp(section.c_str(), kPrefix, std::strlen(kPrefix)) != 0)
            continue;
        std::string rest = section.substr(std::strlen(kPrefix));
        // "DATABASES\ERP\DB OPEN" leaves "ERP\DB OPEN", cut at 3 to "ERP". Without a further
        // backslash, find gives npos and substr keeps the whole rest.
        std::size_t cut = rest.find('\\');
        std::string name = rest.substr(0, cut);
        bool known = false;
        for (const std::string& n : names)
            known = known || ::strcasecmp(n.c_str(), name.c_str()) == 0;
        // An alias usually has several sections, so a name already listed is passed over. The
        // lookup reuses the prefix as the section spells it, and an alias without TYPE is left
        // out, as in aliasDefinition.
        if (!known && !name.empty() &&
            config->value(section.substr(0, std::strlen(kPrefix)) + name + "\\DB INFO", "TYPE"))
            names.push_back(name);
    }
    for (const auto& a : sessionAliases())
        names.push_back(a.name);
    return names;
}

std::optional<std::string> aliasDriverType(const std::string& alias) {
    auto definition = detail::aliasDefinition(alias);
    if (!definition)
        return std::nullopt;
    std::string type;
    // The cast to unsigned char matters: toupper is undefined for the negative values a signed
    // char gives for bytes above 0x7F.
    for (char c : definition->type)
        type += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return type;
}

std::optional<std::vector<ConfigEntry>> configList(const std::string& path) {
    auto config = loadConfig();
    if (!config)
        return std::nullopt;
    const std::string section = listName(path);
    // Testing for the section first separates an unknown list (nullopt) from an existing one
    // without entries (an empty vector).
    if (!config->hasSection(section))
        return std::nullopt;
    std::vector<ConfigEntry> entries;
    for (auto& [key, value] : config->entries(section))
        entries.push_back({windows1252(key), windows1252(value)});
    return entries;
}

short addSessionAlias(const std::string& name, const std::string& driverType,
                      const std::vector<ConfigEntry>& parameters) {
    // aliasDriverType searches the session and the configuration, so a new alias cannot shadow one
    // found in either.
    if (name.empty() || aliasDriverType(name))
        return kInvalidParameter;
    sessionAliases().push_back({name, driverType, parameters});
    return 0;
}

void setInputHandler(MissingIndexHandler handler) {
    g_missingIndex = std::move(handler);
}

std::int32_t encodeDate(int y, int m, int d) {
    // ok() rejects days the calendar lacks, such as 30 February, and the answer is then 0, which
    // is no day number because counting starts at 1.
    year_month_day ymd{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
    if (!ymd.ok())
        return 0;
    // The + 1 makes 1 January of year 1 day 1; 1 January 1970 becomes 719163. decodeDate takes the
    // 1 off again.
    return static_cast<std::int32_t>((sys_days(ymd) - kEpoch).count() + 1);
}

bool decodeDate(std::int32_t date, int& y, int& m, int& d) {
    if (date < 1)
        return false;
    year_month_day ymd(kEpoch + days(date - 1));
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    return true;
}

double encodeTimestamp(std::int32_t date, std::int32_t milliseconds) {
    // Milliseconds counted from day 0, so midnight of day 1 is 86400000. A double holds whole
    // numbers exactly up to 2^53, far above the range decodeTimestamp accepts.
    return static_cast<double>(date) * 86400000.0 + static_cast<double>(milliseconds);
}

bool decodeTimestamp(double timestamp, std::int32_t& date, std::int32_t& milliseconds) {
    // Values under one day would give day 0, which is no date. The upper bound of 1e15 is about
    // 11.5 million days, which keeps the cast to 32 bits in range; NaN and infinity are refused
    // before any cast.
    if (!std::isfinite(timestamp) || timestamp < 86400000.0 || timestamp > 1e15)
        return false;
    double whole = std::floor(timestamp / 86400000.0);
    date = static_cast<std::int32_t>(whole);
    milliseconds = static_cast<std::int32_t>(std::llround(timestamp - whole * 86400000.0));
    return true;
}

namespace detail {

bool timestampParts(const Timestamp& stamp, int& y, int& m, int& d, int& hh, int& mm, int& ss,
                    int& ms) {
    std::int32_t day = 0, time = 0;
    if (!decodeTimestamp(stamp.value, day, time) || !decodeDate(day, y, m, d))
        return false;
    // 3723004 ms splits into 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms.
    hh = time / 3600000;
    mm = time / 60000 % 60;
    ss = time / 1000 % 60;
    ms = time % 1000;
    return true;
}

std::string isoText(const Timestamp& stamp, bool withTime) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
    // A default Timestamp holds 0, which decodeTimestamp refuses, so a blank stamp becomes empty
    // text.
    if (!timestampParts(stamp, y, m, d, hh, mm, ss, ms))
        return std::string();
    char text[40];
    if (withTime)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, hh, mm, ss,
                      ms);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

bool parseIso(const std::string& text, Timestamp& out) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, zzz = 0;
    // sscanf returns how many numbers it read. Three are enough: "2024-03-05" leaves the time at
    // the zeros set above. The last number counts as milliseconds, matching the three digits
    // isoText writes.
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &m, &d, &hh, &mm, &ss, &zzz);
    if (n < 3)
        return false;
    std::int32_t day = encodeDate(y, m, d);
    // out is left untouched when the date is refused.
    if (day == 0)
        return false;
    // 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
    out.value = encodeTimestamp(day, ((hh * 60 + mm) * 60 + ss) * 1000 + zzz);
    return true;
}

// Refusing the double quote lets quoted wrap a name without escaping. Blanks and bytes above 0x7F
// pass, and the limit of 128 counts bytes.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 128)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '"' || c == 0x7F)
            return false;
    // The engine's own tables and SQLite's are not the caller's.
    std::string lower;
    // Lowercased first, so "BDE_Fields" is refused like "bde_fields"; rfind with position 0 tests
    // only the start of the name.
    for (unsigned char c : name)
        lower += static_cast<char>(std::tolower(c));
    return lower.rfind("bde_", 0) != 0 && lower.rfind("sqlite_", 0) != 0;
}

// An empty result means the name was refused, so a caller must check for it before building SQL.
std::string quoted(const std::string& name) {
    return validName(name) ? "\"" + name + "\"" : std::string();
}

// Stricter than validName because these names are written without quotes: no blanks, no leading
// digit, and only letters, digits, _, $ and #.
bool plainIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 128 || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

// The table name is uppercased so that spellings differing only in case reach the same lock file:
// folder "erp" and table "kunde" give "erp/KUNDE.bdelock". Otherwise two cursors could lock
// different files for one table.
std::string lockFilePath(const std::string& folder, const std::string& table) {
    std::string upper;
    for (unsigned char c : table)
        upper += static_cast<char>(std::toupper(c));
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + upper + ".bdelock";
}

}  // namespace detail
}  // namespace sa::bde
