// No exception leaves cloudview without a word: memory running out, or any other failure, is a
// message and status 1.
#include "cloudview/guard.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace cloudcollapse {
namespace {

TEST(Guard, AnExceptionIsAMessageAndStatusOne) {
  struct cas {
    std::function<int()> body;
    int status;
    const char* message;
  };
  const cas cases[] = {
      {[] { return 0; }, 0, ""},
      {[] { return 2; }, 2, ""},
      {[]() -> int { throw std::bad_alloc(); }, 1, "cloudview: out of memory; nothing written\n"},
      {[]() -> int { throw std::runtime_error("a fault"); }, 1,
       "cloudview: a fault; nothing written\n"},
      {[]() -> int { throw 7; }, 1, "cloudview: an unknown failure; nothing written\n"},
  };
  for (const cas& c : cases) {
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(guarded(c.body, err), c.status);
    std::rewind(err);
    char buf[256] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, err);
    std::fclose(err);
    EXPECT_EQ(std::string(buf, n), c.message);
  }
}

} // namespace
} // namespace cloudcollapse
