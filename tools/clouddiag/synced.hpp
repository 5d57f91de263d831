// The full-precision state of every star at the snapshot time.
//
// Between blocks the record holds two states of a star: the corrected pos0, vel0 at the star's
// own last step time t0, and the prediction pos, vel at `time`. The prediction carries the
// predictor's error (a third-order Taylor polynomial in place of the corrector's fifth order), so
// diagnostics take the corrected values wherever they belong to `time`, that is for the stars of
// the last block, and the predictions only for the stars whose step has not ended yet.
#pragma once

#include <array>
#include <span>

#include "run/particles.hpp"

namespace cloudcollapse {

struct syncstate {
  int n = 0;
  std::array<vec3, nmax> pos{};
  std::array<vec3, nmax> vel{};
  std::array<double, nmax> mass{};

  std::span<const vec3> positions() const { return {pos.data(), static_cast<std::size_t>(n)}; }
  std::span<const vec3> velocities() const { return {vel.data(), static_cast<std::size_t>(n)}; }
  std::span<const double> masses() const { return {mass.data(), static_cast<std::size_t>(n)}; }
};

// Star i contributes pos0[i], vel0[i] when t0[i] equals `time` (exact: all these times are sums
// of powers of two), otherwise its prediction pos[i], vel[i].
syncstate synchronise(const particles& p);

} // namespace cloudcollapse
