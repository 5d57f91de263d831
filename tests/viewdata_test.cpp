// What the page shows besides the stars: step classes in order of length, their counts, and the
// Lagrangian radii of the stars whose position the file holds.
#include "cloudview/viewdata.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cloudcollapse {
namespace {

salsnap snap(double time, std::vector<vec3> pos, std::vector<std::string> step) {
  salsnap s;
  s.time = time;
  s.mass.assign(pos.size(), 0.25);
  s.pos = std::move(pos);
  s.step = std::move(step);
  return s;
}

TEST(ViewData, StepClassesAndCounts) {
  salfile f;
  f.stars = 4;
  const std::vector<vec3> square{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  f.snaps.push_back(snap(0, square, {"0.125000", "1.000000", "0.125000", "**********"}));
  f.snaps.push_back(snap(0.25, square, {"0.062500", "0.125000", "0.125000", "0.125000"}));
  const viewdata v = makeview(f);
  EXPECT_EQ(v.classes, (std::vector<std::string>{"0.062500", "0.125000", "1.000000", "**********"}))
      << "by length, not as text, and a step too long for its field longest";
  EXPECT_EQ(v.starclass[0], (std::vector<int>{1, 2, 1, 3}));
  EXPECT_EQ(v.counts[0], (std::vector<int>{0, 2, 1, 1}));
  EXPECT_EQ(v.counts[1], (std::vector<int>{1, 3, 0, 0}));
  EXPECT_EQ(v.radii[1], (lagrradii{1, 1, 1, 1, 1}));
  EXPECT_EQ(v.leftout, (std::vector<std::size_t>{0, 0}));
}

TEST(ViewData, StarsOffTheScaleAreLeftOutOfTheRadii) {
  salfile f;
  f.stars = 3;
  f.snaps.push_back(snap(0, {{2, 0, 0}, {-2, 0, 0}, {std::nan(""), 5, 5}}, {"a", "a", "a"}));
  const viewdata v = makeview(f);
  EXPECT_EQ(v.radii[0], (lagrradii{2, 2, 2, 2, 2})) << "the pair alone, about its own centre";
  EXPECT_EQ(v.leftout[0], 1u);
  EXPECT_EQ(v.counts[0], (std::vector<int>{3}));
}

} // namespace
} // namespace cloudcollapse
