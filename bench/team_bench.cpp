// The team of threads: what a fork and join costs, the pair-term rate of a block of every star
// on 1 to all threads, a whole cold collapse on one thread and on all, beside the bound its
// blocks allow, and what one core held by another program costs the default team.
//
// Thread count 0 in a benchmark's name means every CPU this process may use.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "common.hpp"
#include "engine/blockstep.hpp"
#include "engine/cloudrun.hpp"
#include "engine/team.hpp"

namespace cloudcollapse::bench {
namespace {

int threadsof(std::int64_t arg) {
  return arg == 0 ? teamdefault() : static_cast<int>(arg);
}

// A cold collapse: radius 1, no velocities, softening 0.01.
runparams coldcollapse(std::int32_t stars, double tfinal) {
  runparams q{1.0, tfinal, 1.0, 7};
  q.stars = stars;
  q.eps2 = 0.01 * 0.01;
  q.virial = 0.0;
  return q;
}

// A fork and a join of the team with nothing to do: what a block pays for each split.
void BM_teamfork(benchmark::State& state) {
  const int threads = threadsof(state.range(0));
  const team crew(threads);
  for (auto _ : state) {
    crew.run(threads, [](int part) { benchmark::DoNotOptimize(part); });
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_teamfork)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->UseRealTime();

// The started cold collapse of n stars with every star's step set to the smallest, so that the
// next block takes them all: N (N - 1) pair terms with the selection, the prediction and the
// correction around them. Made once per n.
const particles& fullblockstart(std::int32_t n) {
  static particles start;
  static std::int32_t made = 0;
  if (made != n) {
    made = n;
    const auto stars = static_cast<std::size_t>(n);
    start = particles(stars);
    startrun(start, coldcollapse(n, 1.0), {});
    double least = start.step[0];
    for (std::size_t i = 0; i < stars; ++i) least = std::min(start.step[i], least);
    for (std::size_t i = 0; i < stars; ++i) start.step[i] = least;
    start.tmin = least;
  }
  return start;
}

// A block of every star on the team. The state is put back, untimed, before each.
void BM_fullblock(benchmark::State& state) {
  runcontext ctx = pathcontext(state, fast);
  const auto n = static_cast<std::int32_t>(state.range(0));
  const int threads = threadsof(state.range(1));
  const particles& start = fullblockstart(n);
  static particles p;
  p = start;
  ctx.crew = team(threads);
  for (auto _ : state) {
    state.PauseTiming();
    p = start;
    state.ResumeTiming();
    hblock(p, ctx);
    benchmark::DoNotOptimize(p.tmin);
  }
  if (p.ndue != n) state.SkipWithError("not every star was due");
  countpairs(state, static_cast<double>(n) * static_cast<double>(n - 1));
  state.counters["threads"] = threads;
}
BENCHMARK(BM_fullblock)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{100, 1000, 4000, 16000}, {1, 2, 4, 8, 0}})
    ->UseRealTime();

// CPU seconds of the whole process (every thread) and seconds on the wall.
double cpuseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double wallseconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An ensemble: `runs` clouds at once, each on a thread of its own with a team of `threads`, as
// the front ends run several seeds. `cpu/wall` is how many cores the ensemble kept busy (runs x
// threads when each run really has its team and the machine has the cores free); `threads/run`
// is how many distinct threads did the parts of each run's pieces of work, from a probe of each
// team of 200 pieces of one part per thread, each part long enough for every worker to wake.
void BM_ensemble(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const runparams q = coldcollapse(2000, 0.25);
  double cpu = 0, wall = 0, seen = 0;
  for (auto _ : state) {
    const double c0 = cpuseconds(), w0 = wallseconds();
    std::vector<std::thread> running;
    std::mutex m;
    for (int r = 0; r < runs; ++r) {
      running.emplace_back([&, r] {
        runcontext ctx;
        ctx.crew = team(threads);
        runparams mine = q;
        mine.seed = q.seed + r;
        particles p(static_cast<std::size_t>(mine.stars));
        simulate(p, mine, ctx, [](const particles&, const runcount&) {});
        std::set<std::thread::id> ids;
        std::mutex idm;
        for (int k = 0; k < 200; ++k) {
          ctx.crew.run(threads, [&](int) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            while (std::chrono::steady_clock::now() < until) {
            }
            const std::lock_guard<std::mutex> l(idm);
            ids.insert(std::this_thread::get_id());
          });
        }
        const std::lock_guard<std::mutex> l(m);
        seen += static_cast<double>(ids.size());
      });
    }
    for (std::thread& t : running) t.join();
    cpu += cpuseconds() - c0;
    wall += wallseconds() - w0;
  }
  state.counters["cpu/wall"] = cpu / wall;
  state.counters["threads/run"] =
      seen / (static_cast<double>(runs) * static_cast<double>(state.iterations()));
  state.counters["cores"] = teamdefault();
}
BENCHMARK(BM_ensemble)
    ->ArgNames({"runs", "threads"})
    ->Args({4, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The median of v (which it sorts); 0 when empty.
double median(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The whole cold collapse of 4,000 stars to time 2. Every block is timed. On one thread the times
// give the bound of a team of all CPUs: since threads split stars, a block of k due stars gains at
// most min(ceil(k / 4), cores) times (its groups of four, one per thread), so the bound is the sum
// of every block's time divided by that. Since a group is one thread's, a block of g groups takes
// at least ceil(g / cores) group times: `groups_s` is that tighter bound (every group of a block
// counted as costing the same, as all sum over the same j). A team's run after the one-thread run
// (the same blocks, the run being the same bits) compares each block with its share of that bound:
// `over_few_us` and `over_many_us` are the medians of a block's time less its share, in
// microseconds, for the blocks with fewer groups than cores and the others, and `x_bound` and
// `x_groups` the run's time over the two bounds. `small` is the share of the pair terms in blocks
// with fewer groups than cores; `cpu_s` the CPU time of every thread of the process during the run,
// `forks/block` how many pieces of work each block shared with workers.
void BM_coldcollapse(benchmark::State& state) {
  runcontext ctx = pathcontext(state, fast);
  const int threads = threadsof(state.range(0));
  const runparams q = coldcollapse(4000, 2.0);
  static particles p(static_cast<std::size_t>(q.stars));
  // Each block's share of the bound and the bound, from the last one-thread run.
  static std::vector<double> shares;
  static double lastbound = 0, lastwhole = 0;
  ctx.crew = team(threads);
  const int cores = teamdefault();
  for (auto _ : state) {
    double bound = 0, wholebound = 0, pairs = 0, small = 0;
    std::int64_t blocks = 0;
    const bool timed = threads == 1;
    if (timed) shares.clear();
    std::vector<double> few, many;
    const std::uint64_t splits = ctx.crew.splits();
    const double cpu = cpuseconds();
    blocktimer timer;
    simulate(
        p, q, ctx,
        [&](const particles&, const runcount&) {
          // The start-up (the cloud and every star's first force) counts as a block of all.
          if (const std::optional<double> took = timer.startup()) {
            bound += *took / cores;
            wholebound = bound;
          }
        },
        [&] {
          const double k = p.ndue, work = k * (q.stars - 1);
          pairs += work;
          const double groups = std::ceil(k / 4);
          if (groups < cores) small += work;
          const double took = timer.block();
          if (timed) {
            shares.push_back(took / std::min(groups, static_cast<double>(cores)));
            bound += shares.back();
            wholebound += took * std::ceil(groups / cores) / groups;
          } else if (static_cast<std::size_t>(blocks) < shares.size()) {
            const double over = 1e6 * (took - shares[static_cast<std::size_t>(blocks)]);
            (groups < cores ? few : many).push_back(over);
          }
          ++blocks;
          return false;
        });
    const double wall = timer.wall();
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["forks/block"] =
        static_cast<double>(ctx.crew.splits() - splits) / static_cast<double>(blocks);
    state.counters["small"] = small / pairs;
    state.counters["cpu_s"] = cpuseconds() - cpu;
    if (timed) {
      lastbound = bound;
      state.counters["bound_s"] = bound;
      lastwhole = wholebound;
      state.counters["groups_s"] = wholebound;
    } else if (shares.size() == static_cast<std::size_t>(blocks)) {
      state.counters["over_few_us"] = median(few);
      state.counters["over_many_us"] = median(many);
      state.counters["x_bound"] = wall / lastbound;
      state.counters["x_groups"] = wall / lastwhole;
    }
  }
  state.counters["threads"] = threads;
  state.counters["cores"] = cores;
}
BENCHMARK(BM_coldcollapse)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The CPUs this process may run on, in increasing number.
std::vector<std::size_t> ourcpus() {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ::sched_getaffinity(0, sizeof mine, &mine);
  std::vector<std::size_t> cpus;
  for (std::size_t c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &mine)) cpus.push_back(c);
  }
  return cpus;
}

// Keeps the calling thread (in a child: the process) on one CPU.
void pinto(std::size_t cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ::sched_setaffinity(0, sizeof one, &one);
}

// The median time of `blocks` blocks of every star of the 4,000-star collapse on `crew`.
double medianblock(const team& crew, int blocks) {
  const particles& start = fullblockstart(4000);
  runcontext ctx;
  ctx.crew = crew;
  particles p = start;
  std::vector<double> took;
  for (int b = 0; b < blocks; ++b) {
    p = start;
    const auto from = std::chrono::steady_clock::now();
    hblock(p, ctx);
    took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
  }
  return median(took);
}

// The mean over one process per CPU of this process's set, all at once, each pinned to its CPU
// and on one thread, of their median block times; 0 if a child failed.
double together(const std::vector<std::size_t>& cpus, int blocks) {
  int fds[2]; // each child writes its median to the pipe as eight bytes
  if (::pipe(fds) != 0) return 0;
  std::vector<pid_t> children;
  for (const std::size_t c : cpus) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      pinto(c);
      const double t = medianblock(team(1), blocks);
      const bool sent = ::write(fds[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
      ::_exit(sent ? 0 : 1);
    }
    if (pid > 0) children.push_back(pid);
  }
  ::close(fds[1]);
  double sum = 0;
  std::size_t got = 0;
  for (double t = 0; ::read(fds[0], &t, sizeof t) == static_cast<ssize_t>(sizeof t); ++got)
    sum += t;
  ::close(fds[0]);
  for (const pid_t pid : children) ::waitpid(pid, nullptr, 0);
  return got == cpus.size() ? sum / static_cast<double>(got) : 0;
}

// What the cores give with all of them busy, against the team on them, from the block of every
// star of the 4,000-star collapse (whole groups on every thread, so that its bound is the cores'
// own rate). Each round times it on one thread alone, then at the same time in one process per
// CPU of this process's set (`together`), then on a team of all those CPUs; the rounds follow
// each other closely, since the host's speed drifts over minutes. Per round: `allowed`, cores
// times the alone time over the mean together, is what the busy machine allows; `speedup` is the
// team's over the one thread alone; `of_allowed` their ratio. The counters are medians over the
// rounds. A host that keeps every core's speed with all busy allows `cores`; a shared one less,
// by an amount that changes with the load of the host's other guests, which this machine cannot
// see.
void BM_allcores(benchmark::State& state) {
  constexpr int blocks = 9, rounds = 7;
  const std::vector<std::size_t> cpus = ourcpus();
  const auto cores = static_cast<double>(cpus.size());
  fullblockstart(4000);
  const team all(static_cast<int>(cpus.size()));
  std::vector<double> alone, allowed, speedup, ofallowed;
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r) {
      const double one = medianblock(team(1), blocks);
      const double busy = together(cpus, blocks);
      if (busy == 0) {
        state.SkipWithError("a process of the round failed");
        return;
      }
      const double teamed = medianblock(all, blocks);
      alone.push_back(one);
      allowed.push_back(cores * one / busy);
      speedup.push_back(one / teamed);
      ofallowed.push_back(speedup.back() / allowed.back());
    }
  }
  state.counters["alone_ms"] = 1e3 * median(alone);
  state.counters["allowed"] = median(allowed);
  state.counters["speedup"] = median(speedup);
  state.counters["of_allowed"] = median(ofallowed);
  state.counters["cores"] = cores;
}
BENCHMARK(BM_allcores)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Another program that holds one CPU of this process's set, as long as the object lives: a busy
// loop in a child process pinned to the first of them.
class busycore {
public:
  busycore() {
    const std::size_t first = ourcpus().front();
    pid = ::fork();
    if (pid == 0) {
      pinto(first);
      for (;;) std::atomic_signal_fence(std::memory_order_seq_cst); // a loop that is not removed
    }
  }
  ~busycore() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  busycore(const busycore&) = delete;
  busycore& operator=(const busycore&) = delete;
  bool held() const { return pid > 0; }

private:
  pid_t pid = -1;
};

// A cold collapse of 2,000 stars to time 0.5 (blocks of every size, from a few stars to all of
// them) on the default team, with every CPU free and with one held by a busy loop, and on one
// thread beside that loop. A team whose threads spin at every block, or wait for a worker the
// system holds back, loses many times over on a shared machine. `ratio` is the team's time with
// the busy core over its time without; `vs1` the team's time with the busy core over one
// thread's.
void BM_busycore(benchmark::State& state) {
  runcontext ctx = pathcontext(state, fast);
  const runparams q = coldcollapse(2000, 0.5);
  static particles p(static_cast<std::size_t>(q.stars));
  const int threads = teamdefault();
  const auto seconds = [&](int size) {
    ctx.crew = team(size);
    const auto start = std::chrono::steady_clock::now();
    simulate(p, q, ctx, [](const particles&, const runcount&) {});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double quiet = 0, busy = 0, one = 0;
  for (auto _ : state) {
    quiet += seconds(threads);
    const busycore hold;
    if (!hold.held()) {
      state.SkipWithError("fork failed");
      break;
    }
    busy += seconds(threads);
    one += seconds(1);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["quiet_s"] = quiet / runs;
  state.counters["busy_s"] = busy / runs;
  state.counters["one_s"] = one / runs;
  state.counters["ratio"] = busy / quiet;
  state.counters["vs1"] = busy / one;
  state.counters["threads"] = threads;
}
BENCHMARK(BM_busycore)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace cloudcollapse::bench
