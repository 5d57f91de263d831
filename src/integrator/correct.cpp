#include "integrator/correct.hpp"

#include "integrator/avx2.hpp"
#include "integrator/kernelpath.hpp"

namespace cloudcollapse {

void correct(particles& p, std::span<const vec3> f, std::span<const vec3> fd) {
  if (useavx2()) {
    correctavx2(p, f, fd);
    return;
  }
  for (std::size_t l = 0; l < static_cast<std::size_t>(p.ndue); ++l) {
    correctstar(p, static_cast<std::size_t>(p.due[l]), f[l], fd[l]);
  }
}

} // namespace cloudcollapse
