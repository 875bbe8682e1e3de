// The benchmarks' timing and results: stopwatches, samples by round, ratios.
//
// Timing: std::chrono::steady_clock around each timed part, with Google
// Benchmark's DoNotOptimize and ClobberMemory keeping the measured work from
// being moved or dropped. The program drives the repetitions itself, so
// that every figure and its floor run alternately, round after round, and
// each ratio is formed from the minima over the rounds: load on the machine
// only ever adds time, so the minimum is the figure it disturbs least. The
// same ratio formed from each round's own minima, round by round, gives its
// spread (minimum, median, maximum): a wide spread says the figure is noisy.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Rounds of every group: each figure and its floor are measured once a round.
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

// Sums the timed parts of one measurement.
class Stopwatch {
public:
    void start() {
        benchmark::ClobberMemory();
        begin_ = Clock::now();
    }
    void stop() {
        benchmark::ClobberMemory();
        total_ += Clock::now() - begin_;
    }
    double seconds() const { return std::chrono::duration<double>(total_).count(); }

private:
    Clock::time_point begin_;
    Clock::duration total_{};
};

// Every round's values of each figure (seconds per unit, an iteration, an
// operation or a document; or bytes), by name and round.
class Samples {
public:
    void add(const std::string& name, int round, double value) {
        std::vector<std::vector<double>>& rounds = samples_[name];
        if (rounds.size() <= static_cast<std::size_t>(round))
            rounds.resize(static_cast<std::size_t>(round) + 1);
        rounds[static_cast<std::size_t>(round)].push_back(value);
    }
    // The least value of the figure over every round.
    double min(const std::string& name) const {
        double least = 0;
        bool any = false;
        for (const std::vector<double>& round : samples_.at(name))
            for (double value : round)
                if (!any || value < least) {
                    least = value;
                    any = true;
                }
        return least;
    }
    // The least value of the figure in one round; a figure measured once
    // (memory, which load does not change) stands in every round.
    double roundMin(const std::string& name, int round) const {
        const std::vector<std::vector<double>>& rounds = samples_.at(name);
        const std::vector<double>& values =
            rounds.at(std::min(static_cast<std::size_t>(round), rounds.size() - 1));
        return *std::min_element(values.begin(), values.end());
    }
    bool has(const std::string& name) const { return samples_.count(name) != 0; }
    const std::map<std::string, std::vector<std::vector<double>>>& all() const { return samples_; }

private:
    std::map<std::string, std::vector<std::vector<double>>> samples_;
};

// A figure's value by name: its minimum over all rounds, or within one round.
using Figure = std::function<double(const std::string&)>;

struct Ratio {
    std::string name;
    std::function<double(const Figure&)> formula;
    double goal;  // 0: reference only
};

// FIGURE over FLOOR.
inline Ratio over(const std::string& name, const std::string& figure, const std::string& floor,
                  double goal) {
    return {name, [=](const Figure& f) { return f(figure) / f(floor); }, goal};
}

// A figure's growth from the small size to the large one, over the growth
// of its floor between the same sizes in the same run: the floor's growth
// is what the machine's caches add, whatever the library does.
inline std::function<double(const Figure&)> growthOverFloor(const std::string& large,
                                                            const std::string& small,
                                                            const std::string& floor_large,
                                                            const std::string& floor_small) {
    return
        [=](const Figure& f) { return (f(large) / f(small)) / (f(floor_large) / f(floor_small)); };
}

}  // namespace bench
