// The build must not fuse multiply-adds: a*b + c rounded twice differs from one rounding here.
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Exactness, MultiplyAddIsRoundedTwice) {
  volatile double a = 1.0 + 0x1p-30, b = 1.0 - 0x1p-30, c = -1.0;
  const double product = a * b; // 1 - 2^-60 rounds to 1
  EXPECT_EQ(product + c, 0.0);
  EXPECT_EQ(a * b + c, 0.0) << "the compiler contracted a*b + c into a fused multiply-add";
  EXPECT_NE(std::fma(a, b, c), 0.0) << "the check itself is meaningful";
}

} // namespace
