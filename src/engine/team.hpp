// The threads of a run, and how the work of a block is shared among them.
//
// Threads split stars, never a sum. A piece of work is a range of stars (or of a block's due
// stars) cut into consecutive parts; each part is done whole, by one thread, with the kernels that
// run on one thread, so every star's sums still run over j in increasing order in one thread and
// a run gives the same bits on any number of threads.
//
// A team is a value the run carries in its context (see context.hpp): nothing about threads is
// global. A team of one is the calling thread alone. A larger team is lent workers of its own by
// the process's pool (team_pool.cpp) for as long as the team, or a copy of it, lives, so that
// several runs at once each have the threads they were given. The program links the serial
// implementation (team_serial.cpp), whose teams are always the calling thread alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cloudcollapse {

// The most threads one team may have (the pool numbers the parts of a piece of work in 16 bits).
inline constexpr int maxteam = 4096;

// The threads this process may run on (its CPU affinity); 1 for the serial implementation.
int teamdefault();

// What one pass of the other loops costs per star, in pair terms of the force loop (about 2 ns
// each; measured, see bench/README.md).
inline constexpr double predictcost = 0.7;   // selection and prediction of one star
inline constexpr double correctcost = 5.0;   // correction of one due star
inline constexpr double potentialcost = 1.0; // one term of the potential energy

class crew; // the workers a team was lent (team_pool.cpp)

class team {
public:
  // The calling thread alone.
  team() = default;
  // The calling thread and threads - 1 workers (threads is clamped to [1, maxteam]); the serial
  // implementation gives the calling thread alone.
  explicit team(int threads);

  // How many threads the team has, the caller's among them.
  int size() const { return nthreads; }

  // How many threads `work` is worth, at most `parts` and at most size(). Work is counted in pair
  // terms of the force loop; other loops state their cost in that unit (above).
  int threadsfor(double work, std::size_t parts) const;

  // Runs fn(ctx, part) for part = 0 .. parts-1 on up to `parts` threads of the team (the
  // caller's among them) and returns when all are done. With one part it is a plain call.
  void run(int parts, void (*fn)(void*, int), void* ctx) const;

  // How many pieces of work have been shared with this team's workers (forks and joins), for the
  // benchmarks: a count of the workers' crew, which may go on from an earlier team's, so take its
  // difference over the work of interest. The pool counts them; the serial and OpenMP teams say 0.
  std::uint64_t splits() const;

  // Starts now every thread of the team, so that a run finds out, before it touches its outputs,
  // that the system cannot give them: std::system_error, as from std::thread (EAGAIN when there
  // is no memory for their stacks).
  void start() const {
    run(
        nthreads, [](void*, int) {}, nullptr);
  }

  // The same with any callable: body(part).
  template <class Body>
  void run(int parts, Body&& body) const {
    run(
        parts, [](void* c, int part) { (*static_cast<Body*>(c))(part); },
        static_cast<void*>(&body));
  }

  // body(thread, from, to) over [0, count) in chunks handed out one after the other to whichever
  // of `threads` threads is free, so that a thread the system holds back does not hold up the
  // others. The chunks shrink as the work runs out (each is the rest over twice the threads, in
  // whole multiples of `grain`, at least one), so that the threads finish close together: a
  // fixed size leaves, at the end, up to a whole chunk on one thread while the others wait.
  // `thread` numbers the threads from 0. Every item is in exactly one chunk, whatever the timing.
  template <class Body>
  void chunks(int threads, std::size_t count, std::size_t grain, Body&& body) const;

  // Two passes in one piece of work on `threads` threads. First first(part) for part = 0 ..
  // parts-1, each claimed by whichever thread comes first; once all are done, the thread that
  // finished the last one calls between(), which returns how many items the second pass has;
  // then second(thread, from, to) over [0, count) in chunks of whole multiples of `grain`, handed
  // out and shrinking as in chunks(). A thread that finds no part of the first pass left waits
  // for the parts the others have claimed and for between(), which are running: never for a
  // thread that has not turned up. One fork and join instead of two, for work whose second pass
  // needs what the first found and wrote (a block's forces need its due stars and every star's
  // predicted position). `thread` numbers the threads from 0.
  template <class First, class Between, class Second>
  void twopass(int threads, int parts, First&& first, Between&& between, std::size_t grain,
               Second&& second) const;

private:
  int nthreads = 1;
  std::shared_ptr<crew> workers; // null for the calling thread alone
};

// [from, to) of part `part` of `parts` over `count` items cut at multiples of `grain`: the parts
// differ by at most one grain, and in order they cover every item once.
struct range {
  std::size_t from, to;
};
inline range partof(std::size_t count, std::size_t grain, int part, int parts) {
  const std::size_t grains = (count + grain - 1) / grain;
  const auto k = static_cast<std::size_t>(part), m = static_cast<std::size_t>(parts);
  const std::size_t a = grains * k / m * grain, b = grains * (k + 1) / m * grain;
  return {a < count ? a : count, b < count ? b : count};
}

namespace teamwork {

// Claims chunks of [0, count) from `next`, each the rest over `share` in whole multiples of
// `grain` (at least one), and runs body(from, to) on each until none is left.
template <class Body>
void claim(std::atomic<std::size_t>& next, std::size_t count, std::size_t grain, std::size_t share,
           Body&& body) {
  std::size_t from = next.load(std::memory_order_relaxed);
  for (;;) {
    if (from >= count) return;
    const std::size_t rest = (count - from + share - 1) / share;
    const std::size_t size = (rest + grain - 1) / grain * grain;
    const std::size_t to = size < count - from ? from + size : count;
    if (next.compare_exchange_weak(from, to, std::memory_order_relaxed)) {
      body(from, to);
      from = next.load(std::memory_order_relaxed);
    }
  }
}

// One turn of a wait for work other running threads have claimed: a pause of the processor, and
// every so often (counted in `turns`) a yield, so that a thread the system holds back gets the
// core it needs to finish.
void waitturn(unsigned& turns);

} // namespace teamwork

template <class Body>
void team::chunks(int threads, std::size_t count, std::size_t grain, Body&& body) const {
  if (threads <= 1) {
    if (count > 0) body(0, std::size_t{0}, count);
    return;
  }
  std::atomic<std::size_t> next{0};
  const std::size_t share = 2 * static_cast<std::size_t>(threads);
  run(threads, [&](int thread) {
    teamwork::claim(next, count, grain, share,
                    [&](std::size_t from, std::size_t to) { body(thread, from, to); });
  });
}

template <class First, class Between, class Second>
void team::twopass(int threads, int parts, First&& first, Between&& between, std::size_t grain,
                   Second&& second) const {
  if (threads <= 1 || parts < 1) {
    for (int part = 0; part < parts; ++part) first(part);
    const std::size_t count = between();
    if (count > 0) second(0, std::size_t{0}, count);
    return;
  }
  std::atomic<int> nextpart{0}, donepart{0};
  std::atomic<bool> ready{false};
  std::atomic<std::size_t> next{0};
  std::size_t count = 0; // written by between's thread before `ready`
  const std::size_t share = 2 * static_cast<std::size_t>(threads);
  run(threads, [&](int thread) {
    for (int part = nextpart.fetch_add(1, std::memory_order_relaxed); part < parts;
         part = nextpart.fetch_add(1, std::memory_order_relaxed)) {
      first(part);
      // The last part's thread acquires every other part's writes, and releases them with its
      // own and between()'s through `ready`.
      if (donepart.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
        count = between();
        ready.store(true, std::memory_order_release);
      }
    }
    for (unsigned turns = 0; !ready.load(std::memory_order_acquire);) teamwork::waitturn(turns);
    teamwork::claim(next, count, grain, share,
                    [&](std::size_t from, std::size_t to) { second(thread, from, to); });
  });
}

} // namespace cloudcollapse
