#include "clouddiag/synced.hpp"

#include <cstddef>

namespace cloudcollapse {

syncstate synchronise(const particles& p) {
  syncstate s;
  s.n = p.n;
  for (std::size_t i = 0; i < static_cast<std::size_t>(p.n); ++i) {
    const bool corrected = p.t0[i] == p.time;
    s.pos[i] = corrected ? p.pos0[i] : p.pos[i];
    s.vel[i] = corrected ? p.vel0[i] : p.vel[i];
    s.mass[i] = p.mass[i];
  }
  return s;
}

} // namespace cloudcollapse
