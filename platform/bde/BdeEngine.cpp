#include "bde/BdeEngine.h"

#include <chrono>
#include <cmath>

namespace sa::bde {
namespace {

bool g_started = false;
std::string g_workDir;

using namespace std::chrono;

// Day 1 of the engine is 1 January of the year 1.
const sys_days kEpoch = sys_days(year(1) / January / 1);

}  // namespace

bool startEngine(const std::string& workDir, const std::string&) {
    if (!g_started) {
        g_workDir = workDir;
        g_started = true;
    }
    return true;
}

void stopEngine() {
    g_started = false;
    g_workDir.clear();
}

bool engineStarted() {
    return g_started;
}

const std::string& engineWorkDir() {
    return g_workDir;
}

std::optional<std::vector<std::string>> driverNames() {
    // The one driver this engine serves.
    return std::vector<std::string>{"PARADOX"};
}

std::optional<std::vector<std::string>> aliasNames() {
    return std::vector<std::string>();
}

std::optional<std::string> aliasDriverType(const std::string&) {
    return std::nullopt;
}

std::int32_t encodeDate(int y, int m, int d) {
    year_month_day ymd{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
    if (!ymd.ok())
        return 0;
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
    return static_cast<double>(date) * 86400000.0 + static_cast<double>(milliseconds);
}

bool decodeTimestamp(double timestamp, std::int32_t& date, std::int32_t& milliseconds) {
    if (!std::isfinite(timestamp) || timestamp < 86400000.0 || timestamp > 1e15)
        return false;
    double whole = std::floor(timestamp / 86400000.0);
    date = static_cast<std::int32_t>(whole);
    milliseconds = static_cast<std::int32_t>(std::llround(timestamp - whole * 86400000.0));
    return true;
}

}  // namespace sa::bde
