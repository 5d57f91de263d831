// Running a scope on one kernel path, for tests and benchmarks that compare the paths.
#pragma once

#include "integrator/kernelpath.hpp"

namespace cloudcollapse::paths {

// Selects a path for the lifetime of the object and restores the previous one after it.
class onpath {
public:
  explicit onpath(kernelpath k) : before(activepath()) { usepath(k); }
  ~onpath() { usepath(before); }
  onpath(const onpath&) = delete;
  onpath& operator=(const onpath&) = delete;

private:
  kernelpath before;
};

} // namespace cloudcollapse::paths
