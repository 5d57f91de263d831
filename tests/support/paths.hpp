// Running a scope on one kernel path, for tests and benchmarks that compare the paths.
#pragma once

#include "integrator/kernelpath.hpp"

namespace cloudcollapse::paths {

// Selects a path for the lifetime of the object and restores the previous one after it.
// selected() tells whether the processor has the path (AVX2 may be missing).
class onpath {
public:
  explicit onpath(kernelpath k) : before(activepath()), ok(usepath(k)) {}
  ~onpath() { usepath(before); }
  onpath(const onpath&) = delete;
  onpath& operator=(const onpath&) = delete;
  bool selected() const { return ok; }

private:
  kernelpath before;
  bool ok;
};

} // namespace cloudcollapse::paths
