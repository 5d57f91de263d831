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
// One piece of work runs at a time. A second caller that finds the pool busy (two runs on threads
// of their own, each with a team) does its parts itself: the parts and their order of sums are
// the same, so are the bits.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "integrator/team.hpp"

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

class pool {
public:
  // Runs fn(ctx, part) for every part, on the caller and up to parts - 1 workers.
  void run(int parts, void (*fn)(void*, int), void* ctx) {
    std::unique_lock<std::mutex> own(busy, std::try_to_lock);
    if (!own.owns_lock()) {
      for (int part = 0; part < parts; ++part) fn(ctx, part);
      return;
    }
    grow(parts - 1);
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

  // Starts workers until there are `want` of them. They live as long as the process, asleep when
  // there is no work.
  void grow(int want) {
    for (; workers < want; ++workers) std::thread([this] { worker(); }).detach();
  }

  std::mutex busy;
  piece job;
  std::atomic<std::uint64_t> ticket{0};
  std::atomic<int> sleepers{0};
  std::uint64_t gen = 0; // the caller's copy of the ticket's generation
  int workers = 0;
};

// The pool of the process, made at its first use and never destroyed (its workers may still be
// asleep in it when the process ends). A child made by fork has none of the parent's threads:
// it starts a pool of its own, and leaves the parent's copy as it was.
std::atomic<pool*> current{nullptr};

pool& thepool() {
  pool* p = current.load(std::memory_order_acquire);
  if (p != nullptr) return *p;
  static const int forkhandler =
      ::pthread_atfork(nullptr, nullptr, [] { current.store(nullptr, std::memory_order_relaxed); });
  (void)forkhandler;
  auto* made = new pool;
  if (current.compare_exchange_strong(p, made, std::memory_order_acq_rel)) return *made;
  delete made; // another thread made it first
  return *p;
}

} // namespace

void teamrun(int parts, void (*fn)(void*, int), void* ctx) {
  if (parts <= 1) {
    fn(ctx, 0);
    return;
  }
  thepool().run(parts, fn, ctx);
}

} // namespace cloudcollapse
