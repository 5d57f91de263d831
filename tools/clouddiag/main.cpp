// clouddiag: energy, structure and full-precision state of a cloud-collapse run, computed in
// memory from the same run cloudcollapse makes, for any cloud the engine can run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "clouddiag/options.hpp"
#include "clouddiag/resumeouts.hpp"
#include "clouddiag/stepsnote.hpp"
#include "diagnostics/synced.hpp"
#include "diagnostics/table.hpp"
#include "engine/team.hpp"
#include "frontend/diagrun.hpp"
#include "frontend/hdf5series.hpp"
#include "frontend/loadstate.hpp"
#include "frontend/memory.hpp"
#include "frontend/outputs.hpp"
#include "frontend/progress.hpp"
#include "frontend/runmarks.hpp"
#include "frontend/runsetup.hpp"
#include "frontend/salout.hpp"
#include "frontend/seriesresume.hpp"
#include "frontend/statefirst.hpp"
#include "frontend/stops.hpp"
#include "program/listread.hpp"
#include "program/stdfds.hpp"
#include "snapio/checkpoint.hpp"
#include "snapio/crc32.hpp"
#include "snapio/hdf5snap.hpp"

namespace {

using namespace cloudcollapse;

int usage(const std::string& error) {
  std::fprintf(stderr, "clouddiag: %s\nTry 'clouddiag --help'.\n", error.c_str());
  return 2;
}

// Standard output of a resumed run: when it is a file that is not empty, it must begin with what
// the run had written up to its checkpoint, and is cut back to that; false with a message when
// it is shorter or changed. An empty file or a pipe takes the rest of the output only. A state
// export may name another final time in its first line (statefirst.hpp): `state` then holds the
// runs of the checkpoint and of now, and gets the file's first line and the CRC the export's
// mark goes on from.
struct stateresume {
  runparams then, now;
  std::string line;
  std::uint32_t crc = 0;
};
bool resumestdout(const outputmark& m, const std::string& from, bool& cut, std::string& error,
                  stateresume* state) {
  struct stat st {};
  cut = false;
  if (::fstat(1, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return true;
  const auto refuse = [&](const std::string& why) {
    error = "cannot resume from " + from + ": standard output " + why;
    return false;
  };
  if (static_cast<std::uint64_t>(st.st_size) < m.bytes) {
    return refuse("holds " + std::to_string(st.st_size) + " bytes, fewer than the " +
                  std::to_string(m.bytes) + " the run had written");
  }
  const int fd = ::open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refuse("cannot be read back: " + std::string(std::strerror(errno)));
  const bool same = state ? samestateexport(fd, m, state->then, state->now, state->line, state->crc)
                          : fileprefixcrc(fd, m.bytes) == m.crc;
  ::close(fd);
  if (!same) return refuse("is not what the run had written up to its checkpoint");
  cut = true;
  return true;
}

int diagnose(diagoptions o) {
  particles p;
  checkpoint from;
  runprogress g;
  bool cutstdout = false;
  stateresume first; // the state export's first line, when it goes on
  if (!o.resume.empty()) {
    std::string error;
    if (!readcheckpoint(o.resume, p, from, error)) return usage(error);
    if (const char* name = physicsdiffers(o, o.q, from.q)) {
      return usage(std::string(name) + " contradicts the checkpoint " + o.resume +
                   ", whose run it would change");
    }
    const bool wantcsv = from.kind == tablekind::commas, wantstate = from.kind == tablekind::state;
    if ((o.csv && !wantcsv) || (o.state && !wantstate)) {
      return usage(std::string(o.csv ? "--csv" : "--state") + " contradicts the checkpoint " +
                   o.resume + ", whose run wrote " +
                   (wantstate ? "the state"
                    : wantcsv ? "the table with commas"
                              : "the table"));
    }
    o.csv = wantcsv;
    o.state = wantstate;
    const double tfinal = std::find(o.given_options.begin(), o.given_options.end(), "--tfinal") !=
                                  o.given_options.end()
                              ? o.tfinal
                              : from.q.tfinal;
    o.q = from.q;
    o.q.tfinal = tfinal;
    o.given = true;
    o.stepsgiven = true; // the note on the rules was the first run's
    if (o.sal.empty()) o.sal = from.sal.name;
    if (o.checkpoint.empty()) o.checkpoint = o.resume;
    if (!resumeoutputs(o, from, o.resume, error)) return usage(error);
    if (o.state) {
      first.then = from.q;
      first.now = o.q;
      first.crc = from.table.crc; // (an empty file or a pipe: the rest only)
    }
    if (!resumestdout(from.table, o.resume, cutstdout, error, o.state ? &first : nullptr)) {
      return usage(error);
    }
    g = loadprogress(from);
  }
  const runparams& q = o.q;
  const int threads = teamthreads(o.threads);
  // The record, the diagnostics' work space, the snapshots' and the team's stacks, against what
  // this process may still allocate.
  const std::uint64_t need = runbytes(q, !o.hdf5.empty(), threads, 0, o.structure);
  const std::uint64_t have = availablebytes();
  if (have > 0 && need > have) {
    std::fprintf(stderr,
                 "clouddiag: a cloud of %d stars needs %s of memory; this process may have %s\n",
                 q.stars, bytestext(need).c_str(), bytestext(have).c_str());
    return 2;
  }
  // The run's memory and threads, before any output is opened: a run the system cannot give
  // them leaves every file as it was.
  runcontext ctx;
  ctx.crew = team(threads);
  ctx.crew.start();
  const bool resume = !o.resume.empty();
  if (!resume) p = particles(static_cast<std::size_t>(q.stars), listwidth(q));
  hdf5series hdf5(o.hdf5, q.stars, o.structure, ctx.crew);
  if (resume && !hdf5.resumeunbinding(from.unboundsince)) {
    return usage("cannot resume from " + o.resume +
                 ": its stars' unbinding times are not those of this run's HDF5 series");
  }

  salout sal;
  std::string opened;
  // The series the checkpoint counts, checked before any output is touched.
  const bool seriesgoes = resume && !o.hdf5.empty() && o.hdf5 == from.hdf5.prefix;
  std::vector<bool> stale;
  if (seriesgoes && !checkseries(from.hdf5, from.q.tfinal, q.tfinal, stale, opened)) {
    return usage(opened);
  }
  const bool salgoes = resume && !o.sal.empty() && o.sal == from.sal.name;
  if (salgoes && !sal.resume(o.sal, from.sal, opened)) return usage(opened);
  if ((!o.sal.empty() && !salgoes && !sal.open(o.sal, opened)) || !hdf5.open(opened)) {
    std::fprintf(stderr, "clouddiag: %s\n", opened.c_str());
    return 1;
  }
  if (resume) {
    std::vector<filemark> files;
    if (seriesgoes && !carryseries(from.hdf5, q.tfinal, stale, files, opened)) {
      std::fprintf(stderr, "clouddiag: %s\n", opened.c_str());
      return 1;
    }
    hdf5.goon(seriesgoes ? from.hdf5.first : static_cast<std::uint64_t>(from.snapshots),
              std::move(files));
  }
  if (cutstdout) {
    if (::ftruncate(1, static_cast<off_t>(from.table.bytes)) != 0 || ::lseek(1, 0, SEEK_END) < 0) {
      std::fprintf(stderr, "clouddiag: cannot cut back standard output: %s\n",
                   std::strerror(errno));
      return 1;
    }
    if (o.state && !rewritefinaltime(1, first.line, q)) {
      if (errno != 0) {
        std::fprintf(stderr, "clouddiag: cannot write the final time in standard output: %s\n",
                     std::strerror(errno));
        return 1;
      }
      std::fprintf(stderr,
                   "clouddiag: note: the state's first line keeps the final time it names: the "
                   "new one, of another length, does not fit in its place\n");
    }
  }
  std::fputs(rulesnote(o, "clouddiag").c_str(), stderr);

  progress pr;
  pr.out = ::isatty(2) ? stderr : nullptr;
  pr.tfinal = q.tfinal;
  pr.started = seconds();
  // An output that fails stops the run after its block (outputs.hpp).
  runoutputs outs(stdout, "the output", sal, o.sal, hdf5);
  outputmark table{"standard output", resume ? from.table.bytes : 0,
                   !resume   ? 0
                   : o.state ? first.crc
                             : from.table.crc};
  const auto out = [&](std::string_view text, double time) {
    outs.text(text);
    if (!outs.failed()) {
      table.bytes += text.size();
      table.crc = crc32(table.crc, text.data(), text.size());
    }
    progressupdate(pr, time, seconds());
  };
  bool started = resume;
  const auto each = [&](const particles& s) {
    if (!started) std::fputs(firststepnote(s, "clouddiag").c_str(), stderr);
    started = true;
    outs.snapshot(s, q);
  };
  // The checkpoints: at the end, at a stop, and every K snapshots or S seconds. One that cannot
  // be written stops the run after its block, as a failed output does.
  std::string checkfault;
  const stoprequest stop = [&] {
    return outs.failed() || !checkfault.empty() || stoprequested.load(std::memory_order_relaxed);
  };
  const double every = o.checkseconds > 0                        ? o.checkseconds
                       : o.checkevery > 0 && o.checkseconds == 0 ? 0
                                                                 : defaultcheckseconds;
  double lastsaved = seconds();
  const auto keep = [&](const particles& s, const runprogress& now, bool last) {
    if (o.checkpoint.empty() || outs.failed() || !checkfault.empty()) return;
    const bool due = last || (o.checkevery > 0 && now.snapshots % o.checkevery == 0) ||
                     (every > 0 && seconds() - lastsaved >= every);
    if (!due) return;
    outs.flush(); // what the checkpoint says the table holds is in the file first
    if (outs.failed()) return;
    checkpoint c;
    c.q = q;
    saveprogress(now, c);
    c.kind = o.state ? tablekind::state : o.csv ? tablekind::commas : tablekind::tabs;
    c.table = table;
    if (!o.sal.empty()) c.sal = sal.mark(o.sal);
    c.hdf5 = hdf5.mark();
    c.columns = columnsof(o);
    c.unboundsince = hdf5.unboundsince();
    if (!writecheckpoint(o.checkpoint, s, c, checkfault)) return;
    lastsaved = seconds();
  };
  const runend end =
      diagrun(p, q, ctx, o.state, o.csv, o.structure, out, each, stop, g, resume, keep);
  outs.close(p.time);
  progressdone(pr);
  if (outs.failed() || !checkfault.empty()) {
    std::fprintf(stderr, "clouddiag: %s\n", (outs.failed() ? outs.why() : checkfault).c_str());
    return 1;
  }
  if (end == runend::stopped) {
    std::fprintf(stderr, "clouddiag: %s\n", interruptedat(p.time).c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // The table is what the program makes: with standard output closed it has nowhere to go.
  if (openstandard(true) & 2u) {
    std::fputs("clouddiag: cannot write the output: standard output is closed\n", stderr);
    return 1;
  }
  try {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    diagoptions o;
    std::string error;
    if (!parsediag(args, o, error)) return usage(error);
    if (o.help) {
      std::fputs(diagusage, stdout);
      if (std::fflush(stdout) == 0) return 0;
      std::fprintf(stderr, "clouddiag: cannot write the output: %s\n", std::strerror(errno));
      return 1;
    }
    if (!o.given) {
      if (::isatty(0)) {
        std::fputs("clouddiag: radius, final time, maximum speed and seed, one a line:\n", stderr);
      }
      // A fault here ends the process with the console reader's own report.
      readreal(o.q.radius);
      readreal(o.q.tfinal);
      readreal(o.q.vmax);
      readint(o.q.seed);
    }
    // A state from a file, read before any output is opened: a file refused writes nothing.
    if (!o.from.empty() &&
        !takestatefile(o.q, o.fromstate, o.from, !o.hdf5.empty(), teamthreads(o.threads), error)) {
      std::fprintf(stderr, "clouddiag: %s\n", error.c_str());
      return 2;
    }
    if (o.resume.empty() && !checkrun(o, error)) return usage(error);
    catchstops();
    return diagnose(o);
  } catch (const std::bad_alloc&) {
    std::fputs("clouddiag: out of memory\n", stderr);
    return 1;
  } catch (const std::system_error& e) {
    // The team's threads: the system had no room for their stacks.
    if (e.code() == std::errc::resource_unavailable_try_again) {
      std::fprintf(stderr, "clouddiag: out of memory for the team's threads (%s); try --threads\n",
                   e.code().message().c_str());
    } else {
      std::fprintf(stderr, "clouddiag: %s\n", e.what());
    }
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clouddiag: %s\n", e.what());
    return 1;
  }
}
