#include "integrator/kernelpath.hpp"

namespace cloudcollapse {

bool avx2supported() {
  static const bool has = [] {
    __builtin_cpu_init(); // the answer must not depend on static initialisation order
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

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
