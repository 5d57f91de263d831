#include "diagnostics/unbinding.hpp"

#include <cmath>
#include <limits>

#include "diagnostics/diagnostics.hpp"

namespace cloudcollapse {

unbinding::unbinding(std::size_t n)
    : times_(n, std::numeric_limits<double>::quiet_NaN()), flags(n, 1) {}

void unbinding::update(double time, std::span<const vec3> vel, std::span<const double> mass,
                       std::span<const double> phi) {
  const vec3 vcm = masscentre(vel, mass);
  for (std::size_t i = 0; i < times_.size(); ++i) {
    const vec3 v{vel[i][0] - vcm[0], vel[i][1] - vcm[1], vel[i][2] - vcm[2]};
    // The same sum in the same order as the bound fraction's, so that the flags add up to it.
    const bool bound = 0.5 * dot(v, v) + phi[i] < 0;
    flags[i] = bound ? 1 : 0;
    if (bound) {
      times_[i] = std::numeric_limits<double>::quiet_NaN();
    } else if (std::isnan(times_[i])) {
      times_[i] = time;
    }
  }
}

bool unbinding::resume(const std::vector<double>& times) {
  if (times.size() != times_.size()) return false;
  times_ = times;
  for (std::size_t i = 0; i < times_.size(); ++i) flags[i] = std::isnan(times_[i]) ? 1 : 0;
  return true;
}

} // namespace cloudcollapse
