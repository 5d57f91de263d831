#include "clouddiag/series.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "clouddiag/synced.hpp"

namespace cloudcollapse {

diagrow measure(const particles& p, const runcount& c, diagref& ref) {
  const syncstate s = synchronise(p);
  diagrow r;
  r.time = p.time;
  r.kin = kinetic(s.velocities(), s.masses());
  r.pot = potential(s.positions(), s.masses(), p.eps2);
  r.energy = r.kin + r.pot;
  r.virial = 2 * r.kin / std::fabs(r.pot);
  r.radii = lagrangianradii(s.positions(), s.masses());
  r.cmoffset = norm(masscentre(s.positions(), s.masses()));
  r.cmspeed = norm(masscentre(s.velocities(), s.masses()));
  const double angmom = norm(angularmomentum(s.positions(), s.velocities(), s.masses()));
  if (!ref.started) {
    ref.started = true;
    ref.energy0 = r.energy;
    ref.angmom0 = angmom;
    ref.worsttime = r.time;
  }
  r.energyerr = (r.energy - ref.energy0) / std::fabs(ref.energy0);
  r.angmomerr = ref.angmom0 > 0 ? (angmom - ref.angmom0) / ref.angmom0 : std::nan("");
  // The first error that is not a number stays the worst: a diverged run must not look good.
  const double e = std::fabs(r.energyerr);
  if (!std::isnan(ref.worst) && !(e <= ref.worst)) {
    ref.worst = e;
    ref.worsttime = r.time;
  }
  r.blocks = c.blocks;
  r.steps = c.corrections;
  const auto steps = std::span<const double>(p.step.data(), static_cast<std::size_t>(p.n));
  if (!steps.empty()) {
    const auto [lo, hi] = std::minmax_element(steps.begin(), steps.end());
    r.stepmin = *lo;
    r.stepmax = *hi;
  }
  return r;
}

} // namespace cloudcollapse
