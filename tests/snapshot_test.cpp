#include "output/snapshot.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

std::string field(double x, int w, int d) {
  std::string s(static_cast<std::size_t>(w), '?');
  EXPECT_EQ(fmtf(s.data(), x, w, d), s.data() + w);
  return s;
}

TEST(Fmtf, FixedPointFields) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct cas {
    double x;
    int w, d;
    const char* text;
  };
  const cas cases[] = {
      {0.01, 8, 3, "   0.010"}, // a value below 1 keeps its leading zero
      {0.009999999776482582, 8, 3, "   0.010"},
      {1234.5, 8, 3, "1234.500"},  // exactly fills the field
      {-1234.5, 8, 3, "********"}, // one column too many, and not a leading zero
      {-1000.0, 8, 3, "********"},
      {10000.0, 8, 3, "********"},
      {-1000.0, 7, 2, "*******"},
      {1000.0, 10, 6, "**********"},
      {-0.5, 7, 2, "  -0.50"},
      {-0.123, 5, 3, "-.123"}, // the leading zero is dropped when that makes it fit
      {0.1234, 4, 3, ".123"},
      {-0.123, 4, 3, "****"}, // two columns short: no rescue
      {2.5, 4, 3, "****"},    // one short, but no leading zero to drop
      {0.125, 10, 6, "  0.125000"},
      {0.0078125, 10, 6, "  0.007812"}, // an exact tie rounds to even
      {0.0234375, 10, 6, "  0.023438"}, // ... also upwards
      {0.0625, 8, 3, "   0.062"},
      {0.1875, 8, 3, "   0.188"},
      {2.5, 7, 0, "     2."}, // the point is always shown
      {3.5, 7, 0, "     4."},
      // Signs of values that round to zero are dropped; others keep theirs.
      {-0.004, 7, 2, "   0.00"},
      {-0.0, 8, 3, "   0.000"},
      {-0.0004999, 8, 3, "   0.000"},
      {-0.0005, 8, 3, "  -0.001"}, // the double is a little above 0.0005 in magnitude
      {-0.0049, 7, 2, "   0.00"},
      {-0.005, 7, 2, "  -0.01"},
      {-1e-300, 10, 6, "  0.000000"},
      // Values that are not finite.
      {std::numeric_limits<double>::quiet_NaN(), 8, 3, "     NaN"},
      {inf, 7, 2, "    Inf"},
      {-inf, 10, 6, "      -Inf"},
      {-inf, 3, 2, "***"},
      {1e300, 8, 3, "********"},
  };
  for (const auto& c : cases) EXPECT_EQ(field(c.x, c.w, c.d), c.text) << c.x;
}

TEST(Snapshot, FirstSnapshotOfTheExample) {
  const particles p = scenes::started(scenes::example);
  snaptextbuf buf;
  const std::string_view text = snaptext(p, buf);
  ASSERT_EQ(text.size(), 100 * linebytes);
  EXPECT_EQ(text.substr(0, linebytes),
            "   0.000   0.010    -0.932  -0.287   0.024    -0.03   0.06   0.00  0.125000\n");
  for (std::size_t i = 0; i < 100; ++i) {
    const std::string_view line = text.substr(i * linebytes, linebytes);
    EXPECT_EQ(line.substr(0, 16), "   0.000   0.010");
    EXPECT_EQ(line.back(), '\n');
    const std::string step(line.substr(65, 10));
    EXPECT_TRUE(step == "  0.125000" || step == "  0.250000") << step;
  }
}

} // namespace
} // namespace cloudcollapse
