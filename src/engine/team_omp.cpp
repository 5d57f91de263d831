// The team of threads: OpenMP's, from the compiler.
#include <omp.h>

#include "engine/team.hpp"

namespace cloudcollapse {

team::team(int n) : nthreads(n < 1 ? 1 : n < maxteam ? n : maxteam) {}

std::uint64_t team::splits() const {
  return 0;
}

void team::run(int parts, void (*fn)(void*, int), void* ctx) const {
  if (parts <= 1) {
    fn(ctx, 0);
    return;
  }
  // OpenMP may give fewer threads than asked for (a limit of the system, or of the user's
  // OMP_THREAD_LIMIT): the threads it gives share out every part.
#pragma omp parallel num_threads(parts)
  {
    const int given = omp_get_num_threads();
    for (int part = omp_get_thread_num(); part < parts; part += given) fn(ctx, part);
  }
}

} // namespace cloudcollapse
