// The smallest half-mass radius sampled at a step of its own: the same for any snapshot interval,
// at or below what the snapshots alone find, and, on the grid of exact-time snapshots, the very
// radii those snapshots have; the run itself is the run without sampling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontend/diagrun.hpp"
#include "snapio/numtext.hpp"

namespace cloudcollapse {
namespace {

// 200 stars falling from rest, past the bounce (near t = 1.2).
runparams cold(double interval, double sampling) {
  runparams q{1, 1.5, 0, 5};
  q.stars = 200;
  q.eps2 = 1e-4;
  q.steps = steprule::aarseth;
  q.interval = interval;
  q.rhsampling = sampling;
  return q;
}

// A table's rows (with its head), and its summary's half-mass radius line.
struct table {
  std::string rows;
  std::string rhline;
};
table tableof(const runparams& q) {
  std::string text;
  tablerun(q, {}, '\t', [&](std::string_view s, double) { text += s; });
  const std::size_t summary = text.find("\n# largest |dE/E|") + 1;
  const std::size_t line = text.find("# smallest half-mass radius ", summary);
  return {text.substr(0, summary), text.substr(line, text.find('\n', line) + 1 - line)};
}

// The radius R of "# smallest half-mass radius R at time ...".
double radiusof(const std::string& line) {
  return std::strtod(line.c_str() + std::string("# smallest half-mass radius ").size(), nullptr);
}

TEST(RhSampling, TheMinimumIsTheSameForEverySnapshotInterval) {
  const double step = 1.0 / 128;
  const table first = tableof(cold(0.25, step));
  EXPECT_TRUE(first.rhline.ends_with(", sampled every 0.0078125\n")) << first.rhline;
  struct {
    double interval;
    bool exact;
  } const cases[] = {{0.25, false}, {0.1, false}, {1.0 / 64, false}, {0.3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "interval " << c.interval << (c.exact ? " exact" : ""));
    runparams q = cold(c.interval, step);
    q.exact = c.exact;
    const table sampled = tableof(q);
    EXPECT_EQ(sampled.rhline, first.rhline);
    q.rhsampling = 0;
    const table snapshots = tableof(q);
    EXPECT_TRUE(sampled.rows == snapshots.rows) << "the samples leave the run as it is";
    EXPECT_FALSE(snapshots.rhline.find("sampled") != std::string::npos) << snapshots.rhline;
    EXPECT_LE(radiusof(sampled.rhline), radiusof(snapshots.rhline)) << snapshots.rhline;
  }
  // The default interval misses the bounce by far.
  EXPECT_LT(radiusof(first.rhline), 0.8 * radiusof(tableof(cold(0.25, 0)).rhline));
}

// Exact-time snapshots at the sampling step are the samples: the same radii to the bit, so the
// same minimum at the same time.
TEST(RhSampling, SamplesAreTheExactSnapshotsOnTheirGrid) {
  for (const double step : {1.0 / 32, 0.1}) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    runparams q = cold(step, step);
    q.exact = true;
    const std::string sampled = tableof(q).rhline;
    q.rhsampling = 0;
    std::string snapshots = tableof(q).rhline;
    snapshots.insert(snapshots.size() - 1, ", sampled every " + shortest(step));
    EXPECT_EQ(sampled, snapshots);
  }
}

TEST(RhSampling, TheExampleRunsMinimum) {
  runparams q{1, 6, 0.1, 12345};
  q.rhsampling = 1.0 / 64;
  EXPECT_EQ(
      tableof(q).rhline,
      "# smallest half-mass radius 0.08274292980177175 at time 1.40625, sampled every 0.015625\n");
}

} // namespace
} // namespace cloudcollapse
