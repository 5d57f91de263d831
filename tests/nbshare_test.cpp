// The neighbour scheme shared among processes: one process of several, the others pretended in
// this one, gets the run of a single process bit for bit, and the cut of a block gives every
// process about an equal share of its pair terms.
#include "engine/nbshare.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/cloudrun.hpp"
#include "engine/ranks.hpp"
#include "support/bits.hpp"

namespace cloudcollapse {
namespace {

// Rank `me` of `count` processes of a run on `run`, whose exchange finds the other ranks' parts
// on a copy of the record as they hold it then: every star's list and sums are there but for
// this rank's own new lists, which the other ranks' sums do not read. It checks that the parts
// are in rank order and end at the end of the numbers, and that each rank's share of a block's
// pair terms is within one entry's of an equal share.
class pretend final : public rankshare {
public:
  pretend(const particles& p, int count, int me) : run(p), all(count), mine(me) {}
  int ranks() const override { return all; }
  int rank() const override { return mine; }
  // With `flip`, free and then too dear for any block in turn, as a learnt cost may change.
  double exchangecost() const override {
    return flip && ++asked % 2 == 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  void exchange(particles&, std::size_t, const rangetime&) override {
    ADD_FAILURE() << "the neighbour scheme exchanged the direct scheme's forces";
  }
  void exchangeparts(std::span<double> data, std::span<const std::size_t> ends,
                     const rangetime&) override {
    particles other = run;
    const auto n = static_cast<std::size_t>(other.n);
    const std::size_t lists = nbstartwords(nbpart::lists, static_cast<std::size_t>(other.nbwidth));
    const nbpart kind = other.time > 0             ? nbpart::block
                        : data.size() == lists * n ? nbpart::lists
                                                   : nbpart::steps;
    EXPECT_EQ(ends.size(), static_cast<std::size_t>(all));
    EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end()));
    EXPECT_EQ(ends.back(), data.size());
    if (kind == nbpart::block) {
      const nbcut cut = nbcutfor(other, all);
      std::int64_t total = 0, most = 0;
      for (std::size_t l = 0; l < cut.first.back(); ++l) {
        const auto i = static_cast<std::size_t>(other.due[l]);
        const std::int64_t w = other.nbcount[i] + 1 + (nbregular(other, i) ? other.n - 1 : 0);
        total += w;
        most = std::max(most, w);
      }
      for (const std::int64_t w : cut.work) {
        EXPECT_LT(std::llabs(w * all - total), most * all) << "a share of " << w << " of " << total;
      }
    }
    for (int r = 0; r < all; ++r) {
      if (r != mine) nbfindpart(other, team(), kernelpath::fast, kind, r, all, data);
    }
    ++exchanges[static_cast<std::size_t>(kind)];
  }
  std::int64_t exchanges[3] = {0, 0, 0}; // of the start-up's lists and steps, of blocks
  bool flip = false;

private:
  const particles& run;
  mutable int asked = 0;
  int all, mine;
};

runparams cold(std::int32_t stars, double tfinal) {
  runparams q{1.0, tfinal, 0.1, 12345};
  q.stars = stars;
  q.eps2 = 1e-4;
  q.virial = 0;
  q.steps = steprule::aarseth;
  q.scheme = forcescheme::neighbours;
  return q;
}

// Every snapshot of a run of q on p, and how many blocks it had.
std::vector<particles> snapshots(particles& p, const runparams& q, const runcontext& c,
                                 std::int64_t& blocks) {
  std::vector<particles> snaps;
  blocks = 0;
  simulate(
      p, q, c, [&](const particles& s, const runcount&) { snaps.push_back(s); },
      [&] {
        ++blocks;
        return false;
      });
  return snaps;
}

TEST(NeighboursShared, EveryRankHasTheSingleProcessRun) {
  struct cas {
    std::int32_t stars;
    int threads, ranks;
    bool flip;
  };
  const cas cases[] = {{300, 1, 3, false},
                       {300, 3, 2, false},
                       {300, 1, 3, true},
                       {301, 3, 3, true},
                       {9, 1, 3, false}};
  for (const cas& c : cases) {
    const runparams q = cold(c.stars, 0.3);
    runcontext alone;
    alone.crew = team(c.threads);
    particles p(static_cast<std::size_t>(q.stars), listwidth(q));
    std::int64_t blocks = 0;
    const std::vector<particles> one = snapshots(p, q, alone, blocks);
    for (int rank = 0; rank < c.ranks; ++rank) {
      const std::string what = std::to_string(c.stars) + " stars, " + std::to_string(c.threads) +
                               " threads, rank " + std::to_string(rank) + " of " +
                               std::to_string(c.ranks) + (c.flip ? ", changing cost" : "");
      particles mine(static_cast<std::size_t>(q.stars), listwidth(q));
      pretend share(mine, c.ranks, rank);
      share.flip = c.flip;
      runcontext among = alone;
      among.ranks = &share;
      std::int64_t sharedblocks = 0;
      const std::vector<particles> many = snapshots(mine, q, among, sharedblocks);
      ASSERT_EQ(many.size(), one.size()) << what;
      for (std::size_t k = 0; k < one.size(); ++k) {
        EXPECT_EQ(bits::differences(one[k], many[k]), "") << what << ", snapshot " << k;
      }
      // Free exchanges share both start-up passes and most blocks (not those of one star); a
      // cost that changes leaves some blocks whole.
      EXPECT_EQ(share.exchanges[0] + share.exchanges[1], c.flip ? 1 : 2) << what;
      EXPECT_GT(share.exchanges[2], sharedblocks / 4) << what;
      if (c.flip) {
        EXPECT_LT(share.exchanges[2], sharedblocks) << what;
      }
    }
  }
}

} // namespace
} // namespace cloudcollapse
