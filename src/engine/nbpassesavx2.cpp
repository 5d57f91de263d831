// The regular passes of the neighbour scheme for several stars at once with AVX2.
//
// Up to four stars go into the four lanes of a register, as the direct kernel's due stars do, and
// each lane sums its own star's pair terms over j in increasing order with regularpass's
// operations in its order: the totals from every other star, and, for the stars within the lane's
// radius, the list's part and the list. Lanes beyond the stars given repeat the last one and are
// left out of everything that is kept. The j range is cut at the lanes' own stars, where those
// lanes keep their sums, as regularpass skips a star's own entry. The file is compiled without FMA
// (the target names "avx2" alone and -ffp-contract=off holds), so every product is rounded before
// it is added; only which operations share an instruction changes, never a bit of a sum.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/avx2.hpp"
#include "engine/avx2pair.hpp"

namespace cloudcollapse {

namespace {

constexpr std::size_t lanes = passlanes;

// The four lanes' stars: positions, velocities and radii^2. The lanes beyond the stars given
// have the radius^2 -inf, which no distance is below, so they hold no j.
struct fourstars {
  __m256d x[3], v[3], r2;
};

// The lanes' totals.
struct totals {
  __m256d f[3], fd[3];
};

// The lanes' list parts, lists and counts, touched only for the stars within a radius.
struct listparts {
  __m256d fi[3], fid[3];
  std::array<std::int32_t*, lanes> list;
  std::array<std::size_t, lanes> count;
  std::size_t width;
};

// Star j's terms on the four lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline pairterms
termsof(const particles& p, std::size_t j, const fourstars& at, __m256d eps2) {
  __m256d a[3], dv[3];
  for (std::size_t k = 0; k < 3; ++k) {
    a[k] = _mm256_sub_pd(_mm256_broadcast_sd(&p.pos[j][k]), at.x[k]);
    dv[k] = _mm256_sub_pd(_mm256_broadcast_sd(&p.vel[j][k]), at.v[k]);
  }
  return pairterm(a, dv, _mm256_broadcast_sd(&p.mass[j]), eps2);
}

// All ones in the lanes that hold j within their radius. A distance that is NaN (from a position
// that is not finite) is within none, as in regularpass's d2 < r2.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d within(const pairterms& t,
                                                                  const fourstars& at) {
  return _mm256_cmp_pd(t.d2, at.r2, _CMP_LT_OQ);
}

[[gnu::target("avx2"), gnu::always_inline]] inline void add(totals& s, const pairterms& t) {
  for (std::size_t k = 0; k < 3; ++k) {
    s.f[k] = _mm256_add_pd(s.f[k], t.f[k]);
    s.fd[k] = _mm256_add_pd(s.fd[k], t.fd[k]);
  }
}

// Star j's term added to the list's part of the lanes set in `in`, and j written to their lists
// while they have room.
[[gnu::target("avx2"), gnu::always_inline]] inline void
addneighbour(const pairterms& t, std::size_t j, __m256d in, listparts& s) {
  const int inside = _mm256_movemask_pd(in);
  if (inside == 0) return;
  for (std::size_t k = 0; k < 3; ++k) {
    s.fi[k] = _mm256_blendv_pd(s.fi[k], _mm256_add_pd(s.fi[k], t.f[k]), in);
    s.fid[k] = _mm256_blendv_pd(s.fid[k], _mm256_add_pd(s.fid[k], t.fd[k]), in);
  }
  for (std::size_t l = 0; l < lanes; ++l) {
    if ((inside >> l & 1) == 0) continue;
    if (s.count[l] < s.width) s.list[l][s.count[l]] = static_cast<std::int32_t>(j);
    ++s.count[l];
  }
}

// Star j, the own star of the lanes set in `own`: those lanes keep their sums and lists, as
// regularpass skips a star's own entry; the others take it as any other star.
[[gnu::target("avx2")]] void addexcept(const particles& p, std::size_t j, __m256d own,
                                       const fourstars& at, totals& s, listparts& nb,
                                       __m256d eps2) {
  const pairterms t = termsof(p, j, at, eps2);
  for (std::size_t k = 0; k < 3; ++k) {
    s.f[k] = _mm256_blendv_pd(_mm256_add_pd(s.f[k], t.f[k]), s.f[k], own);
    s.fd[k] = _mm256_blendv_pd(_mm256_add_pd(s.fd[k], t.fd[k]), s.fd[k], own);
  }
  addneighbour(t, j, _mm256_andnot_pd(own, within(t, at)), nb);
}

// The j's of [from, to), none a lane's own star, in increasing j. The stars and the totals are
// copied into locals for the range: a store to a list may alias any vector in memory (the vector
// types may alias anything), so totals read through a reference would be stored and loaded again
// at every j, a chain through memory that the direct kernel's loop does not have. With them in
// registers, and the lanes beyond the stars given left out by their radius instead of a mask, a
// j costs the direct kernel's work and one compare, one movemask and one branch, rarely taken.
[[gnu::target("avx2")]] void addrange(const particles& p, std::size_t from, std::size_t to,
                                      const fourstars& stars, totals& sums, listparts& nb,
                                      __m256d eps2) {
  const fourstars at = stars;
  totals s = sums;
  for (std::size_t j = from; j < to; ++j) {
    const pairterms t = termsof(p, j, at, eps2);
    add(s, t);
    addneighbour(t, j, within(t, at), nb);
  }
  sums = s;
}

} // namespace

[[gnu::target("avx2")]] void regularpassesavx2(const particles& p, std::span<const passof> jobs,
                                               std::size_t width, std::span<regularsums> out) {
  const auto n = static_cast<std::size_t>(p.n);
  const std::size_t count = jobs.size();
  std::array<std::size_t, lanes> star;
  alignas(32) double r2[lanes], lanestar[lanes];
  listparts nb;
  for (std::size_t l = 0; l < lanes; ++l) {
    const passof& job = jobs[std::min(l, count - 1)];
    star[l] = job.star;
    r2[l] = l < count ? job.r2 : -std::numeric_limits<double>::infinity();
    lanestar[l] = static_cast<double>(job.star); // exact: a star's number is far below 2^53
    nb.list[l] = job.list;
    nb.count[l] = 0;
  }
  nb.width = width;
  fourstars at;
  totals s;
  for (std::size_t k = 0; k < 3; ++k) {
    at.x[k] =
        _mm256_set_pd(p.pos[star[3]][k], p.pos[star[2]][k], p.pos[star[1]][k], p.pos[star[0]][k]);
    at.v[k] =
        _mm256_set_pd(p.vel[star[3]][k], p.vel[star[2]][k], p.vel[star[1]][k], p.vel[star[0]][k]);
    s.f[k] = s.fd[k] = nb.fi[k] = nb.fid[k] = _mm256_setzero_pd();
  }
  at.r2 = _mm256_load_pd(r2);
  const __m256d eps2 = _mm256_set1_pd(p.eps2);
  const __m256d stars = _mm256_load_pd(lanestar);

  std::array<std::size_t, lanes> cuts = star;
  std::sort(cuts.begin(), cuts.end());
  std::size_t j = 0;
  for (const std::size_t c : cuts) {
    if (c < j) continue; // a lane repeating the last star: its j is done
    addrange(p, j, c, at, s, nb, eps2);
    const __m256d mine = _mm256_cmp_pd(stars, _mm256_set1_pd(static_cast<double>(c)), _CMP_EQ_OQ);
    addexcept(p, c, mine, at, s, nb, eps2);
    j = c + 1;
  }
  addrange(p, j, n, at, s, nb, eps2);

  alignas(32) double sums[12][lanes];
  for (std::size_t k = 0; k < 3; ++k) {
    _mm256_store_pd(sums[k], s.f[k]);
    _mm256_store_pd(sums[3 + k], s.fd[k]);
    _mm256_store_pd(sums[6 + k], nb.fi[k]);
    _mm256_store_pd(sums[9 + k], nb.fid[k]);
  }
  for (std::size_t l = 0; l < count; ++l) {
    regularsums& o = out[l];
    for (std::size_t k = 0; k < 3; ++k) {
      o.f[k] = sums[k][l];
      o.fd[k] = sums[3 + k][l];
      o.fi[k] = sums[6 + k][l];
      o.fid[k] = sums[9 + k][l];
    }
    o.count = nb.count[l];
  }
}

} // namespace cloudcollapse
