#include "integrator/blockstep.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "integrator/blockforce.hpp"
#include "integrator/correct.hpp"
#include "integrator/predict.hpp"
#include "integrator/select.hpp"

namespace cloudcollapse {

double trialstep(const vec3& f) {
  return std::sqrt(accuracy / std::sqrt(sumsq(f)));
}

double firststep(double s, double smax) {
  if (!(s > 0.0) || !std::isfinite(s)) return smax;
  const double e = std::log(smax / s) / std::log(2.0) + 2.0;
  // From any trial step the start-up can produce |e| stays far below 1000; only a value that a
  // 32-bit integer and an exact power-of-two scaling can hold is converted.
  if (!(std::fabs(e) < 1000.0)) return smax;
  const int m = static_cast<int>(e); // truncation toward zero
  return std::ldexp(smax, -(m - 1)); // smax / 2^(m-1), exact; a negative exponent multiplies
}

void hinit(particles& p) {
  const auto n = static_cast<std::size_t>(p.n);
  std::array<std::int32_t, nmax> all;
  for (std::size_t i = 0; i < n; ++i) all[i] = static_cast<std::int32_t>(i);
  // Every star's force from the initial state at once: the loop below writes none of what the
  // forces read (n, pos, vel, mass, eps2).
  std::array<vec3, nmax> f, fd;
  blockforce(p, std::span(all.data(), n), f, fd);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      p.fhalf[i][k] = 0.5 * f[i][k];
      p.fdot6[i][k] = fd[i][k] / 6.0;
      p.pos0[i][k] = p.pos[i][k];
      p.vel0[i][k] = p.vel[i][k];
    }
    p.step[i] = firststep(trialstep(f[i]), p.smax);
    p.tmin = std::min(p.step[i], p.tmin);
    p.t0[i] = 0.0;
  }
}

double nextstep(double step, double snew, double time, double smax) {
  const double twice = 2.0 * step;
  // time - twice * trunc(time / twice) is exactly 0 when time is a multiple of twice: both are
  // sums of powers of two.
  if (twice < snew && time - twice * std::trunc(time / twice) == 0.0) return std::min(twice, smax);
  if (snew < step) return step / 2.0;
  return step;
}

void hblock(particles& p) {
  // Selection: the stars whose step ends at tmin. Exact equality is sound (see the invariants).
  selectdue(p);

  p.time = p.tmin;

  // Prediction of every star, due or not, to the block time.
  predict(p);

  p.tmin = tminreset;

  // The new acceleration and jerk of every due star, all on the predicted state. They may all be
  // computed before any star is corrected: the forces read only n, pos, vel, mass and eps2, and
  // the corrections below write only t0, pos0, vel0, fhalf, fdot6, f2dot, f3dot and step of the
  // due star, and tmin. Stars corrected earlier in the block so still act through their
  // predictions, exactly as when each force is computed just before its star's correction.
  const auto ndue = static_cast<std::size_t>(p.ndue);
  std::array<vec3, nmax> fnew, fdnew;
  blockforce(p, std::span(p.due.data(), ndue), fnew, fdnew);

  // Correction of the due stars, then the next block time. tmin is the earliest t0 + step of the
  // stars just corrected: every other star is due later (see the invariants).
  correct(p, std::span(fnew.data(), ndue), std::span(fdnew.data(), ndue));
  for (std::size_t l = 0; l < ndue; ++l) {
    const auto i = static_cast<std::size_t>(p.due[l]);
    p.tmin = std::min(p.t0[i] + p.step[i], p.tmin);
  }
}

} // namespace cloudcollapse
