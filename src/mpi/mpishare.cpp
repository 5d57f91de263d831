#include "mpi/mpishare.hpp"

#include <algorithm>
#include <climits>

namespace cloudcollapse {

namespace {

constexpr std::size_t doublesperstar = mpishare::doublesperstar;

// The words each process adds: its stop request, the seconds its previous exchange took (-1
// before the first), and what a pair term takes in its own ranges of late (see sharecost).
constexpr std::size_t words = 3;

} // namespace

std::size_t mpishare::maxshared(int ranks, std::size_t perstar) {
  return (static_cast<std::size_t>(INT_MAX) - words * static_cast<std::size_t>(ranks)) / perstar;
}

mpishare::mpishare(MPI_Comm c, std::size_t stars, const std::atomic<bool>& w, double fixed,
                   bool learning)
    : comm(c), learnt(0), pace(pairseconds, 1e5), wish(w) {
  MPI_Comm_size(comm, &size);
  MPI_Comm_rank(comm, &me);
  const auto ranks = static_cast<std::size_t>(size);
  counts.resize(ranks);
  displs.resize(ranks);
  sendbuf.resize(doublesperstar * stars + words);
  recvbuf.resize(doublesperstar * stars + words * ranks);

  // What an exchange of a small block costs here, where every process arrives at once: the
  // median of a run of them on rank 0 (a process that the system puts aside for a while, on a
  // busy machine, holds up a few of them), whose figure every process takes, so that all of them
  // share the same blocks. The first few only warm the connections up. The run then learns
  // what its exchanges cost (see sharecost), unless told not to.
  constexpr int warm = 10, timed = 51;
  std::vector<double> took;
  for (int k = 0; k < warm + timed; ++k) {
    const double start = MPI_Wtime();
    double word = 0;
    MPI_Allgather(&word, 1, MPI_DOUBLE, recvbuf.data(), 1, MPI_DOUBLE, comm);
    if (k >= warm) took.push_back(MPI_Wtime() - start);
  }
  std::nth_element(took.begin(), took.begin() + timed / 2, took.end());
  double median = took[timed / 2];
  MPI_Bcast(&median, 1, MPI_DOUBLE, 0, comm);
  learn = learning && fixed < 0;
  cost = fixed < 0 ? median / pairseconds : fixed;
  startcost = cost;
  learnt = sharecost(median);
}

void mpishare::exchange(particles& p, std::size_t count, const rangetime& mine) {
  for (int r = 0; r < size; ++r) {
    const range g = rankrange(count, r, size);
    const auto k = static_cast<std::size_t>(r);
    counts[k] = static_cast<int>(doublesperstar * (g.to - g.from) + words);
    displs[k] = static_cast<int>(doublesperstar * g.from + words * k);
  }
  const range own = rankrange(count, me, size);
  double* s = sendbuf.data();
  for (std::size_t l = own.from; l < own.to; ++l) {
    s = std::copy(p.fnew[l].begin(), p.fnew[l].end(), s);
    s = std::copy(p.fdnew[l].begin(), p.fdnew[l].end(), s);
  }
  gather(doublesperstar * (own.to - own.from), mine);
  for (int r = 0; r < size; ++r) {
    if (r == me) continue;
    const range g = rankrange(count, r, size);
    const double* q = recvbuf.data() + displs[static_cast<std::size_t>(r)];
    for (std::size_t l = g.from; l < g.to; ++l, q += doublesperstar) {
      std::copy(q, q + 3, p.fnew[l].begin());
      std::copy(q + 3, q + doublesperstar, p.fdnew[l].begin());
    }
  }
}

void mpishare::exchangeparts(std::span<double> data, std::span<const std::size_t> ends,
                             const rangetime& mine) {
  const auto from = [&](std::size_t r) { return r == 0 ? std::size_t{0} : ends[r - 1]; };
  const auto ranks = static_cast<std::size_t>(size);
  const auto k = static_cast<std::size_t>(me);
  for (std::size_t r = 0; r < ranks; ++r) {
    counts[r] = static_cast<int>(ends[r] - from(r) + words);
    displs[r] = static_cast<int>(from(r) + words * r);
  }
  // The buffers grow to the largest parts a run has exchanged, and stay.
  const std::size_t own = ends[k] - from(k);
  if (sendbuf.size() < own + words) sendbuf.resize(own + words);
  if (recvbuf.size() < data.size() + words * ranks) recvbuf.resize(data.size() + words * ranks);
  std::copy(data.begin() + static_cast<std::ptrdiff_t>(from(k)),
            data.begin() + static_cast<std::ptrdiff_t>(ends[k]), sendbuf.begin());
  gather(own, mine);
  for (std::size_t r = 0; r < ranks; ++r) {
    if (r == k) continue;
    const double* q = recvbuf.data() + displs[r];
    std::copy(q, q + (ends[r] - from(r)), data.begin() + static_cast<std::ptrdiff_t>(from(r)));
  }
}

void mpishare::gather(std::size_t own, const rangetime& mine) {
  double* s = sendbuf.data() + own;
  s[0] = wish.load(std::memory_order_relaxed) ? 1.0 : 0.0;
  s[1] = last;
  if (mine.work > 0) pace.note(mine.seconds / mine.work, mine.work);
  s[2] = pace.mean();

  const double start = MPI_Wtime();
  MPI_Allgatherv(sendbuf.data(), counts[static_cast<std::size_t>(me)], MPI_DOUBLE, recvbuf.data(),
                 counts.data(), displs.data(), MPI_DOUBLE, comm);
  last = MPI_Wtime() - start;
  seconds += last;
  exchanges += 1;

  double transfer = -1; // the previous exchange, as the process that came last to it felt it
  for (int r = 0; r < size; ++r) {
    const auto k = static_cast<std::size_t>(r);
    const double* q = recvbuf.data() + displs[k] + counts[k] - static_cast<int>(words);
    if (q[0] != 0) agreed = true;
    if (r == 0 || q[1] < transfer) transfer = q[1];
  }
  // Every process has the same words here: the same notes, the same cost, the same blocks
  // shared after this one.
  if (learn && transfer >= 0) {
    learnt.note(transfer, recvbuf[static_cast<std::size_t>(displs[0] + counts[0]) - 1]);
    cost = learnt.cost();
  }
  exchanged = true;
}

bool mpishare::stopagreed() {
  if (exchanged) {
    exchanged = false;
    quiet = 0;
    return agreed;
  }
  if (agreed || ++quiet < pollevery) return agreed;
  quiet = 0;
  int mine = wish.load(std::memory_order_relaxed) ? 1 : 0, any = 0;
  MPI_Allreduce(&mine, &any, 1, MPI_INT, MPI_LOR, comm);
  agreed = any != 0;
  // No exchange for a while, at the same block on every process: the learnt figure comes down
  // again, so that the run tries sharing again.
  if (learn) {
    learnt.unheard();
    cost = learnt.cost();
  }
  return agreed;
}

} // namespace cloudcollapse
