#pragma once
// Timing for benchmarks that compare our code with a baseline doing the same work in
// the same run. A benchmark ends its output with one line per goal:
//     ratio LABEL: X.XX
// where X.XX is our time divided by the baseline's (lower is better).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace sa::bench {

// Seconds taken by `work`, the best of `runs` runs (each run may set up its own data
// through `prepare`, which is not timed).
inline double bestSeconds(const std::function<void()>& work, int runs = 3,
                          const std::function<void()>& prepare = {}) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

inline void printTiming(const std::string& label, double ours, double baseline) {
    std::printf("%s: ours %.3f s, baseline %.3f s\n", label.c_str(), ours, baseline);
}

inline void printRatio(const std::string& label, double ours, double baseline) {
    std::printf("ratio %s: %.2f\n", label.c_str(), baseline > 0 ? ours / baseline : 0.0);
}

}  // namespace sa::bench
