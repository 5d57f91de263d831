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

#include "engine/avx2.hpp"
#include "engine/avx2pair.hpp"

namespace cloudcollapse {

namespace {

constexpr std::size_t lanes = passlanes;

// Four stars' passes, one a lane: the stars' positions and velocities, their radii^2 and the
// running sums, the lists and the counts.
struct fourpasses {
  __m256d x[3], v[3], r2;
  __m256d f[3], fd[3], fi[3], fid[3];
  __m256d live; // all ones in the lanes of the stars given
  std::array<std::int32_t*, lanes> list;
  std::array<std::size_t, lanes> count;
  std::size_t width;
};

// Star j's term added in every lane but those of `skip` (all ones where j is the lane's own
// star; used only with own = true): to the totals, and in the live lanes that hold j within
// their radius to the list's part, j written to the list while it has room.
template <bool own>
[[gnu::target("avx2"), gnu::always_inline]] inline void
addstar(const particles& p, std::size_t j, fourpasses& s, __m256d eps2, __m256d skip) {
  __m256d a[3], dv[3];
  for (std::size_t k = 0; k < 3; ++k) {
    a[k] = _mm256_sub_pd(_mm256_broadcast_sd(&p.pos[j][k]), s.x[k]);
    dv[k] = _mm256_sub_pd(_mm256_broadcast_sd(&p.vel[j][k]), s.v[k]);
  }
  const pairterms t = pairterm(a, dv, _mm256_broadcast_sd(&p.mass[j]), eps2);
  const __m256d(&tf)[3] = t.f;
  const __m256d(&tfd)[3] = t.fd;
  const __m256d d2 = t.d2;
  for (std::size_t k = 0; k < 3; ++k) {
    if constexpr (own) {
      s.f[k] = _mm256_blendv_pd(_mm256_add_pd(s.f[k], tf[k]), s.f[k], skip);
      s.fd[k] = _mm256_blendv_pd(_mm256_add_pd(s.fd[k], tfd[k]), s.fd[k], skip);
    } else {
      s.f[k] = _mm256_add_pd(s.f[k], tf[k]);
      s.fd[k] = _mm256_add_pd(s.fd[k], tfd[k]);
    }
  }
  __m256d in = _mm256_and_pd(_mm256_cmp_pd(d2, s.r2, _CMP_LT_OQ), s.live);
  if constexpr (own) in = _mm256_andnot_pd(skip, in);
  const int inside = _mm256_movemask_pd(in);
  if (inside == 0) return; // the usual case: the stars within a radius are few
  for (std::size_t k = 0; k < 3; ++k) {
    s.fi[k] = _mm256_blendv_pd(s.fi[k], _mm256_add_pd(s.fi[k], tf[k]), in);
    s.fid[k] = _mm256_blendv_pd(s.fid[k], _mm256_add_pd(s.fid[k], tfd[k]), in);
  }
  for (std::size_t l = 0; l < lanes; ++l) {
    if ((inside >> l & 1) == 0) continue;
    if (s.count[l] < s.width) s.list[l][s.count[l]] = static_cast<std::int32_t>(j);
    ++s.count[l];
  }
}

[[gnu::target("avx2")]] void addrange(const particles& p, std::size_t from, std::size_t to,
                                      fourpasses& s, __m256d eps2) {
  const __m256d none = _mm256_setzero_pd();
  for (std::size_t j = from; j < to; ++j) addstar<false>(p, j, s, eps2, none);
}

} // namespace

[[gnu::target("avx2")]] void regularpassesavx2(const particles& p, std::span<const passof> jobs,
                                               std::size_t width, std::span<regularsums> out) {
  const auto n = static_cast<std::size_t>(p.n);
  const std::size_t count = jobs.size();
  std::array<std::size_t, lanes> star;
  alignas(32) double r2[lanes], live[lanes], lanestar[lanes];
  fourpasses s;
  for (std::size_t l = 0; l < lanes; ++l) {
    const passof& job = jobs[std::min(l, count - 1)];
    star[l] = job.star;
    r2[l] = job.r2;
    live[l] = l < count ? -1.0 : 0.0;            // the sign bit is what the masks read
    lanestar[l] = static_cast<double>(job.star); // exact: a star's number is far below 2^53
    s.list[l] = job.list;
    s.count[l] = 0;
  }
  s.width = width;
  for (std::size_t k = 0; k < 3; ++k) {
    s.x[k] =
        _mm256_set_pd(p.pos[star[3]][k], p.pos[star[2]][k], p.pos[star[1]][k], p.pos[star[0]][k]);
    s.v[k] =
        _mm256_set_pd(p.vel[star[3]][k], p.vel[star[2]][k], p.vel[star[1]][k], p.vel[star[0]][k]);
    s.f[k] = s.fd[k] = s.fi[k] = s.fid[k] = _mm256_setzero_pd();
  }
  s.r2 = _mm256_load_pd(r2);
  s.live = _mm256_cmp_pd(_mm256_load_pd(live), _mm256_setzero_pd(), _CMP_LT_OQ);
  const __m256d eps2 = _mm256_set1_pd(p.eps2);
  const __m256d stars = _mm256_load_pd(lanestar);

  std::array<std::size_t, lanes> cuts = star;
  std::sort(cuts.begin(), cuts.end());
  std::size_t j = 0;
  for (const std::size_t c : cuts) {
    if (c < j) continue; // a lane repeating the last star: its j is done
    addrange(p, j, c, s, eps2);
    const __m256d mine = _mm256_cmp_pd(stars, _mm256_set1_pd(static_cast<double>(c)), _CMP_EQ_OQ);
    addstar<true>(p, c, s, eps2, mine);
    j = c + 1;
  }
  addrange(p, j, n, s, eps2);

  alignas(32) double sums[12][lanes];
  for (std::size_t k = 0; k < 3; ++k) {
    _mm256_store_pd(sums[k], s.f[k]);
    _mm256_store_pd(sums[3 + k], s.fd[k]);
    _mm256_store_pd(sums[6 + k], s.fi[k]);
    _mm256_store_pd(sums[9 + k], s.fid[k]);
  }
  for (std::size_t l = 0; l < count; ++l) {
    regularsums& o = out[l];
    for (std::size_t k = 0; k < 3; ++k) {
      o.f[k] = sums[k][l];
      o.fd[k] = sums[3 + k][l];
      o.fi[k] = sums[6 + k][l];
      o.fid[k] = sums[9 + k][l];
    }
    o.count = s.count[l];
  }
}

} // namespace cloudcollapse
