#pragma once
// Rounds of a benchmark whose two sides, ours and the baseline, run in turns: each
// round times both, the side that starts alternating from round to round, so that a
// busy moment of the machine weighs on both alike. A round's ratio is our time over
// the baseline's in that round; a goal holds only when it holds in every round, so the
// output gives the smallest, middle and largest ratio of the rounds:
//     LABEL: ours min/median/max A / B / C s, baseline D / E / F s
//     ratio LABEL: M (min X, max Y)
// where M is the median ratio. The environment variable SA_BENCH_ROUNDS, when set,
// gives the number of rounds instead (e.g. 1 to run a benchmark under a profiler); the
// short mode (BenchScale.h) runs one.

#include "benchcommon/BenchScale.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace sa::bench {

// Seconds taken by `work`.
inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Rounds {
public:
    void add(double ours, double baseline) {
        m_ours.push_back(ours);
        m_baseline.push_back(baseline);
        m_ratios.push_back(baseline > 0 ? ours / baseline : 0.0);
    }
    // Runs `rounds` rounds. `ours` and `baseline` return the seconds of their timed part
    // (a side that sets up untimed work before or after it times itself); `prepare`,
    // when given, runs untimed before each side's run.
    void run(int rounds, const std::function<double()>& ours,
             const std::function<double()>& baseline, const std::function<void()>& prepare = {}) {
        rounds = sa::bench::rounds(rounds);
        if (const char* asked = std::getenv("SA_BENCH_ROUNDS"); asked && std::atoi(asked) > 0)
            rounds = std::atoi(asked);
        for (int round = 0; round < rounds; ++round) {
            double o = 0, b = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if (prepare)
                    prepare();
                if ((turn == 0) == (round % 2 == 0))
                    o = ours();
                else
                    b = baseline();
            }
            add(o, b);
        }
    }
    bool empty() const { return m_ratios.empty(); }
    double bestOurs() const { return min(m_ours); }
    double bestBaseline() const { return min(m_baseline); }
    double medianRatio() const { return median(m_ratios); }
    double maxRatio() const { return max(m_ratios); }

    void printTiming(const std::string& label) const {
        std::printf("%s: ours min/median/max %.3f / %.3f / %.3f s, baseline %.3f / %.3f / %.3f s\n",
                    label.c_str(), min(m_ours), median(m_ours), max(m_ours), min(m_baseline),
                    median(m_baseline), max(m_baseline));
    }
    void printRatio(const std::string& label) const {
        std::printf("ratio %s: %.2f (min %.2f, max %.2f)\n", label.c_str(), median(m_ratios),
                    min(m_ratios), max(m_ratios));
    }
    // "goal LABEL: at most G in every round, met|MISSED".
    void printGoal(const std::string& label, double goal) const {
        std::printf("goal %s: at most %.2f in every round, %s\n", label.c_str(), goal,
                    max(m_ratios) <= goal ? "met" : "MISSED");
    }

private:
    static double min(const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    }
    static double max(const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    }
    static double median(std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::vector<double> m_ours, m_baseline, m_ratios;
};

}  // namespace sa::bench
