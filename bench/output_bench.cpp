// The snapshot's cost: one fixed-point field, one snapshot as text, one snapshot to the file.
#include <cstddef>
#include <filesystem>

#include "common.hpp"
#include "output/snapfile.hpp"
#include "output/snapshot.hpp"
#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse::bench {
namespace {

// Fields as a snapshot line has them: the x positions (8.3), velocities (7.2) and steps (10.6)
// of the example's stars in turn.
void BM_fmtf(benchmark::State& state) {
  const particles& p = startedexample();
  char out[16];
  std::size_t i = 0;
  for (auto _ : state) {
    fmtf(out, p.pos[i][0], 8, 3);
    fmtf(out + 8, p.vel[i][0], 7, 2);
    fmtf(out, p.step[i], 10, 6);
    benchmark::DoNotOptimize(out);
    i = i + 1 == nmax ? 0 : i + 1;
  }
  state.counters["t/field"] =
      benchmark::Counter(3.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_fmtf);

void BM_snaptext(benchmark::State& state) {
  const particles& p = startedexample();
  snaptextbuf buf;
  for (auto _ : state) benchmark::DoNotOptimize(snaptext(p, buf).size());
}
BENCHMARK(BM_snaptext);

// Whole snapshots appended to evol.sal in a scratch directory, a fixed number of times so the
// file stays small (2000 snapshots, 15 MB).
void BM_snapout(benchmark::State& state) {
  const particles& p = startedexample();
  const process::scratchdir dir;
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (auto _ : state) snapout(p);
  snapclose();
  std::filesystem::current_path(back);
}
BENCHMARK(BM_snapout)->Iterations(2000);

} // namespace
} // namespace cloudcollapse::bench
