// A page within its budget: evenly spaced frames, the last one always, never more than the budget.
#include "cloudview/keepframes.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cloudcollapse {
namespace {

// Frames that carry their number as their time and weigh 10 each.
std::vector<std::size_t> keep(std::size_t frames, std::size_t budget, std::size_t& stride) {
  framekeeper k(budget, [](const viewframe&) { return std::size_t{10}; });
  for (std::size_t i = 0; i < frames; ++i) {
    viewframe f;
    f.time = static_cast<double>(i);
    k.add(f);
    EXPECT_LE(k.weight(), std::max<std::size_t>(budget, 20)) << "after frame " << i;
  }
  EXPECT_EQ(k.seen(), frames);
  stride = k.stride();
  std::vector<std::size_t> kept;
  for (const viewframe& f : k.take()) kept.push_back(static_cast<std::size_t>(f.time));
  return kept;
}

TEST(KeepFrames, EvenlySpacedAndTheLast) {
  struct cas {
    std::size_t frames, budget, stride, kept;
  };
  const cas cases[] = {
      {26, 1000, 1, 26},                     // everything fits
      {100, 1000, 1, 100},                   // exactly
      {101, 1000, 2, 51},                    // 0, 2, ..., 100: the last is among them
      {102, 1000, 2, 52},                    // 0, 2, ..., 100 and 101
      {1000, 1000, 16, 64},                  // 0, 16, ..., 992 and 999
      {40000, 1000, 512, 80}, {5, 10, 8, 2}, // the first and the last, whatever the budget
  };
  for (const cas& c : cases) {
    std::size_t stride = 0;
    const std::vector<std::size_t> kept = keep(c.frames, c.budget, stride);
    EXPECT_EQ(stride, c.stride) << c.frames;
    ASSERT_EQ(kept.size(), c.kept) << c.frames;
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) EXPECT_EQ(kept[k], k * stride) << c.frames;
    EXPECT_EQ(kept.back(), c.frames - 1) << c.frames;
  }
}

} // namespace
} // namespace cloudcollapse
