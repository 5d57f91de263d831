// The team of threads: runs are the same bits on any number of threads, and the team's pieces
// cover their work once.
#include "engine/team.hpp"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include "engine/cloudrun.hpp"
#include "engine/teampolicy.hpp"
#include "support/bits.hpp"

namespace cloudcollapse {
namespace {

TEST(Team, PartsCoverEveryItemOnceInOrder) {
  for (std::size_t count : {0u, 1u, 3u, 4u, 5u, 17u, 100u, 1001u}) {
    for (int parts : {1, 2, 3, 7, 16}) {
      std::size_t next = 0;
      for (int k = 0; k < parts; ++k) {
        const range r = partof(count, 4, k, parts);
        EXPECT_EQ(r.from, next) << count << " " << parts;
        EXPECT_LE(r.from, r.to);
        if (r.to < count) {
          EXPECT_EQ(r.to % 4, 0u) << "cut at a whole group";
        }
        next = r.to;
      }
      EXPECT_EQ(next, count) << count << " " << parts;
    }
  }
}

TEST(Team, ChunksAreHandedOutOnce) {
  const team crew(4);
  std::vector<std::atomic<int>> seen(1003);
  std::atomic<int> uncut{0};
  crew.chunks(4, seen.size(), 8, [&](int, std::size_t from, std::size_t to) {
    if (from % 8 != 0) uncut.fetch_add(1); // a chunk must begin at a whole group
    for (std::size_t i = from; i < to; ++i) seen[i].fetch_add(1);
  });
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].load(), 1) << i;
  EXPECT_EQ(uncut.load(), 0);
}

// Two passes in one piece of work: every part of the first is done once, the step between them
// runs once, after all of the first (it sees every part's plain stores, as the collection of a
// block's due stars reads what the selection wrote), and the second hands out each of the items
// between() gave once, in whole groups, each chunk seeing all of the first pass.
TEST(Team, TwoPassesDoEachPartOnceAndTheSecondSeesAllOfTheFirst) {
  struct cas {
    int parts;
    std::size_t second;
    int threads;
  };
  const cas cases[] = {{4, 517, 4}, {7, 1003, 7}, {3, 0, 3}, {7, 5, 7}, {5, 40, 1}, {0, 9, 3}};
  const team crew(7);
  constexpr std::size_t items = 1000; // of the first pass, cut into the parts
  for (const cas& c : cases) {
    for (int round = 0; round < 20; ++round) {
      std::vector<int> written(items, 0);
      std::vector<std::atomic<int>> seen(c.second);
      std::atomic<int> uncut{0}, early{0}, between{0};
      const auto complete = [&] {
        for (std::size_t i = 0; c.parts > 0 && i < items; ++i) {
          if (written[i] != 1) return false;
        }
        return true;
      };
      crew.twopass(
          c.threads, c.parts,
          [&](int part) {
            const range r = partof(items, 4, part, c.parts);
            for (std::size_t i = r.from; i < r.to; ++i) written[i] += 1;
          },
          [&] {
            if (!complete()) early.fetch_add(1);
            between.fetch_add(1);
            return c.second;
          },
          8,
          [&](int thread, std::size_t from, std::size_t to) {
            if (from % 8 != 0 || thread < 0 || thread >= std::max(c.threads, 1)) {
              uncut.fetch_add(1);
            }
            if (!complete() || between.load() != 1) early.fetch_add(1);
            for (std::size_t i = from; i < to; ++i) seen[i].fetch_add(1);
          });
      for (std::size_t i = 0; c.parts > 0 && i < items; ++i) {
        ASSERT_EQ(written[i], 1) << c.parts << " parts, item " << i;
      }
      for (std::size_t i = 0; i < c.second; ++i) {
        ASSERT_EQ(seen[i].load(), 1) << c.second << " items, item " << i;
      }
      EXPECT_EQ(between.load(), 1) << c.parts << " parts";
      EXPECT_EQ(uncut.load(), 0) << c.parts << " parts, " << c.second << " items";
      EXPECT_EQ(early.load(), 0) << "a later step ran before the first pass was done";
    }
  }
}

TEST(Team, WorkTooSmallStaysOnOneThread) {
  EXPECT_EQ(threadsfor(100 * joincost, 1, 16), 1) << "one part cannot be shared";
  EXPECT_EQ(threadsfor(3 * joincost, 100, 16), 1) << "below 4 join costs a thread saves nothing";
  EXPECT_EQ(threadsfor(4 * joincost, 100, 16), 2);
  EXPECT_EQ(threadsfor(1e12, 100, 16), 16) << "never more than the team";
  EXPECT_EQ(threadsfor(1e12, 5, 16), 5) << "never more than the parts";
  EXPECT_EQ(threadsfor(1e12, 100, 1), 1);
}

// Whole runs of clouds of several sizes on 1, 2, 3, 7 and every thread: the same state, bit for
// bit, at every snapshot.
TEST(Team, RunsAreTheSameOnAnyNumberOfThreads) {
  struct cas {
    std::int32_t stars;
    double tfinal;
    steprule steps = steprule::program;
    std::optional<double> virial = std::nullopt;
  };
  const cas cases[] = {{1, 2},
                       {2, 2},
                       {5, 2},
                       {1000, 0.25},
                       {3001, 0.0},
                       {1500, 1.0}, // blocks of every size, each one piece of work
                       {1000, 0.25, steprule::aarseth},
                       {1000, 0.25, steprule::aarseth, 0.0}}; // the start-up from the snap
  std::vector<int> counts = {2, 3, 7, teamdefault()};
  for (const cas& c : cases) {
    runparams q;
    q.radius = 1;
    q.tfinal = c.tfinal;
    q.vmax = 0.1;
    q.seed = 12345;
    q.stars = c.stars;
    q.steps = c.steps;
    q.virial = c.virial;
    const auto states = [&](int threads) {
      runcontext ctx;
      ctx.crew = team(threads);
      std::vector<particles> snaps;
      particles p(static_cast<std::size_t>(c.stars));
      simulate(p, q, ctx, [&](const particles& s, const runcount&) { snaps.push_back(s); });
      return snaps;
    };
    const std::vector<particles> one = states(1);
    ASSERT_GE(one.size(), 2u);
    for (const int threads : counts) {
      const std::vector<particles> many = states(threads);
      ASSERT_EQ(many.size(), one.size()) << c.stars << " stars, " << threads << " threads";
      for (std::size_t k = 0; k < one.size(); ++k) {
        EXPECT_EQ(bits::differences(one[k], many[k]), "")
            << c.stars << " stars, " << threads << " threads, snapshot " << k;
      }
    }
  }
}

// Runs on threads of their own, each with a team, at the same time: every part of every piece of
// work is done once, by some thread, and none waits for ever for the others.
TEST(Team, TeamsOfSeveralCallersAtOnceDoEveryPartOnce) {
  constexpr int callers = 4, pieces = 2000, parts = 5;
  std::vector<std::thread> threads;
  std::vector<long> sums(callers, 0);
  for (int c = 0; c < callers; ++c) {
    threads.emplace_back([&, c] {
      const team crew(parts);
      for (int k = 0; k < pieces; ++k) {
        std::atomic<int> seen[parts] = {};
        crew.run(parts, [&](int part) { seen[part].fetch_add(1); });
        for (const auto& s : seen) sums[static_cast<std::size_t>(c)] += s.load();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const long s : sums) EXPECT_EQ(s, long{pieces} * parts);
}

// An idle team holds no core: after a piece of work its workers spin briefly, then sleep.
TEST(Team, IdleWorkersSleep) {
  const team crew(teamdefault());
  crew.run(teamdefault(), [](int) {});
  std::this_thread::sleep_for(std::chrono::milliseconds(50)); // past the spinning
  const auto cpu = [] {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  const double before = cpu();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(cpu() - before, 0.03) << "CPU seconds used by an idle process in 0.3 s";
}

} // namespace
} // namespace cloudcollapse
