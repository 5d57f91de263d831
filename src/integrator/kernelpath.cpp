#include "integrator/kernelpath.hpp"

namespace cloudcollapse {

namespace {
kernelpath current = kernelpath::fast;
} // namespace

kernelpath activepath() {
  return current;
}

bool useavx2() {
  return current == kernelpath::fast && avx2supported();
}

void usepath(kernelpath k) {
  current = k;
}

} // namespace cloudcollapse
