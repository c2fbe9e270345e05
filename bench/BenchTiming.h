// The timing helpers the library benchmarks share: the baseline's best time per unit of work, and
// a hand timer over the measured regions of a library benchmark, so that each can report its
// ratio to the baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace bench_timing {

using Clock = std::chrono::steady_clock;

// The baseline's time per unit of work: the best of a few runs of `work`, each `units` long. What
// `work` returns (the model it built) is destroyed after the clock stops, as the library
// benchmarks tear their models down untimed.
template <class Work>
double baselineSecondsPerUnit(std::size_t units, Work&& work) {
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    auto const start = Clock::now();
    auto const kept = work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    benchmark::DoNotOptimize(kept);
  }
  return best / double(units);
}

// Times the measured regions of a library benchmark by hand as well, for the ratio.
class RegionTimer {
 public:
  void start() { m_start = Clock::now(); }
  void stop() { m_total += Clock::now() - m_start; }
  double secondsPerUnit(std::size_t unitsPerIteration, benchmark::State const& state) const {
    return std::chrono::duration<double>(m_total).count() /
           (double(unitsPerIteration) * double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
  }

 private:
  Clock::time_point m_start;
  Clock::duration m_total{};
};

// Runs `build(model)` once per iteration on a fresh model, timed by `timer` as well; `check(what
// build returned)` tells whether the result is whole. The model is made and torn down untimed.
template <class Model, class Build, class Check>
void timeBuildsOnFreshModels(benchmark::State& state, RegionTimer& timer, Build&& build, Check&& check,
                             char const* failure) {
  for (auto _ : state) {
    state.PauseTiming();
    Model model = Model::create();
    state.ResumeTiming();
    timer.start();
    auto built = build(model);
    timer.stop();
    state.PauseTiming();
    if (!check(built)) state.SkipWithError(failure);
    built = decltype(built)();
    model = Model();
    state.ResumeTiming();
  }
}

// The counters of a library benchmark against its baseline: the time per unit of both and their
// ratio.
inline void reportAgainstBaseline(benchmark::State& state, char const* perUnit, double librarySeconds,
                                  double baselineSeconds) {
  state.counters[perUnit] = librarySeconds * 1e9;
  state.counters["baseline_ns"] = baselineSeconds * 1e9;
  state.counters["vs_baseline"] = librarySeconds / baselineSeconds;
}

}  // namespace bench_timing
