// Helpers shared by the benchmarks: the path under test and the pair-term counters.
#pragma once

#include <benchmark/benchmark.h>

#include "integrator/kernelpath.hpp"
#include "support/paths.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse::bench {

inline constexpr kernelpath plain = kernelpath::plain;
inline constexpr kernelpath fast = kernelpath::fast;

// Selects a path for one benchmark and restores the previous one after it. The fast path on a
// processor without AVX2 (plain loops, fast fields) is reported as skipped where it matters.
class onpath {
public:
  onpath(benchmark::State& state, kernelpath k) : on(k) {
    if (k == kernelpath::fast && !avx2supported())
      state.SkipWithError("this processor has no AVX2");
  }

private:
  paths::onpath on;
};

// The example cloud after the start-up, the scene most benchmarks time.
inline const particles& startedexample() {
  static const particles p = scenes::started(scenes::example);
  return p;
}

// Pair terms per second and the time per pair term, from the pair terms of one iteration.
inline void countpairs(benchmark::State& state, double pairs) {
  const double total = pairs * static_cast<double>(state.iterations());
  state.counters["pairs/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["t/pair"] =
      benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace cloudcollapse::bench
