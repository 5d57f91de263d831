// clouddiag's arguments: exact option words, four values or none, negative numbers as values.
#include "clouddiag/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace cloudcollapse {
namespace {

TEST(DiagOptions, Accepted) {
  struct cas {
    std::vector<std::string_view> args;
    bool given, csv, state;
    runparams q;
  };
  const cas cases[] = {
      {{}, false, false, false, {}},
      {{"1", "6", "0.1", "12345"}, true, false, false, {1, 6, 0.1, 12345}},
      {{"-1", "-1", "-0.5", "-7"}, true, false, false, {-1, -1, -0.5, -7}},
      {{"1", "6", "--csv", "0.1", "2"}, true, true, false, {1, 6, 0.1, 2}},
      {{"--state"}, false, false, true, {}},
  };
  for (const cas& c : cases) {
    diagoptions o;
    std::string error;
    ASSERT_TRUE(parsediag(c.args, o, error)) << error;
    EXPECT_EQ(o.given, c.given);
    EXPECT_EQ(o.csv, c.csv);
    EXPECT_EQ(o.state, c.state);
    EXPECT_EQ(o.q.radius, c.q.radius);
    EXPECT_EQ(o.q.tfinal, c.q.tfinal);
    EXPECT_EQ(o.q.vmax, c.q.vmax);
    EXPECT_EQ(o.q.seed, c.q.seed);
  }
  diagoptions o;
  std::string error;
  EXPECT_TRUE(parsediag(std::vector<std::string_view>{"x", "--help"}, o, error) && o.help)
      << "--help wins over anything else";
}

TEST(DiagOptions, Refused) {
  struct cas {
    std::vector<std::string_view> args;
    const char* error;
  };
  const cas cases[] = {
      {{"1", "6"}, "expected the four values RADIUS TFINAL VMAX SEED, or none, not 2"},
      {{"1", "6", "0.1", "1", "2"},
       "expected the four values RADIUS TFINAL VMAX SEED, or none, not 5"},
      {{"1", "6", "abc", "1"}, "VMAX \"abc\": invalid number: incomprehensible list input"},
      {{"1", "6", "0.1", "x"}, "SEED \"x\": invalid number: incomprehensible list input"},
      {{"--cvs", "1", "6", "0.1", "1"}, "unknown option --cvs"},
      {{"--csv", "--state"}, "--csv and --state cannot be combined"},
  };
  for (const cas& c : cases) {
    diagoptions o;
    std::string error;
    EXPECT_FALSE(parsediag(c.args, o, error));
    EXPECT_EQ(error, c.error);
  }
}

} // namespace
} // namespace cloudcollapse
