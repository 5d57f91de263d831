// Each star's bound state and the time since which it has been unbound: the rule of the table's
// bound fraction, star by star, and a time that holds over an unbroken run of unbound snapshots.
#include "diagnostics/unbinding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "diagnostics/diagnostics.hpp"
#include "support/bits.hpp"

namespace cloudcollapse {
namespace {

// Four stars of unit mass whose centre of mass is at rest: star 0 stays bound, star 1 is
// unbound from the start, star 3 sits on the edge (energy exactly 0, which counts as unbound),
// and star 2, in a potential that changes, is unbound at the second and third snapshots (at the
// third its energy is exactly 0), bound at the fourth and unbound again at the fifth.
TEST(Unbinding, TheTimeSinceWhichAStarHasBeenUnbound) {
  const std::vector<double> mass(4, 1.0);
  const std::vector<vec3> vel{{-2, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  ASSERT_EQ(masscentre(vel, mass), (vec3{0, 0, 0}));
  const double nan = std::nan("");
  const struct {
    double time, phi2; // star 2's potential; its kinetic energy is 1/2
    std::vector<double> since;
  } snapshots[] = {
      {0.0, -1.0, {nan, 0.0, nan, 0.0}},  {0.25, -0.25, {nan, 0.0, 0.25, 0.0}},
      {0.5, -0.5, {nan, 0.0, 0.25, 0.0}}, {0.75, -0.75, {nan, 0.0, nan, 0.0}},
      {1.0, 0.0, {nan, 0.0, 1.0, 0.0}},
  };
  unbinding u(4);
  for (const auto& s : snapshots) {
    SCOPED_TRACE(s.time);
    const std::vector<double> phi{-10.0, -1.0, s.phi2, -0.5};
    u.update(s.time, vel, mass, phi);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(bits::same(u.since()[i], s.since[i])) << "star " << i;
      EXPECT_EQ(u.bound()[i], std::isnan(s.since[i]) ? 1 : 0) << "star " << i;
    }
    // The flags weigh what the table's bound fraction weighs.
    double inside = 0;
    for (std::size_t i = 0; i < 4; ++i) inside += mass[i] * u.bound()[i];
    EXPECT_EQ(inside / 4, bound(vel, mass, phi).fraction);
  }

  // A checkpoint's times go on as they were; times of another number of stars are refused.
  unbinding again(4);
  ASSERT_TRUE(again.resume(u.times()));
  EXPECT_EQ(again.bound()[2], 0);
  again.update(1.25, vel, mass, std::vector<double>{-10.0, -1.0, 0.0, -0.5});
  EXPECT_EQ(again.since()[2], 1.0) << "unbound since the snapshot before the checkpoint";
  EXPECT_FALSE(again.resume(std::vector<double>(3, nan)));
  EXPECT_EQ(again.since()[2], 1.0);
}

} // namespace
} // namespace cloudcollapse
