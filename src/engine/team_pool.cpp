// The team of threads: a pool of workers that claim the parts of a piece of work.
//
// Why not the compiler's OpenMP runtime: its workers spin at every barrier for a count fixed when
// the library loads (an environment variable, never a call), and on a machine whose other cores
// are busy a team of all cores then ran many times slower than a team of a few (bench/README.md);
// its passive policy sleeps at once and pays a wake-up per thread at every block. Two rules here
// keep a run fast on a shared machine:
//
//  - The caller never waits for a worker that has not turned up. A part is claimed by whoever
//    comes first, the caller included, so a worker the system holds back leaves its parts to the
//    others; the caller waits only for parts that a running thread has claimed.
//  - A worker spins for a short, bounded time after each piece of work, so that the next block
//    finds it awake, and then sleeps in the kernel until the next piece: an idle team holds no
//    core once the run is over.
//
// Each team is lent a crew of workers of its own by the process's pool and gives it back when
// the team (and every copy of it) is gone, so several runs at once, each with its team, each run
// on the threads they were given. One piece of work runs at a time in a crew; should two threads
// use one team at once, the second does its parts itself: the parts and their order of sums are
// the same, so are the bits.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/team.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace cloudcollapse {

namespace {

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// How long a worker stays awake after a piece of work, and how long the caller spins before it
// sleeps while claimed parts finish. Blocks of a run come every few to a few hundred
// microseconds; longer gaps (output, a snapshot's diagnostics) end in a sleep.
constexpr auto spinfor = std::chrono::microseconds(50);

// Spins until ready() or the time is up; true when ready.
template <class Ready>
bool spinuntil(Ready&& ready) {
  const auto until = std::chrono::steady_clock::now() + spinfor;
  for (;;) {
    for (int k = 0; k < 64; ++k) {
      if (ready()) return true;
      relax();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
  }
}

// A child made by fork has none of its parent's threads: a crew made before the fork starts
// workers of its own at its next piece of work (counted by this generation of the process).
std::atomic<unsigned> forks{0};

} // namespace

class crew {
public:
  crew() = default;
  crew(const crew&) = delete;
  crew& operator=(const crew&) = delete;

  // Ends the workers: a new generation with no parts wakes them, and they see `quit`.
  ~crew() {
    if (born != forks.load(std::memory_order_relaxed)) {
      // A child of a fork: the parent's workers are not in this process.
      static_cast<void>(new std::vector<std::thread>(std::move(threads)));
      return;
    }
    quit.store(true, std::memory_order_seq_cst);
    gen = (gen + 1) & 0xffffffffu;
    ticket.store(gen << 32, std::memory_order_seq_cst);
    ticket.notify_all();
    for (std::thread& t : threads) t.join();
  }

  // Runs fn(ctx, part) for every part, on the caller and up to `helpers` workers.
  void run(int parts, int helpers, void (*fn)(void*, int), void* ctx) {
    std::unique_lock<std::mutex> own(busy, std::try_to_lock);
    if (!own.owns_lock()) {
      for (int part = 0; part < parts; ++part) fn(ctx, part);
      return;
    }
    grow(helpers);
    // (Only the holder of `busy` writes the count.)
    shared.store(shared.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    job.fn.store(fn, std::memory_order_relaxed);
    job.ctx.store(ctx, std::memory_order_relaxed);
    job.done.store(0, std::memory_order_relaxed);
    // Publishing the ticket starts the piece: a worker that claims a part of this generation sees
    // the fields above.
    gen = (gen + 1) & 0xffffffffu;
    // (Both sides seq_cst: either a worker about to sleep sees the new ticket, or the caller sees
    // that worker among the sleepers and wakes it.)
    ticket.store(gen << 32 | static_cast<std::uint64_t>(parts) << 16, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) > 0) ticket.notify_all();
    work(gen);
    // Wait for the parts other threads claimed: they are running, so spin first.
    const auto finished = [&] { return job.done.load(std::memory_order_acquire) == parts; };
    if (!spinuntil(finished)) {
      for (int d = job.done.load(std::memory_order_acquire); d != parts;
           d = job.done.load(std::memory_order_acquire)) {
        job.done.wait(d, std::memory_order_acquire);
      }
    }
  }

  std::uint64_t splits() const { return shared.load(std::memory_order_relaxed); }

private:
  struct piece {
    std::atomic<void (*)(void*, int)> fn{nullptr};
    std::atomic<void*> ctx{nullptr};
    std::atomic<int> done{0};
  };

  // Claims and runs parts of generation g until none is left. The ticket holds the generation,
  // the number of parts and the next part to hand out, so a claim is one compare-and-swap and a
  // late worker can never claim a part of a piece that has moved on.
  void work(std::uint64_t g) {
    std::uint64_t t = ticket.load(std::memory_order_acquire);
    for (;;) {
      const std::uint64_t parts = t >> 16 & 0xffff, next = t & 0xffff;
      if (t >> 32 != g || next >= parts) return;
      if (!ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
        continue;
      }
      // The piece cannot end before this part is done, so its fields stay as published.
      job.fn.load(std::memory_order_relaxed)(job.ctx.load(std::memory_order_relaxed),
                                             static_cast<int>(next));
      if (job.done.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<int>(parts)) {
        job.done.notify_one();
      }
      t = ticket.load(std::memory_order_acquire);
    }
  }

  void worker() {
    std::uint64_t seen = ticket.load(std::memory_order_acquire) >> 32;
    for (;;) {
      // (`quit` is set before the generation that ends the crew, so a worker that has seen that
      // generation, or started after it, sees `quit` here.)
      if (quit.load(std::memory_order_seq_cst)) return;
      const auto fresh = [&] { return ticket.load(std::memory_order_acquire) >> 32 != seen; };
      if (!spinuntil(fresh)) {
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        for (std::uint64_t t = ticket.load(std::memory_order_seq_cst); t >> 32 == seen;
             t = ticket.load(std::memory_order_seq_cst)) {
          ticket.wait(t, std::memory_order_seq_cst);
        }
        sleepers.fetch_sub(1, std::memory_order_relaxed);
      }
      seen = ticket.load(std::memory_order_acquire) >> 32;
      work(seen);
    }
  }

  // Starts workers until there are `want` of them. They live as long as the crew, asleep when
  // there is no work.
  void grow(int want) {
    const unsigned now = forks.load(std::memory_order_relaxed);
    if (born != now) {
      born = now;
      static_cast<void>(new std::vector<std::thread>(std::move(threads)));
      threads.clear();
    }
    while (static_cast<int>(threads.size()) < want) threads.emplace_back([this] { worker(); });
  }

  std::mutex busy;
  piece job;
  std::atomic<std::uint64_t> ticket{0};
  std::atomic<int> sleepers{0};
  std::atomic<bool> quit{false};
  std::atomic<std::uint64_t> shared{0}; // pieces of work run with workers
  std::uint64_t gen = 0;                // the caller's copy of the ticket's generation
  std::vector<std::thread> threads;
  unsigned born = forks.load(std::memory_order_relaxed);
};

namespace {

// The crew no team holds, kept with its workers asleep for the next team. One is kept, so that
// runs one after the other reuse their threads while the process holds no more threads than
// its teams of the moment need: the crew of a team that ends while another crew is idle ends
// with its workers.
class pool {
public:
  crew* take() {
    const std::lock_guard<std::mutex> l(m);
    crew* c = idle;
    idle = nullptr;
    return c ? c : new crew;
  }
  void give(crew* c) {
    {
      const std::lock_guard<std::mutex> l(m);
      if (!idle) {
        idle = c;
        return;
      }
    }
    delete c;
  }

private:
  std::mutex m;
  crew* idle = nullptr;
};

// The pool of the process, made at its first use and never destroyed (the workers of its crews
// may still be asleep when the process ends). A child made by fork starts a pool of its own.
std::atomic<pool*> current{nullptr};

pool& thepool() {
  pool* p = current.load(std::memory_order_acquire);
  if (p != nullptr) return *p;
  static const int forkhandler = ::pthread_atfork(nullptr, nullptr, [] {
    current.store(nullptr, std::memory_order_relaxed);
    forks.fetch_add(1, std::memory_order_relaxed);
  });
  (void)forkhandler;
  auto* made = new pool;
  if (current.compare_exchange_strong(p, made, std::memory_order_acq_rel)) return *made;
  delete made; // another thread made it first
  return *p;
}

} // namespace

team::team(int n) : nthreads(n < 1 ? 1 : n < maxteam ? n : maxteam) {
  if (nthreads > 1) workers.reset(thepool().take(), [](crew* c) { thepool().give(c); });
}

std::uint64_t team::splits() const {
  return workers ? workers->splits() : 0;
}

void team::run(int parts, void (*fn)(void*, int), void* ctx) const {
  if (parts <= 1 || !workers) {
    for (int part = 0; part < parts; ++part) fn(ctx, part);
    return;
  }
  workers->run(parts, (parts < nthreads ? parts : nthreads) - 1, fn, ctx);
}

} // namespace cloudcollapse
