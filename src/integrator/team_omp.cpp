// The team of threads: OpenMP's, from the compiler.
#include <omp.h>
#include <sched.h>

#include "integrator/team.hpp"
#include "integrator/teampolicy.hpp"

namespace cloudcollapse {

namespace {
// Each thread that runs a cloud has its own setting, so that several runs at once (an ensemble
// on threads of its own) can each use a team of the size they were given.
thread_local int size = 1;
} // namespace

int teamsize() {
  return size;
}

void setteamsize(int threads) {
  size = threads < 1 ? 1 : threads;
}

int teamdefault() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return omp_get_num_procs();
  const int n = CPU_COUNT(&set);
  return n < 1 ? 1 : n;
}

bool teamthreaded() {
  return true;
}

int teamfor(double work, std::size_t parts) {
  return threadsfor(work, parts, size);
}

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
