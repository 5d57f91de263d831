#include "init/cloud.hpp"

#include <cmath>
#include <cstddef>

namespace cloudcollapse {

void mkcloud(particles& p, double radius, double vmax, std::int32_t& seed, ran1state& g) {
  p.n = 0;
  const double vcomp = vmax / sqrt3f; // per-component bound
  for (int pass = 0; pass < ncandidates; ++pass) {
    const double x = 2.0 * ran1(seed, g) - 1.0;
    const double y = 2.0 * ran1(seed, g) - 1.0;
    const double z = 2.0 * ran1(seed, g) - 1.0;
    // A point whose rounded distance is exactly 1.0 counts as inside.
    if (std::sqrt((x * x + y * y) + z * z) <= 1.0 && p.n <= nmax - 1) {
      const auto i = static_cast<std::size_t>(p.n);
      p.n = p.n + 1;
      p.mass[i] = starmass;
      p.pos[i] = {x * radius, y * radius, z * radius};
      for (std::size_t k = 0; k < 3; ++k) p.vel[i][k] = (ran1(seed, g) - 0.5) * 2.0 * vcomp;
    }
  }
  // Fewer than 100 acceptances in 1000 tries has a probability of about 1e-179; the count is the
  // capacity regardless, and an unfilled star would stay at rest at the origin with zero mass.
  p.n = nmax;
}

} // namespace cloudcollapse
