// The corrector with AVX2: four due stars per register, one per lane, each with the operations
// of correctstar in its order; a due star left over after the groups of four is corrected alone.
// The step choice, a few comparisons per star, stays scalar. Compiled without FMA, like every
// kernel here.
#include <immintrin.h>

#include <array>
#include <cstddef>

#include "integrator/avx2.hpp"
#include "integrator/correct.hpp"

namespace cloudcollapse {

namespace {

constexpr std::size_t width = 4;
using lanestars = std::array<std::size_t, width>;

// Component k of four stars' vectors.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d gather(const vec3* v, const lanestars& i,
                                                                  std::size_t k) {
  return _mm256_set_pd(v[i[3]][k], v[i[2]][k], v[i[1]][k], v[i[0]][k]);
}

[[gnu::target("avx2"), gnu::always_inline]] inline void scatter(vec3* v, const lanestars& i,
                                                                std::size_t k, __m256d x) {
  alignas(32) double lane[width];
  _mm256_store_pd(lane, x);
  for (std::size_t l = 0; l < width; ++l) v[i[l]][k] = lane[l];
}

// (x0 x0 + x1 x1) + x2 x2 per lane.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d sumsq(const __m256d (&x)[3]) {
  const __m256d xy = _mm256_add_pd(_mm256_mul_pd(x[0], x[0]), _mm256_mul_pd(x[1], x[1]));
  return _mm256_add_pd(xy, _mm256_mul_pd(x[2], x[2]));
}

[[gnu::target("avx2")]] void fourstars(particles& p, const lanestars& i, const vec3* f,
                                       const vec3* fd) {
  const lanestars l = {0, 1, 2, 3}; // f and fd hold the four stars in order
  const __m256d time = _mm256_set1_pd(p.time);
  const __m256d t0 = _mm256_set_pd(p.t0[i[3]], p.t0[i[2]], p.t0[i[1]], p.t0[i[0]]);
  const __m256d dt = _mm256_sub_pd(time, t0);
  for (std::size_t q = 0; q < width; ++q) p.t0[i[q]] = p.time;
  const __m256d dt2 = _mm256_mul_pd(dt, dt);
  const __m256d dt3 = _mm256_mul_pd(dt2, dt);
  const __m256d negzero = _mm256_set1_pd(-0.0);
  __m256d fk[3], fdk[3], f2[3], f3[3];
  for (std::size_t k = 0; k < 3; ++k) {
    fk[k] = gather(f, l, k);
    fdk[k] = gather(fd, l, k);
    const __m256d a0 = _mm256_mul_pd(_mm256_set1_pd(2.0), gather(p.fhalf.data(), i, k));
    const __m256d j0 = _mm256_mul_pd(_mm256_set1_pd(6.0), gather(p.fdot6.data(), i, k));
    const __m256d df = _mm256_sub_pd(a0, fk[k]);
    const __m256d js = _mm256_add_pd(j0, fdk[k]);
    const __m256d a3 = _mm256_add_pd(_mm256_add_pd(df, df), _mm256_mul_pd(dt, js));
    const __m256d minus3df = _mm256_xor_pd(_mm256_mul_pd(_mm256_set1_pd(3.0), df), negzero);
    const __m256d a2 = _mm256_sub_pd(minus3df, _mm256_mul_pd(dt, _mm256_add_pd(j0, js)));
    const __m256d dx = _mm256_div_pd(
        _mm256_mul_pd(_mm256_add_pd(a2, _mm256_mul_pd(_mm256_set1_pd(corrpos), a3)), dt2),
        _mm256_set1_pd(12.0));
    const __m256d dv =
        _mm256_div_pd(_mm256_mul_pd(_mm256_add_pd(a2, _mm256_mul_pd(_mm256_set1_pd(0.75), a3)), dt),
                      _mm256_set1_pd(3.0));
    scatter(p.pos0.data(), i, k, _mm256_add_pd(dx, gather(p.pos.data(), i, k)));
    scatter(p.vel0.data(), i, k, _mm256_add_pd(dv, gather(p.vel.data(), i, k)));
    scatter(p.fhalf.data(), i, k, _mm256_mul_pd(_mm256_set1_pd(0.5), fk[k]));
    scatter(p.fdot6.data(), i, k, _mm256_div_pd(fdk[k], _mm256_set1_pd(6.0)));
    f2[k] = _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(2.0),
                                        _mm256_add_pd(a2, _mm256_mul_pd(_mm256_set1_pd(3.0), a3))),
                          dt2);
    f3[k] = _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(6.0), a3), dt3);
    scatter(p.f2dot.data(), i, k, f2[k]);
    scatter(p.f3dot.data(), i, k, f3[k]);
  }
  const __m256d a = sumsq(fk), b = sumsq(fdk), c = sumsq(f2), d = sumsq(f3);
  const __m256d top = _mm256_mul_pd(_mm256_add_pd(_mm256_sqrt_pd(_mm256_mul_pd(a, c)), b),
                                    _mm256_set1_pd(accuracy));
  const __m256d bottom = _mm256_add_pd(_mm256_sqrt_pd(_mm256_mul_pd(b, d)), c);
  alignas(32) double snew[width];
  _mm256_store_pd(snew, _mm256_sqrt_pd(_mm256_div_pd(top, bottom)));
  for (std::size_t q = 0; q < width; ++q) {
    p.step[i[q]] = nextstep(p.step[i[q]], snew[q], p.time, p.smax);
  }
}

} // namespace

void correctavx2(particles& p, std::span<const vec3> f, std::span<const vec3> fd) {
  const auto ndue = static_cast<std::size_t>(p.ndue);
  std::size_t l = 0;
  for (; l + width <= ndue; l += width) {
    lanestars i;
    for (std::size_t q = 0; q < width; ++q) i[q] = static_cast<std::size_t>(p.due[l + q]);
    fourstars(p, i, &f[l], &fd[l]);
  }
  for (; l < ndue; ++l) correctstar(p, static_cast<std::size_t>(p.due[l]), f[l], fd[l]);
}

} // namespace cloudcollapse
