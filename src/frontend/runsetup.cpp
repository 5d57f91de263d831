#include "frontend/runsetup.hpp"

#include <chrono>
#include <cstdio>

#include "diagnostics/rhsampling.hpp"
#include "diagnostics/series.hpp"
#include "engine/team.hpp"
#include "frontend/memory.hpp"
#include "snapio/hdf5snap.hpp"

namespace cloudcollapse {

std::uint64_t runbytes(const runparams& q, bool hdf5, int threads, std::uint64_t perstar,
                       const structureopts& so) {
  const auto stars = static_cast<std::uint64_t>(q.stars < 0 ? 0 : q.stars);
  const std::uint64_t samples = q.rhsampling > 0 ? rhworkbytes : 0;
  // Exact-time snapshots keep a second record, the one predicted to the snapshot time.
  return recordbytes(q.stars, listwidth(q)) * (q.exact ? 2 : 1) +
         (diagworkbytes + samples + perstar) * stars + structurebytes(q.stars, so, threads) +
         (hdf5 ? hdf5bytes(q.stars) : 0) + stackbytes(threads);
}

int teamthreads(int asked) {
  return asked > 0 ? asked : teamdefault();
}

double seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

std::string interruptedat(double time) {
  char text[64];
  std::snprintf(text, sizeof text, "interrupted at time %.17g", time);
  return text;
}

} // namespace cloudcollapse
