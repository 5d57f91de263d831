#include "integrator/predict.hpp"

#include "integrator/avx2.hpp"
#include "integrator/kernelpath.hpp"

namespace cloudcollapse {

void predict(particles& p) {
  if (useavx2()) {
    predictavx2(p);
    return;
  }
  for (std::size_t j = 0; j < static_cast<std::size_t>(p.n); ++j) predictstar(p, j);
}

} // namespace cloudcollapse
