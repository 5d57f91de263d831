// What both teams of threads share: the CPUs this process may use, and the rule for how many
// threads a piece of work gets.
#include <sched.h>
#include <unistd.h>

#include <thread>

#include "engine/team.hpp"
#include "engine/teampolicy.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace cloudcollapse {

int teamdefault() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int>(n);
  }
  const int n = CPU_COUNT(&set);
  return n < 1 ? 1 : n;
}

int team::threadsfor(double work, std::size_t parts) const {
  return cloudcollapse::threadsfor(work, parts, nthreads);
}

void teamwork::waitturn(unsigned& turns) {
  // The chunks waited for take a microsecond or so: a pause at a time, a yield every 256.
  if (++turns % 256 == 0) {
    std::this_thread::yield();
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

} // namespace cloudcollapse
