// The processes one run may be shared among, each holding the whole state.
//
// Every process predicts every star, corrects every due star and chooses every next step itself;
// only the forces of a block's due stars, the cost that grows as N^2, are shared: the due
// entries [0, count) are cut into one contiguous range per process, whole groups of four (the
// kernels' registers), and each process computes the forces of its own range, on its own team
// of threads, every star's sums over j in increasing order as always. An exchange then gives
// every process the new accelerations and jerks of every range, so that every process corrects
// the same stars from the same numbers and holds the same state after every block, bit for bit
// the state of a run in one process.
//
// The neighbour scheme shares its blocks the same way, with numbers of its own (nbshare.hpp).
//
// The engine knows no message library: a front end that runs one cloud over several processes
// gives its exchange in the run's context (see context.hpp and src/mpi). Without one, a run is a
// run in one process.
#pragma once

#include <cstddef>
#include <span>

#include "engine/team.hpp"
#include "record/particles.hpp"

namespace cloudcollapse {

// The nominal seconds of a pair term of the force loop (see team.hpp).
inline constexpr double pairseconds = 2e-9;

// What this process's range of a shared block took: its pair terms per thread and the seconds.
struct rangetime {
  double work = 0;
  double seconds = 0;
};

class rankshare {
public:
  virtual ~rankshare() = default;
  virtual int ranks() const = 0;
  virtual int rank() const = 0;
  // What one exchange costs, in pair terms of the force loop (see team.hpp): the same figure on
  // every process at every block, so that all of them share the same blocks.
  virtual double exchangecost() const = 0;
  // Called on every process at once, after each has written fnew and fdnew at the entries
  // rankrange(count, rank(), ranks()), which took it `mine`: on return every process holds them
  // at all of [0, count).
  virtual void exchange(particles& p, std::size_t count, const rangetime& mine) = 0;
  // The same for numbers the engine lays out itself (the neighbour scheme's, nbshare.hpp): rank
  // r's part is data[ends[r - 1], ends[r]) (ends[-1] = 0, ends.size() == ranks()). Called on
  // every process at once, after each has written its own part, which took it `mine`: on return
  // every process holds every part.
  virtual void exchangeparts(std::span<double> data, std::span<const std::size_t> ends,
                             const rangetime& mine) = 0;
};

// The entries of rank `rank` of `ranks` among `count` due entries: contiguous, whole groups of
// four but for the last, in rank order.
inline range rankrange(std::size_t count, int rank, int ranks) {
  return partof(count, 4, rank, ranks);
}

// Whether a block of `work` pair terms in `groups` groups of four gains by being shared among
// `ranks` processes. Done whole on every process it takes work / threads; shared, the busiest
// process has ceil(groups / ranks) of the groups, on `sharethreads` threads, and then the
// exchange. A block that would not gain is done whole on every process, without a message.
inline bool rankworth(double work, std::size_t groups, int threads, int sharethreads, int ranks,
                      double exchange) {
  if (ranks <= 1 || groups == 0) return false;
  const auto r = static_cast<std::size_t>(ranks);
  const double busiest = static_cast<double>((groups + r - 1) / r) / static_cast<double>(groups);
  const double whole = work / static_cast<double>(threads < 1 ? 1 : threads);
  const double shared =
      work * busiest / static_cast<double>(sharethreads < 1 ? 1 : sharethreads) + exchange;
  return shared < whole;
}

// Means of a run's recent figures, each note keeping 1 - 1/memory of the weight of the ones
// before, the first one (a prior) included.
class recentmean {
public:
  static constexpr double memory = 32;
  // Before any note, `value`, of the weight of `weight` notes.
  recentmean(double value, double weight) : sum(value * weight), weights(weight) {}
  void note(double value, double weight = 1) {
    constexpr double keep = 1 - 1 / memory;
    sum = keep * sum + value * weight;
    weights = keep * weights + weight;
  }
  double mean() const { return sum / weights; }

private:
  double sum, weights;
};

// What an exchange costs, in pair terms, learnt during a run: what the recent exchanges took
// the last process to arrive at each (it waited for no one: that is the transfer itself), over
// what a pair term takes in process 0's own ranges of late. Every process notes the same
// figures, which the exchanges bring it, so that all of them decide alike.
//
// The figure is the lowest transfer of late: each note lowers it to the note or lets it grow by
// 1/rise, so that a transfer held up now and then (a process put aside by the system in the
// middle of an exchange) leaves it be, while transfers that stay dear (a slower network, a
// bigger message than the start's) raise it to theirs within a few hundred exchanges, and the
// blocks that no longer gain are done whole on every process again. While no block is shared
// the figure comes down as slowly (unheard), no lower than the lowest transfer seen, so that
// sharing is tried again. The wait for a process that comes late is not counted: whether a block
// is shared or not, the processes meet at the next exchange or stop request, and the late one
// is as late.
class sharecost {
public:
  static constexpr double rise = 32;
  // Before any note: `start` seconds an exchange, a pair term at its nominal speed.
  explicit sharecost(double start) : transfer(start), lowest(start) {}
  void note(double transferseconds, double pairterm) {
    const double grown = transfer * (1 + 1 / rise);
    transfer = transferseconds < grown ? transferseconds : grown;
    if (transferseconds < lowest) lowest = transferseconds;
    pace = pairterm;
  }
  void unheard() {
    const double shrunk = transfer / (1 + 1 / rise);
    transfer = shrunk > lowest ? shrunk : lowest;
  }
  double cost() const { return transfer / pace; }

private:
  double transfer, lowest;
  double pace = pairseconds;
};

} // namespace cloudcollapse
