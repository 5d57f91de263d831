// The choice of kernel path, and whole runs on both paths: the same file and the same full state.
#include "integrator/kernelpath.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "integrator/blockstep.hpp"
#include "run/driver.hpp"
#include "support/paths.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

TEST(Kernelpath, FastestPathByDefaultAndSelectable) {
  EXPECT_EQ(activepath(), avx2supported() ? kernelpath::avx2 : kernelpath::plain);
  {
    const paths::onpath on(kernelpath::plain);
    EXPECT_TRUE(on.selected());
    EXPECT_EQ(activepath(), kernelpath::plain);
    {
      const paths::onpath inner(kernelpath::avx2);
      EXPECT_EQ(inner.selected(), avx2supported());
      EXPECT_EQ(activepath(), avx2supported() ? kernelpath::avx2 : kernelpath::plain);
    }
    EXPECT_EQ(activepath(), kernelpath::plain) << "restored";
  }
}

// Every field of the record, bit for bit (memcmp per field: the record has padding).
std::string differences(const particles& a, const particles& b) {
  std::string d;
  const auto field = [&](const char* name, const auto& x, const auto& y) {
    if (std::memcmp(&x, &y, sizeof x) != 0) d += std::string(name) + " ";
  };
  field("pos", a.pos, b.pos);
  field("vel", a.vel, b.vel);
  field("mass", a.mass, b.mass);
  field("f2dot", a.f2dot, b.f2dot);
  field("f3dot", a.f3dot, b.f3dot);
  field("eps2", a.eps2, b.eps2);
  field("n", a.n, b.n);
  field("pos0", a.pos0, b.pos0);
  field("vel0", a.vel0, b.vel0);
  field("t0", a.t0, b.t0);
  field("step", a.step, b.step);
  field("fhalf", a.fhalf, b.fhalf);
  field("fdot6", a.fdot6, b.fdot6);
  field("due", a.due, b.due);
  field("ndue", a.ndue, b.ndue);
  field("time", a.time, b.time);
  field("tnext", a.tnext, b.tnext);
  field("smax", a.smax, b.smax);
  field("tmin", a.tmin, b.tmin);
  return d;
}

struct outcome {
  std::string file;
  particles last; // the state at the last snapshot
};

outcome runon(kernelpath k, const runparams& q) {
  const paths::onpath on(k);
  outcome o;
  o.file = scenes::runfile(q);
  simulate(o.last, q, [](const particles&, const runcount&) {});
  return o;
}

TEST(Kernelpath, WholeRunsAreTheSameOnBothPaths) {
  if (!avx2supported()) GTEST_SKIP() << "this processor has no AVX2: only the plain path runs";
  const runparams cases[] = {
      scenes::example,
      {100.0, 6.0, 0.1, 12345}, // wide steps, few stars per block
      {0.3, 3.0, 0.5, 4711},    // a tight, fast cloud: many small blocks
      {1.0, 2.0, 0.0, -99},     // a cold start
  };
  for (const runparams& q : cases) {
    const outcome plain = runon(kernelpath::plain, q);
    const outcome fast = runon(kernelpath::avx2, q);
    EXPECT_TRUE(plain.file == fast.file) << "radius " << q.radius << ", seed " << q.seed;
    EXPECT_EQ(differences(plain.last, fast.last), "") << "radius " << q.radius;
  }
}

} // namespace
} // namespace cloudcollapse
