// The regular pass of the neighbour scheme on the fast path against the plain path, bit for bit:
// the totals, the list's part, the count and the list, for stars at every place in a register of
// four, radii that take none, some or every star, and lists that overflow their width; the
// passes of several stars at once, one a lane, against each star's pass alone on the plain path,
// also with stars that are not finite; the list force on both paths; and the start-up's nearest
// stars and snap from every star.
#include "engine/nbforce.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "engine/startsnaps.hpp"
#include "engine/steprule.hpp"
#include "support/bits.hpp"

namespace cloudcollapse {
namespace {

// n stars in a unit cube with speeds up to 1 and unequal masses, from a fixed generator; the
// last star sits on the first one's place, so a pair at distance zero is in the sums. Lists of
// `listwidth` entries a star, empty.
particles cube(std::size_t n, std::size_t listwidth = 0) {
  std::mt19937_64 bits(20260);
  const auto unit = [&] { return static_cast<double>(bits() >> 11) * 0x1p-53 * 2.0 - 1.0; };
  particles p(n, listwidth);
  p.n = static_cast<std::int32_t>(n);
  p.eps2 = 1e-4;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      p.pos[i][k] = unit();
      p.vel[i][k] = unit();
    }
    p.mass[i] = (1.5 + unit()) / static_cast<double>(n);
  }
  p.pos[n - 1] = p.pos[0];
  return p;
}

TEST(Regularpass, TheSameBitsOnBothPaths) {
  if (!avx2supported()) GTEST_SKIP() << "no AVX2 on this processor";
  constexpr double everywhere = std::numeric_limits<double>::infinity();
  // 37 stars: nine whole registers and one of a single star.
  const particles p = cube(37);
  struct cas {
    std::size_t star;
    double r2;
    std::size_t width;
  };
  const cas cases[] = {
      {0, 0.0, 8},         // no star within: the list stays empty
      {0, 0.3, 36},        // the first star, with its twin at distance zero in the last register
      {5, 0.3, 36},        // inside a register
      {36, 0.3, 36},       // alone in the last register
      {35, 0.5, 36},       // in the last whole register
      {17, 0.5, 4},        // more within than the list holds: the count goes on
      {21, everywhere, 36} // every other star within
  };
  for (const cas c : cases) {
    std::vector<std::int32_t> plainlist(c.width, -1), fastlist(c.width, -1);
    const regularsums a =
        regularpass(p, c.star, c.r2, plainlist.data(), c.width, kernelpath::plain);
    const regularsums b = regularpass(p, c.star, c.r2, fastlist.data(), c.width, kernelpath::fast);
    const auto where = [&] { return testing::Message() << "star " << c.star << ", r2 " << c.r2; };
    EXPECT_TRUE(bits::same(a.f, b.f)) << where();
    EXPECT_TRUE(bits::same(a.fd, b.fd)) << where();
    EXPECT_TRUE(bits::same(a.fi, b.fi)) << where();
    EXPECT_TRUE(bits::same(a.fid, b.fid)) << where();
    EXPECT_EQ(a.count, b.count) << where();
    EXPECT_EQ(plainlist, fastlist) << where();
    if (c.r2 > 0.0) {
      EXPECT_GT(a.count, 0u) << where();
    }
  }
}

// A star's list force on the fast path against the plain loop, bit for bit: lists of every
// length around a register of four, the stars in any order, the star's twin at distance zero,
// and lists much longer than the distance the list's stars are asked for ahead of their terms.
TEST(Listforce, TheSameBitsOnBothPaths) {
  if (!avx2supported()) GTEST_SKIP() << "no AVX2 on this processor";
  // Stars 1 .. count, in order.
  const auto every = [](std::int32_t count) {
    std::vector<std::int32_t> list(static_cast<std::size_t>(count));
    std::iota(list.begin(), list.end(), 1);
    return list;
  };
  const std::vector<std::vector<std::int32_t>> lists = {
      {},                                   // no neighbours: zero force
      {36},                                 // the twin at distance zero alone
      {3, 1, 2},                            // fewer than a register, out of order
      {1, 2, 3, 36},                        // one whole register
      {1, 5, 9, 13, 17},                    // a register and one more
      {30, 2, 29, 3, 28, 4, 27, 5, 26, 36}, // two registers and a padded one
      every(36),                            // far longer than the stars asked for ahead
      every(35),                            // the same, ending in a padded register
  };
  for (const std::vector<std::int32_t>& list : lists) {
    particles p = cube(37, 36); // star 0's list is the case
    p.nbcount[0] = static_cast<std::int32_t>(list.size());
    std::copy(list.begin(), list.end(), &p.nblist[0]);
    vec3 f0, fd0, f1, fd1;
    listforce(p, 0, f0, fd0, kernelpath::plain);
    listforce(p, 0, f1, fd1, kernelpath::fast);
    EXPECT_TRUE(bits::same(f0, f1)) << list.size() << " neighbours";
    EXPECT_TRUE(bits::same(fd0, fd1)) << list.size() << " neighbours";
    if (list.size() > 1) {
      EXPECT_NE(f0, (vec3{0.0, 0.0, 0.0})) << list.size() << " neighbours";
    }
  }
}

// The nearest stars' squared distances on both paths against all of them sorted: every place of
// the star in a register, last registers of one, three and four stars, the twin at distance
// zero; one, a few and every other star kept, and (400 stars) kept ones cut back as more come.
TEST(Neareststars, KeepTheSmallestDistances) {
  for (const std::size_t n : {37u, 39u, 40u, 400u}) {
    const particles p = cube(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<double> all;
      for (std::size_t j = 0; j < n; ++j) {
        if (j != i) all.push_back(sqdistance(p, i, j));
      }
      std::sort(all.begin(), all.end());
      for (const std::size_t keep : {std::size_t{1}, std::size_t{6}, n - 1}) {
        for (const kernelpath path : {kernelpath::plain, kernelpath::fast}) {
          if (path == kernelpath::fast && !avx2supported()) continue;
          std::vector<double> got;
          nearest(p, i, keep, got, path);
          std::sort(got.begin(), got.end());
          EXPECT_EQ(got, std::vector<double>(all.begin(),
                                             all.begin() + static_cast<std::ptrdiff_t>(keep)))
              << "star " << i << " of " << n << ", " << keep << " kept, "
              << (path == kernelpath::fast ? "fast" : "plain") << " path";
        }
      }
    }
  }
}

// The start-up snaps from all the others on both paths against startsnap, bit for bit, on the
// neighbour scheme's test cube: every place of a star in a register of four, last registers of
// one, three and four stars, a star and its twin at distance zero.
TEST(Startsnaps, TheSameBitsAsStartsnapOnTheCube) {
  if (!avx2supported()) GTEST_SKIP() << "no AVX2 on this processor";
  for (const std::size_t n : {37u, 39u, 40u}) {
    const particles p = cube(n);
    std::mt19937_64 bits(n);
    std::vector<vec3> acc(n);
    for (vec3& a : acc) {
      for (double& x : a) x = static_cast<double>(bits() >> 11) * 0x1p-53 - 0.5;
    }
    const std::vector<std::pair<std::size_t, std::size_t>> ranges = {
        {0, n}, {5, 6}, {5, 7}, {n - 3, n}, {1, 5}, {n - 1, n}};
    for (const auto& [from, to] : ranges) {
      for (const kernelpath path : {kernelpath::plain, kernelpath::fast}) {
        std::vector<vec3> got(to - from);
        startsnaps(p, from, to, acc.data(), got, path);
        for (std::size_t i = from; i < to; ++i) {
          EXPECT_TRUE(bits::same(startsnap(p, i, acc.data()), got[i - from]))
              << "star " << i << " of [" << from << ", " << to << "), " << n << " stars";
        }
      }
    }
  }
}

// Several stars' passes at once, each star with its radius^2, sharing one list width.
struct passstar {
  std::size_t i;
  double r2;
};
struct passcase {
  std::vector<passstar> stars;
  std::size_t width;
};

// The passes of c's stars at once on `path` against each one's plain pass alone, bit for bit
// (any NaN like any other), and the same counts and lists.
void expectownpassbits(const particles& p, const passcase& c, kernelpath path) {
  const std::size_t count = c.stars.size();
  std::vector<std::vector<std::int32_t>> lists(count, std::vector<std::int32_t>(c.width, -1));
  std::vector<passof> jobs;
  for (std::size_t l = 0; l < count; ++l) {
    jobs.push_back({c.stars[l].i, c.stars[l].r2, lists[l].data()});
  }
  std::vector<regularsums> got(count);
  regularpasses(p, jobs, c.width, got, path);
  for (std::size_t l = 0; l < count; ++l) {
    std::vector<std::int32_t> alone(c.width, -1);
    const regularsums want =
        regularpass(p, c.stars[l].i, c.stars[l].r2, alone.data(), c.width, kernelpath::plain);
    const auto where = [&] {
      return testing::Message() << "star " << c.stars[l].i << " of " << count << " on the "
                                << (path == kernelpath::fast ? "fast" : "plain") << " path";
    };
    EXPECT_TRUE(bits::same(want.f, got[l].f)) << where();
    EXPECT_TRUE(bits::same(want.fd, got[l].fd)) << where();
    EXPECT_TRUE(bits::same(want.fi, got[l].fi)) << where();
    EXPECT_TRUE(bits::same(want.fid, got[l].fid)) << where();
    EXPECT_EQ(want.count, got[l].count) << where();
    EXPECT_EQ(alone, lists[l]) << where();
  }
}

// Several stars' passes at once, on both paths, against each one's plain pass alone: one to four
// stars, neighbours in j and far apart, in any order, a star and its twin at distance zero, each
// with a radius of its own (none, some, every star within; a list that overflows its width).
TEST(Regularpasses, EachStarHasItsOwnPassBits) {
  constexpr double everywhere = std::numeric_limits<double>::infinity();
  const particles p = cube(37);
  const std::vector<passcase> cases = {
      {{{5, 0.3}}, 36},                       // one star alone
      {{{5, 0.3}, {6, 0.5}}, 36},             // two neighbours in j: one cut after another
      {{{36, 0.3}, {0, 0.3}, {17, 0.0}}, 36}, // twins at distance zero; an empty list
      {{{3, 0.5}, {2, 0.3}, {1, everywhere}, {0, 0.4}}, 36}, // a whole register of them, backwards
      {{{17, 0.5}, {21, everywhere}, {30, 0.2}, {9, 0.6}}, 4}, // lists that overflow the width
      {{{35, 0.1}, {12, 0.9}, {24, 0.3}, {36, 0.2}}, 8},
  };
  for (const kernelpath path : {kernelpath::plain, kernelpath::fast}) {
    if (path == kernelpath::fast && !avx2supported()) continue;
    for (const passcase& c : cases) expectownpassbits(p, c, path);
  }
}

// Stars that are not finite take the plain pass's lists and counts on both paths: a distance
// that is NaN (two stars at the same infinite place) or infinite is below no radius, not even an
// infinite one, and a radius^2 that is NaN holds no star; a velocity that is NaN leaves its
// distance, and so the list, as it was.
TEST(Regularpasses, StarsNotFiniteAsThePlainPass) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  particles p = cube(37);
  p.pos[7][0] = inf;
  p.pos[8] = p.pos[7];
  p.vel[20][1] = nan;
  const std::vector<passcase> cases = {
      {{{7, inf}, {8, 0.5}, {3, inf}, {20, 0.5}}, 36}, // the infinite stars' own passes
      {{{9, inf}, {6, nan}}, 36},                      // a padded register; a NaN radius
      {{{19, 0.6}, {21, inf}, {0, 0.3}}, 8},           // beside the NaN velocity; overflow
  };
  for (const kernelpath path : {kernelpath::plain, kernelpath::fast}) {
    if (path == kernelpath::fast && !avx2supported()) continue;
    for (const passcase& c : cases) expectownpassbits(p, c, path);
  }
  // The plain pass itself: an infinite radius leaves out the two infinite stars alone.
  std::vector<std::int32_t> list(36);
  EXPECT_EQ(regularpass(p, 3, inf, list.data(), 36, kernelpath::plain).count, 34u);
  EXPECT_EQ(regularpass(p, 7, inf, list.data(), 36, kernelpath::plain).count, 0u);
}

} // namespace
} // namespace cloudcollapse
