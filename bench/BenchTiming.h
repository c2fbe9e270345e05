// The timing helpers the library benchmarks share: the baseline's best time per unit of work, and
// a hand timer over the measured regions of a library benchmark, so that each can report its
// ratio to the baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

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

// Times the measured regions of a library benchmark by hand as well, for the ratio: their mean,
// and their best, the figure to set beside the baseline's best and a peer's best on a busy
// machine.
class RegionTimer {
 public:
  void start() { m_start = Clock::now(); }
  // `whole` false: a region shorter than the others (the last part of a batch), which counts for
  // the mean only.
  void stop(bool whole = true) {
    Clock::duration const region = Clock::now() - m_start;
    m_total += region;
    if (whole && (m_regions++ == 0 || region < m_best)) m_best = region;
  }
  double secondsPerUnit(std::size_t unitsPerIteration, benchmark::State const& state) const {
    return std::chrono::duration<double>(m_total).count() /
           (double(unitsPerIteration) * double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
  }
  // The shortest whole region per unit of work in it.
  double bestSecondsPerUnit(std::size_t unitsPerRegion) const {
    return std::chrono::duration<double>(m_best).count() / double(unitsPerRegion);
  }

 private:
  Clock::time_point m_start;
  Clock::duration m_total{};
  Clock::duration m_best{};
  std::size_t m_regions = 0;
};

// The timed loop of a benchmark that builds a model: per iteration a fresh model from
// `makeModel`, untimed; `build(model)` timed by the state and by `timer`; then, untimed,
// `check(built)` and the teardown of what was built and of the model.
template <class MakeModel, class Build, class Check>
void timeBuilds(benchmark::State& state, RegionTimer& timer, MakeModel&& makeModel, Build&& build, Check&& check) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto model = makeModel();
      state.ResumeTiming();
      timer.start();
      auto const built = build(model);
      timer.stop();
      state.PauseTiming();
      check(built);
    }
    state.ResumeTiming();
  }
}

// The counters of a library benchmark against its baseline: the time per unit of both and their
// ratio.
// The timed loop of a plain baseline benchmark: each run builds a fresh plain model of `count`
// block views with `build`, which returns it by owning pointer; its teardown is not timed.
template <class Build>
void timePlainBuilds(benchmark::State& state, std::size_t count, Build&& build) {
  for (auto _ : state) {
    auto plain = build();
    benchmark::DoNotOptimize(plain.get());
    state.PauseTiming();
    plain.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

inline void reportAgainstBaseline(benchmark::State& state, char const* perUnit, double librarySeconds,
                                  double baselineSeconds) {
  state.counters[perUnit] = librarySeconds * 1e9;
  state.counters["baseline_ns"] = baselineSeconds * 1e9;
  state.counters["vs_baseline"] = librarySeconds / baselineSeconds;
}
// The same with the library's best region, beside the baseline's best.
inline void reportAgainstBaseline(benchmark::State& state, char const* perUnit, double librarySeconds,
                                  double libraryBestSeconds, double baselineSeconds) {
  reportAgainstBaseline(state, perUnit, librarySeconds, baselineSeconds);
  state.counters["best_ns"] = libraryBestSeconds * 1e9;
  state.counters["best_vs_baseline"] = libraryBestSeconds / baselineSeconds;
}

}  // namespace bench_timing
