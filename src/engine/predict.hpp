// The predictor of the block cycle: every star's position and velocity at the block time from its
// history, the Taylor polynomials
//     x0 + v0 dt + a0 dt^2/2 + j0 dt^3/6   and   v0 + a0 dt + j0 dt^2/2,   dt = time - t0,
// in Horner form on the stored a0/2 (fhalf) and j0/6 (fdot6).
#pragma once

#include <cstddef>

#include "record/kernelpath.hpp"
#include "record/particles.hpp"

namespace cloudcollapse {

// Component k of star j's position predicted dt after its last step time t0[j].
inline double predictedcoordinate(const particles& p, std::size_t j, std::size_t k, double dt) {
  return ((p.fdot6[j][k] * dt + p.fhalf[j][k]) * dt + p.vel0[j][k]) * dt + p.pos0[j][k];
}

// Star j predicted to `time`: the operations every path performs for each component.
inline void predictstar(particles& p, std::size_t j) {
  const double dt = p.time - p.t0[j];
  for (std::size_t k = 0; k < 3; ++k) {
    const double fdot6 = p.fdot6[j][k];
    const double fhalf = p.fhalf[j][k];
    p.pos[j][k] = predictedcoordinate(p, j, k, dt);
    p.vel[j][k] = ((1.5 * fdot6 * dt + fhalf) * 2.0) * dt + p.vel0[j][k];
  }
}

// Stars [from, to), due or not, predicted to p.time: writes their pos and vel only. Runs on path
// k.
void predict(particles& p, std::size_t from, std::size_t to, kernelpath k);

} // namespace cloudcollapse
