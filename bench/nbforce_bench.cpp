// The neighbour scheme's sums on one thread, over a cloud of 64,000 stars in a cube with about a
// hundred within each star's radius:
//
//   BM_regularpasses<path>/k: the regular passes of k stars at once (regularpasses), k = 1 the
//     lane-by-lane pass of one star, k = 2 .. 4 the stars one a lane; t/pair is per pair term of
//     all k passes, so that k passes at once against k passes one by one is k times the k = 1
//     figure against the k figure;
//   BM_listforce<path>: one star's force from a list of a hundred, its next hundred stars in
//     memory;
//   BM_listscattered<path>: one star's force from its true neighbours, which lie anywhere in
//     memory, a different star each time;
//   BM_listblock<path>/k: an irregular block of k due stars, the prediction of what it reads and
//     the list forces one star after the other; BM_blockpredict<path>/k that prediction alone.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "common.hpp"
#include "engine/nbforce.hpp"
#include "engine/nbstep.hpp"

namespace cloudcollapse::bench {
namespace {

constexpr std::size_t cloudsize = 64000;
constexpr std::int32_t listsize = 100;
// A sphere of radius^2 0.0207 holds about a hundred stars of the cube [-1, 1]^3 of 64,000.
constexpr double radius2 = 0.0207;

// The cloud, each star's list its first `listsize` stars after it.
const particles& cube() {
  static const particles p = [] {
    std::mt19937_64 bits(64000);
    const auto unit = [&] { return static_cast<double>(bits() >> 11) * 0x1p-53 * 2.0 - 1.0; };
    particles c(cloudsize, listsize);
    c.n = static_cast<std::int32_t>(cloudsize);
    c.eps2 = 1e-4;
    for (std::size_t i = 0; i < cloudsize; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        c.pos[i][k] = unit();
        c.vel[i][k] = unit();
      }
      c.mass[i] = 1.0 / static_cast<double>(cloudsize);
      c.nbcount[i] = listsize;
      for (std::int32_t l = 0; l < listsize; ++l) {
        c.nblist[i * listsize + static_cast<std::size_t>(l)] =
            static_cast<std::int32_t>((i + 1 + static_cast<std::size_t>(l)) % cloudsize);
      }
    }
    return c;
  }();
  return p;
}

// The cube's stars, each star's list the stars within the radius (at most twice listsize, the
// width of a run's lists), found once from a grid of cells at least a radius wide. The stars were
// drawn in no order of place, so a list's indices are spread over the whole cloud as in a run,
// and its 3.6 MB of positions, velocities and masses stay out of reach of a core's own caches.
// The history is the state itself at t0 = time = 0, so a prediction gives the stars back
// unchanged; no regular step is due.
particles& scattered() {
  static particles p = [] {
    const particles& c = cube();
    const std::size_t width = 2 * listsize;
    particles s(cloudsize, width);
    s.n = c.n;
    s.eps2 = c.eps2;
    s.nbwidth = static_cast<std::int32_t>(width);
    constexpr std::size_t side = 13; // cells a side: 2 / 13 is above the radius, 0.144
    const auto cell = [&](double x) {
      return std::min(side - 1, static_cast<std::size_t>((x + 1.0) * 0.5 * side));
    };
    const auto cellof = [&](std::size_t i) {
      return (cell(c.pos[i][0]) * side + cell(c.pos[i][1])) * side + cell(c.pos[i][2]);
    };
    std::vector<std::vector<std::int32_t>> cells(side * side * side);
    for (std::size_t i = 0; i < cloudsize; ++i) {
      cells[cellof(i)].push_back(static_cast<std::int32_t>(i));
    }
    std::vector<std::int32_t> found;
    for (std::size_t i = 0; i < cloudsize; ++i) {
      s.pos[i] = s.pos0[i] = c.pos[i];
      s.vel[i] = s.vel0[i] = c.vel[i];
      s.mass[i] = c.mass[i];
      s.rstep[i] = 1.0;
      found.clear();
      const std::size_t at[3] = {cell(c.pos[i][0]), cell(c.pos[i][1]), cell(c.pos[i][2])};
      for (std::size_t a = at[0] == 0 ? 0 : at[0] - 1; a <= std::min(side - 1, at[0] + 1); ++a) {
        for (std::size_t b = at[1] == 0 ? 0 : at[1] - 1; b <= std::min(side - 1, at[1] + 1); ++b) {
          for (std::size_t d = at[2] == 0 ? 0 : at[2] - 1; d <= std::min(side - 1, at[2] + 1);
               ++d) {
            for (const std::int32_t j : cells[(a * side + b) * side + d]) {
              const auto sj = static_cast<std::size_t>(j);
              if (sj != i && sqdistance(c, i, sj) < radius2) found.push_back(j);
            }
          }
        }
      }
      std::sort(found.begin(), found.end());
      found.resize(std::min(found.size(), width));
      s.nbcount[i] = static_cast<std::int32_t>(found.size());
      std::copy(found.begin(), found.end(), &s.nblist[i * width]);
    }
    return s;
  }();
  return p;
}

// The mean of `total` over the iterations.
double periteration(const benchmark::State& state, double total) {
  return total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// A fixed order that visits every star, far apart in place one after the other (15991 is prime
// to 64,000).
std::size_t visit(std::size_t k) {
  return k * 15991 % cloudsize;
}

template <kernelpath path>
void BM_regularpasses(benchmark::State& state) {
  const runcontext ctx = pathcontext(state, path);
  const particles& p = cube();
  const auto k = static_cast<std::size_t>(state.range(0));
  std::vector<std::int32_t> lists(passlanes * 2 * listsize);
  std::array<passof, passlanes> jobs;
  for (std::size_t l = 0; l < k; ++l) {
    jobs[l] = {l * 15991, radius2, &lists[l * 2 * listsize]};
  }
  std::array<regularsums, passlanes> out;
  for (auto _ : state) {
    regularpasses(p, std::span(jobs.data(), k), 2 * listsize, std::span(out.data(), k), path);
    benchmark::DoNotOptimize(out);
  }
  countpairs(state, static_cast<double>(k) * static_cast<double>(cloudsize - 1));
}
BENCHMARK_TEMPLATE(BM_regularpasses, plain)->ArgName("k")->Arg(1)->Arg(4);
BENCHMARK_TEMPLATE(BM_regularpasses, fast)->ArgName("k")->DenseRange(1, 4);

template <kernelpath path>
void BM_listforce(benchmark::State& state) {
  const runcontext ctx = pathcontext(state, path);
  const particles& p = cube();
  vec3 f, fd;
  for (auto _ : state) {
    listforce(p, 31999, f, fd, path);
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(fd);
  }
  countpairs(state, listsize);
}
BENCHMARK_TEMPLATE(BM_listforce, plain);
BENCHMARK_TEMPLATE(BM_listforce, fast);

template <kernelpath path>
void BM_listscattered(benchmark::State& state) {
  const runcontext ctx = pathcontext(state, path);
  const particles& p = scattered();
  vec3 f, fd;
  std::size_t k = 0;
  double terms = 0;
  for (auto _ : state) {
    const std::size_t i = visit(k);
    k = (k + 1) % cloudsize;
    listforce(p, i, f, fd, path);
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(fd);
    terms += p.nbcount[i];
  }
  countpairs(state, periteration(state, terms));
}
BENCHMARK_TEMPLATE(BM_listscattered, plain);
BENCHMARK_TEMPLATE(BM_listscattered, fast);

// Block b's k due stars: the next k of the visiting order, in increasing index as `due` holds
// them.
void nextblock(particles& p, std::size_t k, std::size_t& b) {
  for (std::size_t l = 0; l < k; ++l) p.due[l] = static_cast<std::int32_t>(visit(b * k + l));
  std::sort(&p.due[0], &p.due[0] + k);
  p.ndue = static_cast<std::int32_t>(k);
  b = (b + 1) % (cloudsize / k);
}

// An irregular block on one thread: its stars predicted as the block cycle does (nbpredict: the
// due stars and their lists, or every star once the lists cover half the cloud, at k = 1024),
// then every due star's list force, one after the other. t/pair is per list term, the
// prediction included.
template <kernelpath path>
void BM_listblock(benchmark::State& state) {
  const runcontext ctx = pathcontext(state, path);
  particles& p = scattered();
  const auto k = static_cast<std::size_t>(state.range(0));
  vec3 f, fd;
  std::size_t b = 0;
  double terms = 0;
  for (auto _ : state) {
    nextblock(p, k, b);
    nbpredict(p, ctx);
    for (std::size_t l = 0; l < k; ++l) {
      const auto i = static_cast<std::size_t>(p.due[l]);
      listforce(p, i, f, fd, path);
      benchmark::DoNotOptimize(f);
      benchmark::DoNotOptimize(fd);
      terms += p.nbcount[i];
    }
  }
  countpairs(state, periteration(state, terms));
}
BENCHMARK_TEMPLATE(BM_listblock, plain)->ArgName("k")->Arg(16)->Arg(256)->Arg(1024);
BENCHMARK_TEMPLATE(BM_listblock, fast)->ArgName("k")->Arg(16)->Arg(256)->Arg(1024);

// The prediction of BM_listblock alone, t/pair per list term of the block as there: the two
// figures' difference is the list forces' share.
template <kernelpath path>
void BM_blockpredict(benchmark::State& state) {
  const runcontext ctx = pathcontext(state, path);
  particles& p = scattered();
  const auto k = static_cast<std::size_t>(state.range(0));
  std::size_t b = 0;
  double terms = 0;
  for (auto _ : state) {
    nextblock(p, k, b);
    nbpredict(p, ctx);
    benchmark::ClobberMemory();
    for (std::size_t l = 0; l < k; ++l) terms += p.nbcount[static_cast<std::size_t>(p.due[l])];
  }
  countpairs(state, periteration(state, terms));
}
BENCHMARK_TEMPLATE(BM_blockpredict, plain)->ArgName("k")->Arg(16)->Arg(256)->Arg(1024);
BENCHMARK_TEMPLATE(BM_blockpredict, fast)->ArgName("k")->Arg(16)->Arg(256)->Arg(1024);

} // namespace
} // namespace cloudcollapse::bench
