// A run whose forces are shared among processes: one process of several, pretended in this one,
// gets the run of a single process bit for bit.
#include "engine/ranks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/cloudrun.hpp"
#include "engine/ffdot.hpp"
#include "support/bits.hpp"

namespace cloudcollapse {
namespace {

// Rank `me` of `count` ranks, whose exchange computes what the other ranks would have sent with
// ffdot, star by star: a range this process should have computed and did not keeps what the
// last block left there, and the run shows it. It also checks that the entries are cut into
// ranges of whole groups that cover the block once.
class pretend final : public rankshare {
public:
  pretend(int count, int me, double exchange) : all(count), mine(me), cost(exchange) {}
  int ranks() const override { return all; }
  int rank() const override { return mine; }
  // With `flip`, a cost that changes whenever it is asked, free and then too dear for any block
  // in turn, as a learnt cost may change between any two blocks.
  double exchangecost() const override {
    return flip && ++asked % 2 == 0 ? std::numeric_limits<double>::infinity() : cost;
  }
  void exchange(particles& p, std::size_t count, const rangetime&) override {
    // The start-up's exchange, the first of a run, is of every star in order; later ones are of
    // a block's due stars.
    const bool startup = exchanges++ == 0;
    std::size_t next = 0;
    for (int r = 0; r < all; ++r) {
      const range g = rankrange(count, r, all);
      EXPECT_EQ(g.from, next);
      if (g.to < count) {
        EXPECT_EQ(g.to % 4, 0u);
      }
      next = g.to;
      if (r == mine) continue;
      for (std::size_t l = g.from; l < g.to; ++l) {
        const int i = startup ? static_cast<int>(l) : p.due[l];
        ffdot(p, i, p.fnew[l], p.fdnew[l]);
      }
    }
    EXPECT_EQ(next, count);
  }
  // The neighbour scheme's exchange (nbshare_test.cpp): never asked on the direct scheme.
  void exchangeparts(std::span<double>, std::span<const std::size_t>, const rangetime&) override {
    ADD_FAILURE() << "the direct scheme exchanged the neighbour scheme's numbers";
  }
  int exchanges = 0;
  bool flip = false;

private:
  mutable int asked = 0;
  int all, mine;
  double cost;
};

// The snapshots of a run, and how many of its blocks had more than one group of due stars.
std::vector<particles> snapshots(const runparams& q, const runcontext& c,
                                 std::int64_t& groupedblocks) {
  std::vector<particles> snaps;
  particles p(static_cast<std::size_t>(q.stars));
  groupedblocks = 0;
  simulate(
      p, q, c, [&](const particles& s, const runcount&) { snaps.push_back(s); },
      [&] {
        groupedblocks += p.ndue > 4;
        return false;
      });
  return snaps;
}

TEST(Ranks, EveryRankOfASharedRunHasTheSingleProcessRun) {
  struct cas {
    std::int32_t stars;
    double tfinal;
    int threads;
  };
  const cas cases[] = {{5, 1, 1}, {100, 1, 1}, {1000, 0, 1}, {1001, 0, 1}, {100, 0.5, 3}};
  for (const cas& c : cases) {
    runparams q{1.0, c.tfinal, 0.1, 12345};
    q.stars = c.stars;
    runcontext alone;
    alone.crew = team(c.threads);
    std::int64_t blocks = 0;
    const std::vector<particles> one = snapshots(q, alone, blocks);
    for (const int ranks : {2, 3, 4}) {
      for (int rank = 0; rank < ranks; ++rank) {
        pretend share(ranks, rank, 0.0);
        runcontext among = alone;
        among.ranks = &share;
        std::int64_t sharedblocks = 0;
        const std::vector<particles> many = snapshots(q, among, sharedblocks);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t k = 0; k < one.size(); ++k) {
          EXPECT_EQ(bits::differences(one[k], many[k]), "")
              << c.stars << " stars, rank " << rank << " of " << ranks << ", snapshot " << k;
        }
        // With a free exchange every block of more than one group is shared, and the start-up,
        // on one thread; on several, a block whose share would get fewer threads may not be.
        const std::int64_t most = sharedblocks + (c.stars > 4);
        if (c.threads == 1) {
          EXPECT_EQ(share.exchanges, most);
        } else {
          EXPECT_GT(share.exchanges, most / 2);
          EXPECT_LE(share.exchanges, most);
        }
      }
    }
  }
}

// Whether a block is shared may change from one block to the next (the cost is learnt during
// the run): the shared blocks and the ones done whole mix, and the run is the same.
TEST(Ranks, ACostThatChangesDuringTheRunKeepsTheRun) {
  runparams q{1.0, 1.0, 0.1, 12345};
  q.stars = 200;
  std::int64_t blocks = 0;
  const std::vector<particles> one = snapshots(q, {}, blocks);
  for (int rank = 0; rank < 3; ++rank) {
    pretend share(3, rank, 0.0);
    share.flip = true;
    runcontext c;
    c.ranks = &share;
    std::int64_t grouped = 0;
    const std::vector<particles> many = snapshots(q, c, grouped);
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
      EXPECT_EQ(bits::differences(one[k], many[k]), "") << "rank " << rank << ", snapshot " << k;
    }
    EXPECT_GT(share.exchanges, 10);
    EXPECT_LT(share.exchanges, grouped); // some blocks were done whole
  }
}

// The learnt cost of an exchange: the start's figure until the run says otherwise, then the
// lowest recent transfer over the pace of a pair term: a transfer held up now and then leaves
// it be, dear ones that go on raise it to theirs, a cheap one lowers it at once, and without
// exchanges it comes down to the lowest one seen.
TEST(Ranks, TheCostOfAnExchangeFollowsTheRecentTransfers) {
  struct note {
    int count;
    double transfer, pace; // a transfer of 0: a stretch of blocks without an exchange
  };
  struct cas {
    std::vector<note> notes;
    double cost; // within 1 %
  };
  const double start = 1e-5;
  const cas cases[] = {
      {{}, start / pairseconds},                                     // the start's figure
      {{{400, 1e-5, 1e-9}}, 1e4},                                    // the pace of a pair term
      {{{1, 1e-3, 2e-9}}, start * (1 + 1 / sharecost::rise) / 2e-9}, // one held up: a little
      {{{50, 1e-5, 2e-9}, {1, 1e-3, 2e-9}, {50, 1e-5, 2e-9}}, 5e3},  // ... and forgotten
      {{{400, 1e-3, 2e-9}}, 5e5},                                    // dear ones that go on
      {{{400, 1e-3, 2e-9}, {1, 2e-6, 2e-9}}, 1e3},                   // a cheap one at once
  };
  for (const cas& c : cases) {
    sharecost s(start);
    for (const note& n : c.notes) {
      for (int k = 0; k < n.count; ++k) {
        if (n.transfer > 0) {
          s.note(n.transfer, n.pace);
        } else {
          s.unheard();
        }
      }
    }
    EXPECT_NEAR(s.cost(), c.cost, c.cost * 0.01) << c.notes.size() << " runs of notes";
  }
}

// Blocks too small to gain are done whole on every rank: no exchange at all.
TEST(Ranks, BlocksThatWouldNotGainAreNotShared) {
  runparams q{1.0, 1.0, 0.1, 12345};
  pretend share(3, 1, std::numeric_limits<double>::infinity());
  runcontext c;
  c.ranks = &share;
  std::int64_t blocks = 0;
  snapshots(q, c, blocks);
  EXPECT_GT(blocks, 0);
  EXPECT_EQ(share.exchanges, 0);
}

TEST(Ranks, ABlockIsSharedWhenTheBusiestRankSavesMoreThanTheExchange) {
  struct cas {
    double work;
    std::size_t groups;
    int threads, sharethreads, ranks;
    double exchange;
    bool shared;
  };
  const cas cases[] = {
      {1e6, 100, 1, 1, 1, 0, false},      // one rank has nothing to share with
      {1e6, 100, 1, 1, 2, 4.9e5, true},   // half the work saved, just above the exchange
      {1e6, 100, 1, 1, 2, 5.1e5, false},  // ... just below it
      {1e6, 101, 1, 1, 2, 4.9e5, true},   // the busiest rank has 51 of 101 groups ...
      {1e6, 101, 1, 1, 2, 4.96e5, false}, // ... and saves less than half
      {1e6, 100, 4, 4, 2, 1.2e5, true},   // on 4 threads a rank saves an eighth
      {1e6, 100, 4, 4, 2, 1.3e5, false},
      {1e6, 100, 4, 2, 2, 1, false}, // a share on fewer threads than the whole gains nothing
      {1e6, 1, 1, 1, 4, 0, false},   // one group cannot be shared, even for free
      {1e6, 3, 1, 1, 4, 0, true},    // three can, among three of the four
      {3e3, 4, 0, 0, 4, 2e3, true},  // no thread count is one thread
      {0, 0, 1, 1, 4, 0, false},     // nothing to do
  };
  for (const cas& c : cases) {
    EXPECT_EQ(rankworth(c.work, c.groups, c.threads, c.sharethreads, c.ranks, c.exchange), c.shared)
        << c.work << " " << c.groups << " " << c.threads << " " << c.sharethreads << " " << c.ranks
        << " " << c.exchange;
  }
}

} // namespace
} // namespace cloudcollapse
