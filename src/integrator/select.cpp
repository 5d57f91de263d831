#include "integrator/select.hpp"

#include <cstddef>
#include <cstdint>

#include "integrator/avx2.hpp"
#include "integrator/kernelpath.hpp"

namespace cloudcollapse {

void selectdue(particles& p) {
  if (useavx2()) {
    selectavx2(p);
    return;
  }
  // (Counted in a local: a store into `due` could alias ndue, which would keep it in memory.)
  std::size_t count = 0;
  for (std::size_t j = 0; j < static_cast<std::size_t>(p.n); ++j) {
    if (p.t0[j] + p.step[j] == p.tmin) p.due[count++] = static_cast<std::int32_t>(j);
  }
  p.ndue = static_cast<std::int32_t>(count);
}

} // namespace cloudcollapse
