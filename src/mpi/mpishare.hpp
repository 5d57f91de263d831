// The exchange of a run shared among the processes of an MPI communicator: each process sends
// the new accelerations and jerks of its range of a block's due stars and receives everyone
// else's, in one collective call (MPI_Allgatherv), so that every process holds the forces of
// every due star. A few words of each process ride along with it: whether it wants the run to
// stop, so that all of them stop after the same block, and what its previous exchange and its
// pair terms took, from which every process learns the same cost of an exchange (see
// sharecost), so that all of them go on sharing the same blocks.
#pragma once

#include <mpi.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ranks.hpp"

namespace cloudcollapse {

class mpishare final : public rankshare {
public:
  // For runs of up to `stars` stars over the processes of `comm` (every process calls this at
  // the same time: it times a few exchanges, see exchangecost). `wish` is this process's own
  // stop request, set at any time (a signal handler, say). For the benchmarks that weigh the
  // rule: a `cost` of 0 or more is taken as the exchange's cost for the whole run instead of the
  // measured one, and `learn` false keeps the measured one for the whole run.
  mpishare(MPI_Comm comm, std::size_t stars, const std::atomic<bool>& wish, double cost = -1,
           bool learn = true);

  int ranks() const override { return size; }
  int rank() const override { return me; }
  double exchangecost() const override { return cost; }
  void exchange(particles& p, std::size_t count, const rangetime& mine) override;
  void exchangeparts(std::span<double> data, std::span<const std::size_t> ends,
                     const rangetime& mine) override;

  // Asked on every process after every block (a run's stop request): whether the processes
  // agreed to stop, from the words of this block's exchange, or, after `pollevery` blocks
  // without one, from a message of its own. Once true it stays true.
  bool stopagreed();
  static constexpr int pollevery = 16;

  // What the exchanges have cost so far: how many, and the seconds spent in them (the wait for
  // the slowest process included).
  std::int64_t exchanges = 0;
  double seconds = 0;
  // The cost measured at the start, in pair terms.
  double startcost = 0;

  // The most stars a shared run may have: each process sends `perstar` numbers per due star
  // (6 on the direct scheme), counted in a C int.
  static std::size_t maxshared(int ranks, std::size_t perstar = doublesperstar);

  // The numbers a due star's entry carries (its acceleration and jerk), and the bytes per star
  // of the buffers the exchange sends and receives them in.
  static constexpr std::size_t doublesperstar = 6;
  static constexpr std::uint64_t bytesperstar = 2 * doublesperstar * sizeof(double);

private:
  // The words of this process after its `own` numbers in sendbuf; the exchange of the parts of
  // counts and displs; and what every process's words say, from the parts in recvbuf.
  void gather(std::size_t own, const rangetime& mine);
  MPI_Comm comm;
  int size = 1, me = 0;
  double cost = 0; // in pair terms, the same on every process
  bool learn = true;
  sharecost learnt;
  recentmean pace;  // this process's seconds of a pair term in its own ranges
  double last = -1; // the seconds of this process's previous exchange
  const std::atomic<bool>& wish;
  bool exchanged = false, agreed = false;
  int quiet = 0; // blocks since the last word was heard
  std::vector<int> counts, displs;
  std::vector<double> sendbuf, recvbuf;
};

} // namespace cloudcollapse
