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
// The engine knows no message library: a front end that runs one cloud over several processes
// installs its exchange here (see src/mpi). Without one, a run is a run in one process.
#pragma once

#include <cstddef>

#include "integrator/team.hpp"
#include "run/particles.hpp"

namespace cloudcollapse {

class rankshare {
public:
  virtual ~rankshare() = default;
  virtual int ranks() const = 0;
  virtual int rank() const = 0;
  // What one exchange costs, in pair terms of the force loop (see team.hpp).
  virtual double exchangecost() const = 0;
  // Called on every process at once, after each has written fnew and fdnew at the entries
  // rankrange(count, rank(), ranks()): on return every process holds them at all of [0, count).
  virtual void exchange(particles& p, std::size_t count) = 0;
};

// The exchange the calling thread's runs use; null (the default) for a run in one process.
void useranks(rankshare* share);
rankshare* rankshared();

// The entries of rank `rank` of `ranks` among `count` due entries: contiguous, whole groups of
// four but for the last, in rank order.
inline range rankrange(std::size_t count, int rank, int ranks) {
  return partof(count, 4, rank, ranks);
}

// Whether a block worth `work` pair terms, done on `threads` threads in every process, gains by
// being shared among `ranks` processes: each process then saves (1 - 1/ranks) of its share of
// the work and pays one exchange. A block that would not gain is done whole on every process,
// without a message.
inline bool rankworth(double work, int threads, int ranks, double exchange) {
  if (ranks <= 1) return false;
  const double t = threads < 1 ? 1.0 : static_cast<double>(threads);
  return work / t * (1.0 - 1.0 / static_cast<double>(ranks)) > exchange;
}

} // namespace cloudcollapse
