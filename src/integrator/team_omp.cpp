// The team of threads: OpenMP's, from the compiler.
#include <omp.h>

#include "integrator/team.hpp"

namespace cloudcollapse {

void teamrun(int parts, void (*fn)(void*, int), void* ctx) {
  if (parts <= 1) {
    fn(ctx, 0);
    return;
  }
  // OpenMP may give fewer threads than asked for (a limit of the system, or of the user's
  // OMP_THREAD_LIMIT): the threads it gives share out every part.
#pragma omp parallel num_threads(parts)
  {
    const int threads = omp_get_num_threads();
    for (int part = omp_get_thread_num(); part < parts; part += threads) fn(ctx, part);
  }
}

} // namespace cloudcollapse
