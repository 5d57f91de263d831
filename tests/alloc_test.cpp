// A run allocates nothing: every table is a fixed array in the particle record.
#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <span>
#include <vector>

#include "diagnostics/diagnostics.hpp"
#include "diagnostics/structurecols.hpp"
#include "diagnostics/synced.hpp"
#include "engine/cloudrun.hpp"
#include "frontend/runsetup.hpp"
#include "snapio/snapshot.hpp"
#include "support/clusters.hpp"
#include "support/scenes.hpp"

namespace {
bool counting = false;
long allocations = 0;
// The bytes held, while `holding` is on, and the most held at once (the heap's own sizes of the
// blocks, so that a block freed takes off what it added).
std::atomic<bool> holding{false};
std::atomic<long> held{0};
std::atomic<long> mostheld{0};

void take(void* p) {
  if (!holding.load(std::memory_order_relaxed)) return;
  const long now = held += static_cast<long>(::malloc_usable_size(p));
  for (long most = mostheld.load(); now > most && !mostheld.compare_exchange_weak(most, now);) {
  }
}
// Gives the block back (out of line: seen inline, free() of a block from operator new is taken
// for a mismatched pair).
[[gnu::noinline]] void release(void* p) {
  if (p && holding.load(std::memory_order_relaxed)) {
    held -= static_cast<long>(::malloc_usable_size(p));
  }
  std::free(p);
}
} // namespace

// Counting replacements of the global allocation functions, for this test binary.
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) {
    take(p);
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}

namespace cloudcollapse {
namespace {

TEST(Allocation, AWholeRunAllocatesNothing) {
  static particles p; // the record itself is the caller's
  static snaptextbuf buf;
  std::size_t bytes = 0;
  counting = true;
  allocations = 0;
  simulate(p, scenes::example, {},
           [&](const particles& s, const runcount&) { bytes += snaptext(s, buf).size(); });
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(bytes, 26 * 100 * linebytes);
}

TEST(Allocation, AStopRequestAskedAfterEveryBlockIsNeverCopied) {
  // The program asks one after every block, for its status line. A request too large for the
  // function object's own storage lives on the heap, so a copy of it anywhere in the run would
  // allocate.
  static particles p;
  long blocks = 0;
  const stoprequest stop = [&blocks, large = std::array<double, 8>{}] {
    blocks += static_cast<long>(large[0]) + 1;
    return false;
  };
  counting = true;
  allocations = 0;
  const runend end = simulate(
      p, scenes::example, {}, [](const particles&, const runcount&) {}, stop);
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(end, runend::finished);
  EXPECT_GT(blocks, 25);
}

// The structure columns' work space at its peak, measured on the heap, is within what the
// memory estimate adds for it, so that a run the estimate lets through does not run out of
// memory in its diagnostics; a Plummer sphere and a uniform one, on one thread and on four.
TEST(Allocation, TheStructureColumnsPeakIsWithinTheMemoryEstimate) {
  if (!structureavailable()) GTEST_SKIP() << "built without nanoflann";
  struct scene {
    const char* what;
    std::vector<vec3> pos;
    int threads;
  };
  const scene scenes[] = {{"plummer", clusters::plummersphere(20000, 1, 3), 1},
                          {"uniform", clusters::uniformsphere(30000, 1, 4), 4}};
  for (const scene& c : scenes) {
    SCOPED_TRACE(c.what);
    const std::size_t n = c.pos.size();
    syncstate s(n);
    s.n = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i) {
      s.pos[i] = c.pos[i];
      s.vel[i] = {0.01 * static_cast<double>(i % 7), 0, -0.02};
      s.mass[i] = 1.0 / static_cast<double>(n);
    }
    std::vector<double> phi(n, -1.0);
    const team crew(c.threads);
    crew.start(); // its threads, before the measurement
    structureopts o;
    o.on = true;
    holding = true;
    held = 0;
    mostheld = 0;
    const structurerow r = measurestructure(s, phi, o, crew);
    holding = false;
    ASSERT_TRUE(r.present);
    runparams q;
    q.stars = static_cast<std::int32_t>(n);
    const std::uint64_t added = runbytes(q, false, c.threads, 0, o) - runbytes(q, false, c.threads);
    EXPECT_EQ(added, structurebytes(q.stars, o, c.threads));
    EXPECT_GE(added, static_cast<std::uint64_t>(mostheld.load()))
        << "the estimate adds " << added << " bytes, the measurement held " << mostheld.load();
    // And not by far: an estimate well above the peak would refuse runs that fit.
    EXPECT_LE(added, 2 * static_cast<std::uint64_t>(mostheld.load()));
  }
}

} // namespace
} // namespace cloudcollapse
