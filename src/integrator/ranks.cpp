#include "integrator/ranks.hpp"

namespace cloudcollapse {

namespace {
// Each thread that runs a cloud has its own, as it has its own team size: the runs of an
// ensemble, on threads of their own, stay each in one process.
thread_local rankshare* current = nullptr;
} // namespace

void useranks(rankshare* share) {
  current = share;
}

rankshare* rankshared() {
  return current;
}

} // namespace cloudcollapse
