// cloudview's arguments.
#include "cloudview/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace cloudcollapse {
namespace {

TEST(ViewOptions, Arguments) {
  struct cas {
    std::vector<std::string_view> args;
    const char* input;
    const char* output;
    const char* error; // empty: accepted
  };
  const cas cases[] = {
      {{}, "evol.sal", "evol.html", ""},
      {{"run7/evol.sal"}, "run7/evol.sal", "evol.html", ""},
      {{"-o", "a.html", "b.sal"}, "b.sal", "a.html", ""},
      {{"b.sal", "-o", "--help.html"}, "b.sal", "--help.html", ""},
      {{"-"}, "-", "evol.html", ""},
      {{"-o"}, "", "", "-o needs the name of the page to write"},
      {{"-o", ""}, "", "", "the page's name is empty"},
      {{"a.sal", "b.sal"}, "", "", "one snapshot file at a time, not also b.sal"},
      {{"-x"}, "", "", "unknown option -x"},
  };
  for (const cas& c : cases) {
    viewoptions o;
    std::string error;
    const bool ok = parseview(c.args, o, error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ok, error.empty());
    if (!ok) continue;
    EXPECT_EQ(o.input, c.input);
    EXPECT_EQ(o.output, c.output);
  }
}

} // namespace
} // namespace cloudcollapse
