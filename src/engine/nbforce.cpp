#include "engine/nbforce.hpp"

#include <cmath>
#include <cstdint>

#include "engine/avx2.hpp"
#include "engine/prefetch.hpp"
#include "engine/steprule.hpp"

namespace cloudcollapse {

namespace {

// The pair term of star j on a star at xi with velocity vi, added to f and fd exactly as the
// direct loop adds it; returns the pair's unsoftened squared distance.
inline double addpair(const particles& p, const vec3& xi, const vec3& vi, std::size_t j, vec3& f,
                      vec3& fd) {
  const vec3& xj = p.pos[j];
  const vec3& vj = p.vel[j];
  const vec3 a = {xj[0] - xi[0], xj[1] - xi[1], xj[2] - xi[2]};
  const vec3 dv = {vj[0] - vi[0], vj[1] - vi[1], vj[2] - vi[2]};
  const double d2 = (a[0] * a[0] + a[1] * a[1]) + a[2] * a[2];
  const double r2 = d2 + p.eps2;
  const double w = p.mass[j] / (std::sqrt(r2) * r2);
  const double rv3 = (3.0 * ((a[0] * dv[0] + a[1] * dv[1]) + a[2] * dv[2])) / r2;
  for (std::size_t k = 0; k < 3; ++k) {
    f[k] += a[k] * w;
    fd[k] += (dv[k] - rv3 * a[k]) * w;
  }
  return d2;
}

} // namespace

void listforce(const particles& p, std::size_t i, vec3& f, vec3& fd, kernelpath path) {
  if (useavx2(path)) {
    listforceavx2(p, i, f, fd);
    return;
  }
  f = {0.0, 0.0, 0.0};
  fd = {0.0, 0.0, 0.0};
  const std::int32_t* list = &p.nblist[i * static_cast<std::size_t>(p.nbwidth)];
  const auto count = static_cast<std::size_t>(p.nbcount[i]);
  for (std::size_t l = 0; l < count; ++l) {
    if (l + listahead < count) prefetchpair(p, static_cast<std::size_t>(list[l + listahead]));
    addpair(p, p.pos[i], p.vel[i], static_cast<std::size_t>(list[l]), f, fd);
  }
}

regularsums regularpass(const particles& p, std::size_t i, double r2, std::int32_t* list,
                        std::size_t width, kernelpath path) {
  if (useavx2(path)) return regularpassavx2(p, i, r2, list, width);
  regularsums s;
  const auto n = static_cast<std::size_t>(p.n);
  const vec3& xi = p.pos[i];
  const vec3& vi = p.vel[i];
  for (std::size_t j = 0; j < n; ++j) {
    if (j == i) continue;
    vec3 f{}, fd{};
    const double d2 = addpair(p, xi, vi, j, f, fd);
    for (std::size_t k = 0; k < 3; ++k) {
      s.f[k] += f[k];
      s.fd[k] += fd[k];
    }
    if (d2 < r2) {
      for (std::size_t k = 0; k < 3; ++k) {
        s.fi[k] += f[k];
        s.fid[k] += fd[k];
      }
      if (s.count < width) list[s.count] = static_cast<std::int32_t>(j);
      ++s.count;
    }
  }
  return s;
}

void regularpasses(const particles& p, std::span<const passof> jobs, std::size_t width,
                   std::span<regularsums> out, kernelpath path) {
  if (useavx2(path) && jobs.size() > 1) {
    regularpassesavx2(p, jobs, width, out);
    return;
  }
  for (std::size_t l = 0; l < jobs.size(); ++l) {
    out[l] = regularpass(p, jobs[l].star, jobs[l].r2, jobs[l].list, width, path);
  }
}

void pairderivatives(const particles& p, std::size_t i, std::size_t j, const vec3& ai,
                     const vec3& ji, const vec3& aj, const vec3& jj, vec3& d2, vec3& d3) {
  // With r, v, a, k the relative position, velocity, acceleration and jerk and R^2 = r.r + eps2:
  //     A0 = m r / R^3,  A1 = m v / R^3 - 3 alpha A0,  A2 = m a / R^3 - 6 alpha A1 - 3 beta A0,
  //     A3 = m k / R^3 - 9 alpha A2 - 9 beta A1 - 3 gamma A0,
  // alpha = r.v / R^2, beta = (v.v + r.a) / R^2 + alpha^2,
  // gamma = (3 v.a + r.k) / R^2 + alpha (3 beta - 4 alpha^2).
  vec3 r, v, a, k;
  for (std::size_t c = 0; c < 3; ++c) {
    r[c] = p.pos[j][c] - p.pos[i][c];
    v[c] = p.vel[j][c] - p.vel[i][c];
    a[c] = aj[c] - ai[c];
    k[c] = jj[c] - ji[c];
  }
  const double inv = 1.0 / (dot(r, r) + p.eps2);
  const double m3 = p.mass[j] * (inv * std::sqrt(inv));
  const double alpha = dot(r, v) * inv;
  const double beta = (dot(v, v) + dot(r, a)) * inv + alpha * alpha;
  const double gamma =
      (3.0 * dot(v, a) + dot(r, k)) * inv + alpha * (3.0 * beta - 4.0 * alpha * alpha);
  for (std::size_t c = 0; c < 3; ++c) {
    const double a0 = m3 * r[c];
    const double a1 = m3 * v[c] - 3.0 * alpha * a0;
    const double a2 = (m3 * a[c] - 6.0 * alpha * a1) - 3.0 * beta * a0;
    d2[c] = a2;
    d3[c] = ((m3 * k[c] - 9.0 * alpha * a2) - 9.0 * beta * a1) - 3.0 * gamma * a0;
  }
}

vec3 listsnap(const particles& p, std::size_t i, const vec3* acc) {
  vec3 s{};
  const std::int32_t* list = &p.nblist[i * static_cast<std::size_t>(p.nbwidth)];
  const auto count = static_cast<std::size_t>(p.nbcount[i]);
  for (std::size_t l = 0; l < count; ++l) {
    addpairsnap(p, i, static_cast<std::size_t>(list[l]), acc, s);
  }
  return s;
}

void nearest(const particles& p, std::size_t i, std::size_t keep, std::vector<double>& d,
             kernelpath path) {
  if (useavx2(path)) {
    nearestavx2(p, i, keep, d);
    return;
  }
  smallestkept kept(d, keep);
  const auto n = static_cast<std::size_t>(p.n);
  for (std::size_t j = 0; j < n; ++j) {
    if (j != i) kept.offer(sqdistance(p, i, j));
  }
  kept.finish();
}

} // namespace cloudcollapse
