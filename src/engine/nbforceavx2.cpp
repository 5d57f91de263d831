// The sums of one star of the neighbour scheme with AVX2, four pair terms per instruction: its
// regular pass, the force and jerk from all the others and the part of the stars within its
// radius; and its list's force, from the stars of its list, four gathered a register.
//
// Each register holds the terms of four consecutive stars j; they are added to the sums one lane
// after the other, lane 0 first, so every sum takes its terms in increasing j exactly as
// regularpass adds them, with its operations in its order (the file is compiled without FMA:
// the target names "avx2" alone and -ffp-contract=off holds). The stars within the radius are
// few, so their lanes go to the list's sums and to the list one by one.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/avx2.hpp"
#include "engine/avx2pair.hpp"
#include "engine/prefetch.hpp"

namespace cloudcollapse {

namespace {

constexpr std::size_t lanes = avx2lanes;

// The stars list[0 .. count) by component, as loadjs pads the lanes beyond count: the last
// register of a list, when it is not whole.
[[gnu::target("avx2"), gnu::always_inline]] inline fourjs
gatherjs(const particles& p, const std::int32_t* list, std::size_t count) {
  alignas(32) double x[3 * lanes] = {}, v[3 * lanes] = {}, m[lanes] = {};
  for (std::size_t l = 0; l < count; ++l) {
    const auto j = static_cast<std::size_t>(list[l]);
    for (std::size_t k = 0; k < 3; ++k) {
      x[3 * l + k] = p.pos[j][k];
      v[3 * l + k] = p.vel[j][k];
    }
    m[l] = p.mass[j];
  }
  fourjs s;
  loadcomponents(x, s.x);
  loadcomponents(v, s.v);
  s.m = _mm256_load_pd(m);
  return s;
}

// The vector of one star as the first three lanes of a register, the fourth zero: a masked load
// does not touch the memory beyond the star's three components.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d loadvec(const vec3& v) {
  return _mm256_maskload_pd(v.data(), _mm256_set_epi64x(0, -1, -1, -1));
}

// Four stars' vectors, one a register (x y z 0), by component: x0 x1 x2 x3 and so on.
[[gnu::target("avx2"), gnu::always_inline]] inline void transposed(const __m256d (&r)[lanes],
                                                                   __m256d (&c)[3]) {
  const __m256d xz01 = _mm256_unpacklo_pd(r[0], r[1]); // x0 x1 z0 z1
  const __m256d y01 = _mm256_unpackhi_pd(r[0], r[1]);  // y0 y1 0 0
  const __m256d xz23 = _mm256_unpacklo_pd(r[2], r[3]); // x2 x3 z2 z3
  const __m256d y23 = _mm256_unpackhi_pd(r[2], r[3]);  // y2 y3 0 0
  c[0] = _mm256_permute2f128_pd(xz01, xz23, 0x20);
  c[1] = _mm256_permute2f128_pd(y01, y23, 0x20);
  c[2] = _mm256_permute2f128_pd(xz01, xz23, 0x31);
}

// Four stars of a list, list[0 .. 4), by component, straight from their tables into registers
// (gathering them through memory first would make each register's load wait for the four
// stores before it: a load cannot take its data from several smaller stores in flight).
[[gnu::target("avx2"), gnu::always_inline]] inline fourjs gatherfour(const particles& p,
                                                                     const std::int32_t* list) {
  const auto j0 = static_cast<std::size_t>(list[0]), j1 = static_cast<std::size_t>(list[1]),
             j2 = static_cast<std::size_t>(list[2]), j3 = static_cast<std::size_t>(list[3]);
  fourjs s;
  const __m256d x[lanes] = {loadvec(p.pos[j0]), loadvec(p.pos[j1]), loadvec(p.pos[j2]),
                            loadvec(p.pos[j3])};
  const __m256d v[lanes] = {loadvec(p.vel[j0]), loadvec(p.vel[j1]), loadvec(p.vel[j2]),
                            loadvec(p.vel[j3])};
  transposed(x, s.x);
  transposed(v, s.v);
  s.m = _mm256_set_pd(p.mass[j3], p.mass[j2], p.mass[j1], p.mass[j0]);
  return s;
}

} // namespace

[[gnu::target("avx2")]] void listforceavx2(const particles& p, std::size_t i, vec3& f, vec3& fd) {
  const std::int32_t* list = &p.nblist[i * static_cast<std::size_t>(p.nbwidth)];
  const auto count = static_cast<std::size_t>(p.nbcount[i]);
  const onestarlanes si = broadcaststar(p, i);
  const __m256d e = _mm256_set1_pd(p.eps2);
  double sf[3] = {0.0, 0.0, 0.0}, sfd[3] = {0.0, 0.0, 0.0};
  for (std::size_t lb = 0; lb < count; lb += lanes) {
    const std::size_t here = count - lb < lanes ? count - lb : lanes;
    // The stars a few registers on, asked for now (see prefetch.hpp).
    for (std::size_t l = lb + listahead; l < lb + listahead + lanes && l < count; ++l) {
      prefetchpair(p, static_cast<std::size_t>(list[l]));
    }
    const fourjs js = here == lanes ? gatherfour(p, list + lb) : gatherjs(p, list + lb, here);
    const pairterms t = termson(si, js, e);
    if (here == lanes) {
      for (std::size_t k = 0; k < 3; ++k) {
        addlanes(sf[k], t.f[k]);
        addlanes(sfd[k], t.fd[k]);
      }
      continue;
    }
    // The last register, padded: its stars' lanes only, in order.
    const laneterms lt = spill(t);
    for (std::size_t l = 0; l < here; ++l) {
      for (std::size_t k = 0; k < 3; ++k) {
        sf[k] += lt.f[k][l];
        sfd[k] += lt.fd[k][l];
      }
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    f[k] = sf[k];
    fd[k] = sfd[k];
  }
}

[[gnu::target("avx2")]] regularsums regularpassavx2(const particles& p, std::size_t i, double r2,
                                                    std::int32_t* list, std::size_t width) {
  const auto n = static_cast<std::size_t>(p.n);
  const onestarlanes si = broadcaststar(p, i);
  const __m256d e = _mm256_set1_pd(p.eps2);
  const __m256d within = _mm256_set1_pd(r2);
  double sf[3] = {0.0, 0.0, 0.0}, sfd[3] = {0.0, 0.0, 0.0};
  regularsums s;
  for (std::size_t jb = 0; jb < n; jb += lanes) {
    const std::size_t count = n - jb < lanes ? n - jb : lanes;
    const fourjs js = loadjs(p, jb, count);
    const pairterms t = termson(si, js, e);
    const __m256d d2 = t.d2;
    const int inside = _mm256_movemask_pd(_mm256_cmp_pd(d2, within, _CMP_LT_OQ));
    const bool whole = count == lanes && (i < jb || i >= jb + lanes);
    if (whole) {
      for (std::size_t k = 0; k < 3; ++k) {
        addlanes(sf[k], t.f[k]);
        addlanes(sfd[k], t.fd[k]);
      }
      if (inside == 0) continue;
    }
    // A register with a star within the radius, the star's own entry or the padding: lane by
    // lane, as regularpass adds them.
    const laneterms lt = spill(t);
    for (std::size_t l = 0; l < count; ++l) {
      const std::size_t j = jb + l;
      if (j == i) continue;
      if (!whole) {
        for (std::size_t k = 0; k < 3; ++k) {
          sf[k] += lt.f[k][l];
          sfd[k] += lt.fd[k][l];
        }
      }
      if ((inside >> l & 1) == 0) continue;
      for (std::size_t k = 0; k < 3; ++k) {
        s.fi[k] += lt.f[k][l];
        s.fid[k] += lt.fd[k][l];
      }
      if (s.count < width) list[s.count] = static_cast<std::int32_t>(j);
      ++s.count;
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    s.f[k] = sf[k];
    s.fd[k] = sfd[k];
  }
  return s;
}

} // namespace cloudcollapse
