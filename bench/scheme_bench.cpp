// The neighbour scheme against the direct one on every core: whole runs with clouddiag's
// diagnostics, their pair terms (exact: the record counts every one summed), their largest energy
// error and, for the collapses, the observables the accuracy is judged by.
//
//   BM_plummer<scheme>/N/eta: a Plummer sphere in Henon units (seed 7), softening 0.01, to t = 1
//     (a run ends at its first snapshot past the final time, here 1.25), with eta given in
//     thousandths, so that the neighbour scheme can be compared at the direct scheme's energy error
//     by a larger eta. The sphere is drawn and scaled once per N, outside the timing (on every
//     core, the fast path), and given to the runs: its scaling to Henon units with softening (a
//     search over the potential energy, O(N^2) per trial) would otherwise take a large, equal share
//     of both schemes' times;
//   BM_collapse<scheme>/N/seed: a cold collapse (radius 1, Q = 0, softening 0.01) to t = 2;
//   BM_nbblocks/N/threads: where the neighbour scheme's time goes, block by block, on that
//     Plummer sphere at eta 0.10 to t = 0.25 (below);
//   BM_startup<scheme, path>/N: the start-up alone (startrun: the forces, every star's snap for
//     the field's start-up steps, in the neighbour scheme the lists) of a Plummer sphere of seed
//     7 in the model's own units (drawn in the timing, in O(N): no scaling search).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common.hpp"
#include "engine/cloudrun.hpp"
#include "engine/initialmodel.hpp"
#include "engine/team.hpp"
#include "frontend/diagrun.hpp"
#include "henonplummer.hpp"

namespace cloudcollapse::bench {
namespace {

runparams fieldrun(std::int32_t stars, double tfinal, std::int32_t seed) {
  runparams q{1.0, tfinal, 0.1, seed};
  q.stars = stars;
  q.eps2 = 1e-4;
  q.steps = steprule::aarseth;
  q.interval = 0.25;
  return q;
}

// q run once per iteration on every core, with its counters.
void measure(benchmark::State& state, const runparams& q) {
  runcontext ctx;
  ctx.crew = team(teamdefault());
  diagref ref;
  double pairs = 0;
  for (auto _ : state) {
    particles p(static_cast<std::size_t>(q.stars), listwidth(q));
    ref = {};
    tablerun(
        p, q, ctx, '\t', [](const std::string&, double) {}, [](const particles&) {}, ref);
    pairs = static_cast<double>(p.pairs);
  }
  state.counters["pairs"] = pairs;
  state.counters["|dE/E|"] = ref.worst;
  state.counters["rhmin"] = ref.rhalfmin;
  state.counters["t(rhmin)"] = ref.rhalftime;
  state.counters["bound"] = ref.bound;
  state.counters["threads"] = ctx.crew.size();
  countpairs(state, pairs);
}

template <forcescheme scheme>
void BM_plummer(benchmark::State& state) {
  runparams q = fieldrun(static_cast<std::int32_t>(state.range(0)), 1.0, 7);
  q.given = &henonplummer(q);
  q.eta = static_cast<double>(state.range(1)) / 1000.0;
  q.scheme = scheme;
  measure(state, q);
}

template <forcescheme scheme>
void BM_collapse(benchmark::State& state) {
  runparams q = fieldrun(static_cast<std::int32_t>(state.range(0)), 2.0,
                         static_cast<std::int32_t>(state.range(1)));
  q.virial = 0.0;
  q.scheme = scheme;
  measure(state, q);
}

// The neighbour scheme's blocks on the Plummer sphere of N stars (eta 0.10, final time 0.125 and
// one snapshot interval of 0.125: the run ends at its first snapshot after the final time, so at
// t = 0.25), every block timed. On one thread the times give the bound of a team of all CPUs:
// threads split the due stars, so a block with k regular stars (each a pass over all N) and m due
// stars in all gains at most min(max(k, ceil(m / 4)), cores) times (a thread a regular star, or a
// group of four of the others), and the start-up at most `cores` times. Counters: the start-up's
// share of the one-thread time (`startup`), the blocks with a regular step (`regular`) and those of
// irregular steps alone (`irregular`); the regular stars' pair terms over all (`regpairs`); the
// share of the bound in blocks with fewer units than cores (`few`); `bound_s` from the one-thread
// run, and for a team the run's time over it (`x_bound`) and over the one-thread time (`speedup`).
void BM_nbblocks(benchmark::State& state) {
  runparams q = fieldrun(static_cast<std::int32_t>(state.range(0)), 0.125, 7);
  q.given = &henonplummer(q);
  q.eta = 0.1;
  q.interval = q.tfinal;
  q.scheme = forcescheme::neighbours;
  const int threads = state.range(1) == 0 ? teamdefault() : static_cast<int>(state.range(1));
  const int cores = teamdefault();
  runcontext ctx;
  ctx.crew = team(threads);
  static std::map<std::int64_t, double> onethread, onebound; // by N, from the one-thread run
  for (auto _ : state) {
    particles p(static_cast<std::size_t>(q.stars), listwidth(q));
    blocktimer timer;
    double startup = 0, regular = 0, irregular = 0, bound = 0, few = 0, regpairs = 0;
    simulate(
        p, q, ctx,
        [&](const particles&, const runcount&) {
          if (const std::optional<double> took = timer.startup()) {
            startup = *took;
            bound += startup / cores;
          }
        },
        [&] {
          const double took = timer.block();
          // The block's regular stars: their regular time is now the block's.
          double k = 0;
          for (std::size_t l = 0; l < static_cast<std::size_t>(p.ndue); ++l) {
            if (p.tr0[static_cast<std::size_t>(p.due[l])] == p.time) ++k;
          }
          regpairs += k * (q.stars - 1);
          (k > 0 ? regular : irregular) += took;
          const double units = std::max(k, std::ceil(p.ndue / 4.0));
          const double share = took / std::min(units, static_cast<double>(cores));
          bound += share;
          if (units < cores) few += share;
          return false;
        });
    const double wall = timer.wall();
    const double all = startup + regular + irregular;
    state.counters["startup"] = startup / all;
    state.counters["regular"] = regular / all;
    state.counters["irregular"] = irregular / all;
    state.counters["regpairs"] = regpairs / static_cast<double>(p.pairs);
    state.counters["pairs"] = static_cast<double>(p.pairs);
    if (threads == 1) {
      onethread[state.range(0)] = wall;
      onebound[state.range(0)] = bound;
      state.counters["bound_s"] = bound;
      state.counters["few"] = few / bound;
    } else if (onebound.count(state.range(0)) != 0) {
      state.counters["x_bound"] = wall / onebound[state.range(0)];
      state.counters["speedup"] = onethread[state.range(0)] / wall;
    }
  }
  state.counters["threads"] = threads;
  state.counters["cores"] = cores;
}

template <forcescheme scheme, kernelpath path>
void BM_startup(benchmark::State& state) {
  runparams q = fieldrun(static_cast<std::int32_t>(state.range(0)), 1.0, 7);
  q.model = cloudmodel::plummer;
  q.scheme = scheme;
  runcontext ctx = pathcontext(state, path);
  ctx.crew = team(teamdefault());
  for (auto _ : state) {
    particles p(static_cast<std::size_t>(q.stars), listwidth(q));
    startrun(p, q, ctx);
    benchmark::DoNotOptimize(p.step);
  }
  state.counters["threads"] = ctx.crew.size();
}

void once(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}
BENCHMARK_TEMPLATE(BM_plummer, forcescheme::direct)
    ->ArgNames({"N", "eta"})
    ->ArgsProduct({{4000, 16000, 64000}, {20}})
    ->Apply(once);
BENCHMARK_TEMPLATE(BM_plummer, forcescheme::neighbours)
    ->ArgNames({"N", "eta"})
    ->ArgsProduct({{4000, 16000, 64000}, {20, 40, 60, 80, 100}})
    ->Apply(once);
BENCHMARK_TEMPLATE(BM_collapse, forcescheme::direct)
    ->ArgNames({"N", "seed"})
    ->ArgsProduct({{4000, 16000}, {1, 2, 3}})
    ->Apply(once);
BENCHMARK_TEMPLATE(BM_collapse, forcescheme::neighbours)
    ->ArgNames({"N", "seed"})
    ->ArgsProduct({{4000, 16000}, {1, 2, 3}})
    ->Apply(once);

BENCHMARK(BM_nbblocks)
    ->ArgNames({"N", "threads"})
    ->ArgsProduct({{16000, 64000}, {1, 0}})
    ->Apply(once);
void startupsizes(benchmark::internal::Benchmark* b) {
  b->ArgName("N")->Arg(16000)->Arg(64000);
  once(b);
}
BENCHMARK_TEMPLATE(BM_startup, forcescheme::direct, plain)->Apply(startupsizes);
BENCHMARK_TEMPLATE(BM_startup, forcescheme::direct, fast)->Apply(startupsizes);
BENCHMARK_TEMPLATE(BM_startup, forcescheme::neighbours, plain)->Apply(startupsizes);
BENCHMARK_TEMPLATE(BM_startup, forcescheme::neighbours, fast)->Apply(startupsizes);

} // namespace
} // namespace cloudcollapse::bench
