// Whole runs, compared exactly: the snapshot file byte for byte and the full integrator state bit
// for bit. These pin the arithmetic of the whole program; a change in the last bit of any
// operation, or in the order of a sum, shows up here.
#include "program/driver.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cloudrun.hpp"
#include "support/bits.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

TEST(Run, ExampleFileByteForByte) {
  const std::string file = scenes::runfile(scenes::example);
  const std::string expected = scenes::readfile(scenes::datapath("example-run.sal"));
  ASSERT_EQ(file.size(), expected.size());
  EXPECT_TRUE(file == expected) << "the example run's file differs from the reference";
}

TEST(Run, SnapshotTimes) {
  struct cas {
    runparams q;
    std::vector<double> times;
    const char* why;
  };
  std::vector<double> quarters;
  for (int k = 0; k <= 25; ++k) quarters.push_back(0.25 * k);
  const cas cases[] = {
      {scenes::example, quarters, "every quarter up to the first past the final time"},
      {{100.0, 6.0, 0.1, 12345}, {0, 2, 4, 6, 8}, "steps of 1 to 32: tnext lags behind"},
      {{1.0, -1.0, 0.1, 12345}, {0}, "a negative final time: the start only"},
      {{1.0, 0.0, 0.1, 12345}, {0, 0.25}, "final time 0: the start and one more"},
  };
  for (const auto& c : cases) EXPECT_EQ(scenes::snaptimes(c.q), c.times) << c.why;
}

TEST(Run, SeedsThatGiveTheSameRun) {
  const auto file = [](std::int32_t seed) { return scenes::runfile({1.0, 1.0, 0.1, seed}); };
  EXPECT_TRUE(file(12345) == file(-12345)) << "s and -s";
  EXPECT_TRUE(file(0) == file(1)) << "0 initialises as 1";
  EXPECT_FALSE(file(12345) == file(12346));
}

// A record that held a longer run starts the next one from a fresh clock: the same snapshots, bit
// for bit, as a new record (a reused clock ended the second run at its first snapshot).
TEST(Run, ARecordReusedForAnotherRunStartsAfresh) {
  const auto snaps = [](particles& p, const runparams& q) {
    std::vector<particles> s;
    simulate(p, q, {}, [&](const particles& x, const runcount&) { s.push_back(x); });
    return s;
  };
  particles fresh, reused;
  runparams longer = scenes::example;
  longer.tfinal = 2.0;
  snaps(reused, longer);
  const runparams q{1.0, 0.5, 0.1, 777};
  const std::vector<particles> want = snaps(fresh, q), got = snaps(reused, q);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(bits::differences(want[k], got[k]), "") << "snapshot " << k;
  }
}

TEST(Run, WideStepsStillEndAfterTheFinalTime) {
  // Every star of a radius-100 cloud has a step of 1 or more; the radius-0 cloud has no forces
  // at all, so every star keeps the largest step.
  EXPECT_EQ(scenes::snaptimes({0.0, 6.0, 0.1, 12345}), (std::vector<double>{0, 64}));
  EXPECT_EQ(scenes::snaptimes({0.0, 6.0, 0.0, 12345}), (std::vector<double>{0, 64}));
}

// The snapshot interval only samples a run: it bounds no step, so runs whose last snapshots fall
// at one time end there with the same record, bit for bit, pair terms included, on either force
// scheme. A final time equal to the interval ends the run at twice it: the snapshot at the final
// time is not past it.
TEST(Run, TheSnapshotIntervalOnlySamplesTheRun) {
  struct cas {
    double interval, tfinal;
  };
  const cas cases[] = {{0.015625, 0.234375}, {0.125, 0.125}, {0.25, 0.125}}; // each ends at 0.25
  for (const forcescheme scheme : {forcescheme::direct, forcescheme::neighbours}) {
    runparams q{1.0, 0, 0.1, 21};
    q.stars = 300;
    q.eps2 = 1e-4;
    q.virial = 0.5;
    q.steps = steprule::aarseth;
    q.scheme = scheme;
    std::vector<particles> ends;
    for (const cas& c : cases) {
      q.interval = c.interval;
      q.tfinal = c.tfinal;
      particles p(static_cast<std::size_t>(q.stars), listwidth(q));
      simulate(p, q, {}, [](const particles&, const runcount&) {});
      EXPECT_EQ(p.time, 0.25) << "interval " << c.interval << ", final time " << c.tfinal;
      ends.push_back(p);
    }
    for (std::size_t k = 1; k < ends.size(); ++k) {
      EXPECT_EQ(bits::differences(ends[0], ends[k]), "")
          << (scheme == forcescheme::direct ? "direct" : "neighbours") << ", interval "
          << cases[k].interval << " against " << cases[0].interval;
    }
  }
}

// One star's full state as the reference file lists it.
struct starstate {
  std::vector<double> v; // the 26 columns after the star number
};

struct refsnap {
  double time = 0, tnext = 0, tmin = 0;
  long blocks = 0, corrections = 0;
  std::vector<starstate> stars;
};

std::map<int, refsnap> readstate(const std::string& path) {
  std::ifstream in(path);
  std::map<int, refsnap> snaps;
  refsnap* cur = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# snapshot ", 0) == 0) {
      std::istringstream s(line.substr(11));
      int k;
      refsnap r;
      std::string w;
      s >> k >> w >> r.time >> w >> r.tnext >> w >> r.tmin >> w >> r.blocks >> w >> r.corrections;
      cur = &snaps[k];
      *cur = r;
    } else if (!line.empty() && line[0] != '#' && cur) {
      std::istringstream s(line);
      int star;
      s >> star;
      starstate st;
      std::string tok;
      while (s >> tok) st.v.push_back(std::strtod(tok.c_str(), nullptr));
      cur->stars.push_back(st);
    }
  }
  return snaps;
}

TEST(Run, ExampleStateBitForBit) {
  const auto ref = readstate(scenes::datapath("example-state.txt"));
  ASSERT_EQ(ref.size(), 3u);
  particles p;
  int k = 0;
  long blocks = 0, corrections = 0;
  int compared = 0;
  simulate(p, scenes::example, {}, [&](const particles& s, const runcount& c) {
    blocks += c.blocks;
    corrections += c.corrections;
    const auto it = ref.find(k++);
    if (it == ref.end()) return;
    const refsnap& r = it->second;
    ++compared;
    EXPECT_EQ(s.time, r.time);
    EXPECT_EQ(s.tnext, r.tnext);
    EXPECT_EQ(s.tmin, r.tmin);
    EXPECT_EQ(blocks, r.blocks);
    EXPECT_EQ(corrections, r.corrections);
    ASSERT_EQ(r.stars.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
      const std::vector<double>& v = r.stars[i].v;
      ASSERT_EQ(v.size(), 26u);
      std::vector<double> got;
      const auto put = [&](const vec3& x) { got.insert(got.end(), x.begin(), x.end()); };
      put(s.pos[i]);
      put(s.vel[i]);
      got.push_back(s.step[i]);
      got.push_back(s.t0[i]);
      put(s.pos0[i]);
      put(s.vel0[i]);
      put(s.fhalf[i]);
      put(s.fdot6[i]);
      put(s.f2dot[i]);
      put(s.f3dot[i]);
      EXPECT_EQ(got, v) << "time " << s.time << " star " << i + 1;
    }
  });
  EXPECT_EQ(compared, 3);
}

} // namespace
} // namespace cloudcollapse
