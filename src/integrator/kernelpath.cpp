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
kernelpath& current() {
  static kernelpath k = avx2supported() ? kernelpath::avx2 : kernelpath::plain;
  return k;
}
} // namespace

kernelpath activepath() {
  return current();
}

bool usepath(kernelpath k) {
  if (k == kernelpath::avx2 && !avx2supported()) {
    current() = kernelpath::plain;
    return false;
  }
  current() = k;
  return true;
}

} // namespace cloudcollapse
