// clouddiag-mpi: clouddiag's run over the processes of an MPI job, one cloud shared among them
// or an ensemble of seeds spread over them. A program of its own, so that clouddiag needs no MPI
// library to start and runs wherever it is copied.
#include <mpi.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "clouddiagmpi/ensemble.hpp"
#include "clouddiagmpi/mpioptions.hpp"
#include "clouddiagmpi/sharedrun.hpp"
#include "engine/team.hpp"
#include "frontend/loadstate.hpp"
#include "frontend/runsetup.hpp"
#include "frontend/stops.hpp"
#include "mpi/agree.hpp"
#include "program/listread.hpp"
#include "program/stdfds.hpp"

namespace {

using namespace cloudcollapse;

// The report of a verdict, written once, by process 0.
int report(MPI_Comm comm, const verdict& v) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  if (rank == 0 && v.status) std::fprintf(stderr, "clouddiag-mpi: %s\n", v.report.c_str());
  return v.status;
}

// The threads of each process by default: the CPUs it may run on, shared with the other
// processes of its machine that may run on them too.
int defaultthreads(MPI_Comm comm) {
  MPI_Comm local;
  MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &local);
  int here = 1;
  MPI_Comm_size(local, &here);
  MPI_Comm_free(&local);
  const int cpus = teamdefault();
  return cpus > here && here > 0 ? cpus / here : 1;
}

int cli(MPI_Comm comm, const std::vector<std::string_view>& args) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  mpioptions o;
  std::string error;
  verdict v;
  if (!parsempi(args, o, error)) v = {2, error + "\nTry 'clouddiag-mpi --help'."};
  // The first message of every process, whatever it made of its arguments: a process that
  // refuses them must meet the others here, not wait for them in a call they never make.
  if (v = agree(comm, v); v.status) return report(comm, v);
  // Every process must make the same run: the same arguments as process 0's.
  std::string words;
  for (const std::string_view w : args) words.append(w).push_back('\0');
  if (fromzero(comm, words) != words) {
    v = {2, "process " + std::to_string(rank) + " was started with other arguments than process 0"};
  }
  if (v = agree(comm, v); v.status) return report(comm, v);
  if (o.diag.help) {
    if (rank == 0) std::fputs(mpiusage().c_str(), stdout);
    return 0;
  }

  runparams& q = o.diag.q;
  if (!o.diag.given) {
    // Only process 0 has the job's standard input. A fault in the answers ends it as it ends
    // cloudcollapse, and the job with it.
    if (rank == 0) {
      if (::isatty(0)) {
        std::fputs(o.seeds ? "clouddiag-mpi: radius, final time and maximum speed, one a line:\n"
                           : "clouddiag-mpi: radius, final time, maximum speed and seed, one a "
                             "line:\n",
                   stderr);
      }
      readreal(q.radius);
      readreal(q.tfinal);
      readreal(q.vmax);
      if (!o.seeds) readint(q.seed);
    }
    double values[3] = {q.radius, q.tfinal, q.vmax};
    MPI_Bcast(values, 3, MPI_DOUBLE, 0, comm);
    MPI_Bcast(&q.seed, 1, MPI_INT32_T, 0, comm);
    q.radius = values[0];
    q.tfinal = values[1];
    q.vmax = values[2];
  }
  // From here on every process has the same options and values; the checks of the run are
  // agreed all the same, so that one that comes to depend on the process (a file, a library)
  // still ends them all together.
  // Every process reads the state's file itself, and they agree on the outcome.
  if (!o.diag.from.empty()) {
    if (o.seeds) {
      v = {2, "--from and --seeds cannot be combined: every seed would run the file's stars"};
    } else if (!takestatefile(q, o.diag.fromstate, o.diag.from, !o.diag.hdf5.empty(),
                              teamthreads(o.diag.threads), error)) {
      v = {2, error};
    }
  }
  if (v = agree(comm, v); v.status) return report(comm, v);
  // A resumed run's values and options are its checkpoint's, checked when it is read.
  const bool resume = !o.diag.resume.empty();
  if (!resume && !checkrun(o.diag, error)) v = {2, error + "\nTry 'clouddiag-mpi --help'."};
  if (v = agree(comm, v); v.status) return report(comm, v);

  catchstops();
  const int threads = o.diag.threads > 0 ? o.diag.threads : defaultthreads(comm);
  return report(comm, o.seeds ? ensemblerun(comm, o.diag, o.first, o.last, threads)
                              : sharedrun(comm, o.diag, threads));
}

} // namespace

int main(int argc, char** argv) {
  // Before the MPI library opens its own files: a closed stream fails as it would have, process
  // 0's table with a report that every process agrees on, and no file takes its number.
  openstandard(false);
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  int status = 1;
  try {
    status = cli(MPI_COMM_WORLD, std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    // One process alone cannot tell the others: the job ends here.
    std::fputs("clouddiag-mpi: out of memory\n", stderr);
    MPI_Abort(MPI_COMM_WORLD, 1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clouddiag-mpi: %s\n", e.what());
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  MPI_Finalize();
  return status;
}
