// The neighbour scheme: with lists that hold every other star it is the direct scheme; its
// bits do not depend on the team; its step structures keep their invariants.
#include "engine/nbstep.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/blockstep.hpp"
#include "engine/cloudrun.hpp"
#include "engine/predict.hpp"
#include "frontend/diagrun.hpp"
#include "support/bits.hpp"

namespace cloudcollapse {
namespace {

// Every snapshot state of a run of q on a record of its own, on `threads` threads.
std::vector<particles> snapshots(const runparams& q, int threads = 1,
                                 kernelpath path = kernelpath::fast) {
  runcontext c;
  c.crew = team(threads);
  c.path = path;
  particles p(static_cast<std::size_t>(q.stars), listwidth(q));
  std::vector<particles> s;
  simulate(p, q, c, [&](const particles& x, const runcount&) { s.push_back(x); });
  return s;
}

runparams cloud(std::int32_t stars, std::int32_t seed, double tfinal) {
  runparams q{1.0, tfinal, 0.1, seed};
  q.stars = stars;
  q.eps2 = 1e-4;
  q.virial = 0.5;
  q.steps = steprule::aarseth;
  return q;
}

// The largest distance between the two records' positions and velocities.
double apart(const particles& a, const particles& b) {
  double d = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(a.n); ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      d = std::max({d, std::fabs(a.pos[i][k] - b.pos[i][k]), std::fabs(a.vel[i][k] - b.vel[i][k])});
    }
  }
  return d;
}

// A list that holds every other star leaves the regular part an exact zero: the run is the
// direct scheme's under the same step rules, to rounding (the steps are chosen from the same
// estimates).
TEST(Neighbours, ListsOfEveryStarAreTheDirectScheme) {
  struct cas {
    std::int32_t stars, seed;
    double tfinal;
  };
  for (const cas c : {cas{2, 3, 2.0}, cas{3, 11, 1.0}, cas{64, 7, 1.0}, cas{200, 5, 0.5}}) {
    const runparams direct = cloud(c.stars, c.seed, c.tfinal);
    runparams nb = direct;
    nb.scheme = forcescheme::neighbours;
    nb.nbtarget = c.stars; // more than the other stars: every list holds them all
    const std::vector<particles> want = snapshots(direct), got = snapshots(nb);
    ASSERT_EQ(got.size(), want.size()) << c.stars << " stars";
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_LE(apart(want[k], got[k]), 1e-12) << c.stars << " stars, snapshot " << k;
      EXPECT_EQ(got[k].time, want[k].time);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(c.stars); ++i) {
      EXPECT_EQ(got.back().nbcount[i], c.stars - 1);
      EXPECT_EQ(bits::same(got.back().fr[i], vec3{}), true) << "star " << i;
    }
  }
}

// The lists in increasing index within their width, the irregular step a power-of-two share of
// the regular one, both in step with the block structure, after a run whose lists change.
TEST(Neighbours, ListsAndStepStructuresKeepTheirInvariants) {
  runparams q = cloud(300, 9, 1.0);
  q.scheme = forcescheme::neighbours;
  q.nbtarget = 12;
  const particles p = snapshots(q).back();
  const auto width = static_cast<std::size_t>(p.nbwidth);
  ASSERT_EQ(width, 24u);
  for (std::size_t i = 0; i < 300; ++i) {
    const auto count = static_cast<std::size_t>(p.nbcount[i]);
    ASSERT_LE(count, width) << "star " << i;
    for (std::size_t l = 0; l < count; ++l) {
      const std::int32_t j = p.nblist[i * width + l];
      EXPECT_NE(static_cast<std::size_t>(j), i);
      if (l > 0) {
        EXPECT_LT(p.nblist[i * width + l - 1], j) << "star " << i;
      }
    }
    EXPECT_LE(p.step[i], p.rstep[i]) << "star " << i;
    EXPECT_EQ(std::fmod(p.tr0[i], p.rstep[i]), 0.0) << "star " << i;
    EXPECT_EQ(std::fmod(p.t0[i], p.step[i]), 0.0) << "star " << i;
    EXPECT_LE(p.t0[i] + p.step[i], p.tr0[i] + p.rstep[i]) << "star " << i;
  }
}

// The energy error of a run in equilibrium and of a cold collapse at most twice the direct
// scheme's at the same eta, with the default neighbours (round(sqrt N)).
TEST(Neighbours, KeepTheEnergyAsWellAsTheDirectScheme) {
  struct cas {
    double virial, tfinal;
  };
  for (const cas c : {cas{0.5, 1.0}, cas{0.0, 1.0}}) {
    runparams direct = cloud(1000, 7, c.tfinal);
    direct.virial = c.virial;
    direct.interval = 0.125;
    runparams nb = direct;
    nb.scheme = forcescheme::neighbours;
    runcontext ctx;
    ctx.crew = team(teamdefault());
    const auto worst = [&](const runparams& q) {
      particles p(static_cast<std::size_t>(q.stars), listwidth(q));
      diagref ref;
      tablerun(
          p, q, ctx, '\t', [](const std::string&, double) {}, [](const particles&) {}, ref);
      return ref.worst;
    };
    const double d = worst(direct), n = worst(nb);
    EXPECT_GT(d, 0.0);
    EXPECT_LE(n, 2.0 * d) << "Q = " << c.virial << ": |dE/E| " << n << " against " << d;
  }
}

// The scheme's arithmetic pinned: the irregular and regular steps, the regular corrector and
// the lists' changes of a small run, as exact values of its last state (seed 5, 80 stars, lists
// of 8, to t = 1.25). Any change to an operation or its order shows here.
TEST(Neighbours, ArithmeticIsPinned) {
  runparams q = cloud(80, 5, 1.0);
  q.scheme = forcescheme::neighbours;
  q.nbtarget = 8;
  const particles p = snapshots(q).back();
  struct pin {
    std::size_t star;
    vec3 pos0, vel0;
  };
  const pin pins[] = {
      {0,
       {-0x1.4c05cc64f9908p-1, 0x1.3dd868134755cp-2, -0x1.f1e1265d9648ap-3},
       {0x1.fac56be0a3e53p-3, -0x1.0787357f13ff9p-1, -0x1.15f7702370f81p-2}},
      {41,
       {0x1.11663093091e6p-3, -0x1.db11c5959ec61p-2, -0x1.6ed00062da20ep-5},
       {-0x1.bd1afbb2767d5p-1, 0x1.ab50c3b7d784p-2, -0x1.92ffecabe25e1p-3}},
      {79,
       {-0x1.a02ee1e1ea05cp-2, -0x1.88b571267a368p-2, 0x1.2432420550269p-2},
       {-0x1.af3297d805cc6p-3, -0x1.bf3a17f70358fp-4, -0x1.1ee12b6193bb7p-1}},
  };
  for (const pin& x : pins) {
    EXPECT_TRUE(bits::same(p.pos0[x.star], x.pos0)) << "star " << x.star;
    EXPECT_TRUE(bits::same(p.vel0[x.star], x.vel0)) << "star " << x.star;
  }
  EXPECT_EQ(p.pairs, 771713);
}

// Threads split the due stars, never a sum: the same bits for any team.
TEST(Neighbours, TheSameBitsForAnyTeam) {
  runparams q = cloud(1000, 4, 0.5);
  q.scheme = forcescheme::neighbours;
  const std::vector<particles> one = snapshots(q, 1);
  for (const int threads : {3, 7}) {
    const std::vector<particles> many = snapshots(q, threads);
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
      EXPECT_EQ(bits::differences(one[k], many[k]), "") << threads << " threads, snapshot " << k;
    }
  }
}

// The regular pass on AVX2 and the plain loops: the same bits (1,001 stars: a register of one
// at the end), in equilibrium and in a cold collapse.
TEST(Neighbours, TheSameBitsOnBothPaths) {
  for (const double virial : {0.5, 0.0}) {
    runparams q = cloud(1001, 6, 0.5);
    q.virial = virial;
    q.scheme = forcescheme::neighbours;
    const std::vector<particles> plain = snapshots(q, 1, kernelpath::plain);
    const std::vector<particles> fast = snapshots(q, 1, kernelpath::fast);
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
      EXPECT_EQ(bits::differences(plain[k], fast[k]), "") << "Q = " << virial << ", snapshot " << k;
    }
  }
}

// A block of irregular steps alone predicts only its due stars and their neighbours: block by
// block, the run is the one whose every star is predicted before each block, once both are
// settled; and a snapshot's record holds every star predicted to its time.
TEST(Neighbours, PredictTheStarsTheyRead) {
  runparams q = cloud(600, 13, 0.5);
  q.scheme = forcescheme::neighbours;
  q.nbtarget = 10;
  runcontext c;
  particles p(static_cast<std::size_t>(q.stars), listwidth(q));
  startrun(p, q, c);
  const auto n = static_cast<std::size_t>(q.stars);
  std::size_t subsets = 0;
  for (int block = 0; block < 400; ++block) {
    particles every = p;
    every.time = every.tmin;
    predict(every, 0, n, kernelpath::plain);
    particles before = p;
    hblock(p, c);
    hblock(every, c);
    // The stars whose places the block left as they were.
    std::size_t kept = 0;
    for (std::size_t j = 0; j < n; ++j) kept += bits::same(p.pos[j], before.pos[j]) ? 1u : 0u;
    subsets += kept > 0 ? 1 : 0;
    particles settled = p;
    nbsettle(settled, c);
    nbsettle(every, c);
    ASSERT_EQ(bits::differences(settled, every), "") << "block " << block;
  }
  EXPECT_GT(subsets, 100u); // most blocks predicted a part of the cloud
  // At a snapshot every star not corrected now is where its history puts it.
  for (const particles& x : snapshots(q)) {
    particles y;
    predictto(x, x.time, y);
    for (std::size_t j = 0; j < n; ++j) {
      if (x.t0[j] == x.time) continue; // corrected now: its place is pos0
      EXPECT_TRUE(bits::same(x.pos[j], y.pos[j]) && bits::same(x.vel[j], y.vel[j]))
          << "star " << j << " at " << x.time;
    }
  }
}

} // namespace
} // namespace cloudcollapse
