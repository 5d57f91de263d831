// clouddiag: energy, structure and full-precision state of a cloud-collapse run, computed in
// memory from the same run cloudcollapse makes.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "clouddiag/diagrun.hpp"
#include "clouddiag/options.hpp"
#include "clouddiag/progress.hpp"
#include "run/listread.hpp"

namespace {

using namespace cloudcollapse;

double seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Thrown by the writer when standard output fails, to stop the run at once.
struct writefailure {
  int err;
};

void reportwrite(int err) {
  std::fprintf(stderr, "clouddiag: cannot write the output: %s\n", std::strerror(err));
}

} // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with "File too large", an output failure like a full
  // disk, instead of the signal killing the run without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  diagoptions o;
  std::string error;
  if (!parsediag(args, o, error)) {
    std::fprintf(stderr, "clouddiag: %s\nTry 'clouddiag --help'.\n", error.c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(diagusage, stdout);
    if (std::fflush(stdout) == 0) return 0;
    reportwrite(errno);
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

  progress pr;
  pr.out = ::isatty(2) ? stderr : nullptr;
  pr.tfinal = o.q.tfinal;
  pr.started = seconds();
  const auto out = [&](std::string_view text, double time) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw writefailure{errno};
    progressupdate(pr, time, seconds());
  };
  try {
    if (o.state) {
      staterun(o.q, out);
    } else {
      tablerun(o.q, o.csv ? ',' : '\t', out);
    }
    if (std::fflush(stdout) != 0) throw writefailure{errno};
  } catch (const writefailure& w) {
    progressdone(pr);
    reportwrite(w.err);
    return 1;
  }
  progressdone(pr);
  return 0;
}
