#include "diagnostics/rhsampling.hpp"

#include <cmath>
#include <cstddef>
#include <span>

#include "engine/predict.hpp"
#include "snapio/numtext.hpp"

namespace cloudcollapse {

void samplehalfmass(const particles& p, double step, rhsamples& s, rhwork& w) {
  if (!(step > 0)) return;
  const auto n = static_cast<std::size_t>(p.n);
  if (w.pos.size() < n) w.pos.resize(n);
  for (;;) {
    // The product, not a running sum, so that no rounding builds up over the run.
    const double t = static_cast<double>(s.next) * step;
    if (!(t < p.tmin)) return;
    for (std::size_t j = 0; j < n; ++j) {
      if (p.t0[j] == t) {
        w.pos[j] = p.pos0[j];
        continue;
      }
      const double dt = t - p.t0[j];
      for (std::size_t k = 0; k < 3; ++k) w.pos[j][k] = predictedcoordinate(p, j, k, dt);
    }
    const auto pos = std::span<const vec3>(w.pos.data(), n);
    const auto mass = std::span<const double>(p.mass.data(), n);
    const double rhalf = lagrangianradii(pos, mass, w.shells)[2]; // the 50 % radius
    // The first value that is not a number stays, so that a diverged run cannot look good.
    if (s.next == 0 || (!std::isnan(s.min) && !(rhalf >= s.min))) {
      s.min = rhalf;
      s.mintime = t;
    }
    s.next += 1;
  }
}

std::string halfmassline(double rhalfmin, double rhalftime, double step, const rhsamples& s) {
  if (!(step > 0)) {
    return "# smallest half-mass radius " + shortest(rhalfmin) + " at time " + shortest(rhalftime) +
           "\n";
  }
  return "# smallest half-mass radius " + shortest(s.min) + " at time " + shortest(s.mintime) +
         ", sampled every " + shortest(step) + "\n";
}

} // namespace cloudcollapse
