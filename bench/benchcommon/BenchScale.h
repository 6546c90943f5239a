#pragma once
// The size a benchmark runs at. `make bench` runs each at its full size; with the
// environment variable SA_BENCH_SHORT set to anything but "" or "0" (CI, through
// scripts/run-benchmarks.sh --short) it runs at a small size and one round: the same
// work, the same checks that both sides did it alike, and its ratio lines, in
// seconds, so that a change that breaks a benchmark fails CI. Its ratios then tell
// nothing about speed.

#include <cstdlib>
#include <cstring>

namespace sa::bench {

inline bool shortMode() {
    const char* asked = std::getenv("SA_BENCH_SHORT");
    return asked != nullptr && *asked != '\0' && std::strcmp(asked, "0") != 0;
}

// `full`, or `small` in the short mode.
template <class T>
T sized(T full, T small) {
    return shortMode() ? small : full;
}

// The rounds of a benchmark: one in the short mode.
inline int rounds(int full) {
    return shortMode() ? 1 : full;
}

}  // namespace sa::bench
