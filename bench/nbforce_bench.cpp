// The neighbour scheme's sums on one thread, over a cloud of 64,000 stars in a cube with about a
// hundred within each star's radius:
//
//   BM_regularpasses<path>/k: the regular passes of k stars at once (regularpasses), k = 1 the
//     lane-by-lane pass of one star, k = 2 .. 4 the stars one a lane; t/pair is per pair term of
//     all k passes, so that k passes at once against k passes one by one is k times the k = 1
//     figure against the k figure;
//   BM_listforce<path>: one star's force from a list of a hundred.
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "common.hpp"
#include "engine/nbforce.hpp"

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

} // namespace
} // namespace cloudcollapse::bench
