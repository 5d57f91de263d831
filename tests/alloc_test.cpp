// A run allocates nothing: every table is a fixed array in the particle record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "output/snapshot.hpp"
#include "run/driver.hpp"
#include "support/scenes.hpp"

namespace {
bool counting = false;
long allocations = 0;
} // namespace

// Counting replacements of the global allocation functions, for this test binary.
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace cloudcollapse {
namespace {

TEST(Allocation, AWholeRunAllocatesNothing) {
  static particles p; // the record itself is the caller's
  static snaptextbuf buf;
  std::size_t bytes = 0;
  counting = true;
  allocations = 0;
  simulate(p, scenes::example,
           [&](const particles& s, const runcount&) { bytes += snaptext(s, buf).size(); });
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(bytes, 26 * 100 * linebytes);
}

} // namespace
} // namespace cloudcollapse
