// The built clouddiag-mpi under mpirun, as a user runs it: on any number of processes it makes
// clouddiag's run and files, and whatever ends one process ends them all, soon, with one report.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "snapio/hdf5snap.hpp"
#include "snapio/snapshot.hpp"
#include "support/mpijob.hpp"
#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

using mpijob::app;
using mpijob::job;
using mpijob::mpirun;
using mpijob::occurrences;
using mpijob::program;
using mpijob::ranked;
using mpijob::single;

// 1, 2, 3 and 4 processes, with one to three threads each, give clouddiag's state and snapshot
// file byte for byte, on either scheme; the table too.
TEST(ClouddiagMpi, AnyNumberOfProcessesMakesTheSingleProcessRun) {
  struct cas {
    std::vector<std::string> args;
    std::vector<int> ranks;
  };
  const cas cases[] = {
      {{"--stars", "100", "--state", "1", "2", "0.1", "12345"}, {1, 2, 3, 4}},
      {{"--stars", "100", "--virial", "0", "1", "2", "0.1", "12345"}, {3}}, // the table
      {{"--stars", "100", "--rh-sampling", "0.015625", "1", "2", "0.1", "12345"}, {2}},
      {{"--stars", "1000", "--state", "1", "0.25", "0.1", "777"}, {1, 2, 3, 4}},
      {{"--stars", "1000", "--threads", "2", "--state", "1", "0.25", "0.1", "777"}, {2, 3}},
      {{"--stars", "3001", "--state", "1", "0", "0.1", "12345"}, {1, 2, 3, 4}},
      {{"--stars", "1000", "--steps", "aarseth", "--state", "1", "0.25", "0.1", "777"}, {1, 3}},
      {{"--stars", "1000", "--steps", "aarseth", "--virial", "0", "1", "0.25", "0.1", "5"}, {3}},
      // The neighbour scheme: a cold cloud's lists change at every regular step, its regular
      // stars' passes are shared among the processes with their new lists.
      {{"--stars", "3001", "--softening", "0.01", "--virial", "0", "--scheme", "neighbours",
        "--steps", "aarseth", "--interval", "0.05", "--state", "1", "0.2", "0.1", "12345"},
       {1, 3}},
      {{"--stars", "3001", "--softening", "0.01", "--virial", "0", "--scheme", "neighbours",
        "--steps", "aarseth", "--threads", "3", "--interval", "0.05", "1", "0.2", "0.1", "9"},
       {1, 3}},
  };
  // The HDF5 snapshots too, where this build writes them: every file taken (and removed).
  const auto snapshots = [](const process::scratchdir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (!name.starts_with("snap_")) continue;
      files[name] = scenes::readfile(e.path().string());
      std::filesystem::remove(e.path());
    }
    return files;
  };
  for (const cas& c : cases) {
    process::scratchdir dir;
    std::vector<std::string> args = {"--sal", "run.sal"};
    // One thread and the program's rules named (so that no note is written), unless the case
    // says otherwise (an option is given once).
    if (std::find(c.args.begin(), c.args.end(), "--threads") == c.args.end()) {
      args.insert(args.end(), {"--threads", "1"});
    }
    if (std::find(c.args.begin(), c.args.end(), "--steps") == c.args.end()) {
      args.insert(args.end(), {"--steps", "program"});
    }
    if (hdf5available()) args.insert(args.end(), {"--hdf5", "snap"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto ref = process::runwith(single, args, dir.path());
    ASSERT_EQ(ref.status, 0) << ref.err;
    const std::string sal = scenes::readfile(dir.file("run.sal"));
    ASSERT_FALSE(sal.empty());
    std::filesystem::remove(dir.file("run.sal"));
    const auto hdf5 = snapshots(dir);
    EXPECT_EQ(hdf5.empty(), !hdf5available());
    for (const int ranks : c.ranks) {
      const auto r = job({{ranks, args}}, dir.path());
      const std::string what = c.args[1] + " stars, " + std::to_string(ranks) + " processes";
      EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
      EXPECT_EQ(occurrences(r.err, "clouddiag-mpi"), 0u) << what << "\n" << r.err;
      EXPECT_TRUE(r.out == ref.out) << what;
      EXPECT_TRUE(scenes::readfile(dir.file("run.sal")) == sal) << what;
      std::filesystem::remove(dir.file("run.sal"));
      const auto got = snapshots(dir);
      std::string names;
      for (const auto& [k, v] : got) names += k + ":" + std::to_string(v.size()) + " ";
      for (const auto& [k, v] : hdf5) names += "/" + k + ":" + std::to_string(v.size()) + " ";
      EXPECT_TRUE(got == hdf5) << what << ": the HDF5 snapshots " << names;
    }
  }
}

// The values from standard input, which only process 0 reads.
TEST(ClouddiagMpi, ValuesFromStandardInput) {
  process::scratchdir dir;
  const auto ref = process::runwith(single, {"--state", "1", "1", "0.1", "12345"}, dir.path());
  ASSERT_EQ(ref.status, 0);
  const auto r = job({{3, {"--state", "--threads", "1"}}}, dir.path(), "1\n1\n0.1\n12345\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == ref.out);
}

// A value on standard input that process 0 cannot read, or none at all, ends the job as it ends
// cloudcollapse (the fault's report and an abort), the others with it, not waiting for values.
TEST(ClouddiagMpi, ValuesFromStandardInputThatCannotBeRead) {
  struct cas {
    const char* input;
    const char* report;
  };
  const cas cases[] = {{"abc\n", "invalid number: incomprehensible list input\n"},
                       {"1\n1\n", "list in: end of file\n"}};
  process::scratchdir dir;
  for (const cas& c : cases) {
    const auto r = job({{3, {"--state", "--threads", "1"}}}, dir.path(), c.input, 60);
    EXPECT_EQ(r.status, 128 + SIGABRT) << c.input << r.err;
    EXPECT_TRUE(r.err.starts_with(c.report)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// A process of a long run that is killed, or asked to stop, ends the whole job within seconds:
// killed, with a status that is not 0; asked to stop, every process stops after the same block
// and the table ends whole, as clouddiag's does, also when the request comes twice.
TEST(ClouddiagMpi, AProcessThatEndsEndsTheJob) {
  struct cas {
    int sig;
    bool whole;    // the run ends as an interrupted clouddiag run does
    int again = 0; // a second signal, sent once the first has been taken
  };
  for (const cas c : {cas{SIGKILL, false}, cas{SIGTERM, true}, cas{SIGTERM, true, SIGTERM}}) {
    process::scratchdir dir;
    process::options how;
    how.args = mpirun(
        {{3, {"--threads", "1", "--steps", "program", "--stars", "300", "1", "1e9", "0.1", "5"}}});
    process::guard run(process::start("timeout", dir.path(), "", how), dir.path());
    ASSERT_TRUE(process::waitfor([&] {
      const std::string out = process::output(dir.path());
      return std::count(out.begin(), out.end(), '\n') > 5;
    })) << "the run never got going";
    const std::vector<pid_t> one = ranked(program, dir.path(), 1);
    ASSERT_EQ(one.size(), 1u);
    ::kill(one[0], c.sig);
    if (c.again) {
      EXPECT_TRUE(process::waitfor([&] { return process::taken(one[0], c.sig); }));
      ::kill(one[0], c.again);
    }
    EXPECT_TRUE(process::waitfor([&] { return process::ended(run.pid()); }, 20))
        << "the other processes went on";
    const process::outcome r = process::finish(run.release(), dir.path());
    EXPECT_NE(r.status, 0) << c.sig;
    EXPECT_NE(r.status, 124) << "ended by the time limit";
    if (c.whole) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.err.starts_with("clouddiag-mpi: interrupted at time ")) << r.err;
      EXPECT_EQ(occurrences(r.err, "clouddiag-mpi:"), 1u) << r.err;
      EXPECT_NE(r.out.find("\n# interrupted at time "), std::string::npos);
      EXPECT_TRUE(r.out.ends_with("\n"));
    }
  }
}

// A fault that one process meets before the run, whether the others see it or not, ends all of
// them with its report, written once, and its status, before any output.
TEST(ClouddiagMpi, AFaultInOneProcessEndsThemAll) {
  struct cas {
    std::vector<app> apps;
    int status;
    const char* report;
  };
  const std::vector<std::string> good = {"--threads", "1", "1", "6", "0.1", "1"};
  const cas cases[] = {
      // Only process 0 opens the snapshot file.
      {{{3, {"--sal", "nowhere/x.sal", "1", "6", "0.1", "1"}}},
       1,
       "clouddiag-mpi: cannot write nowhere/x.sal: No such file or directory\n"},
      {{{2, {"--bogus"}}},
       2,
       "clouddiag-mpi: unknown option --bogus\nTry 'clouddiag-mpi --help'.\n"},
      // A bad option in process 2's arguments alone.
      {{{2, good}, {1, {"--stars", "0", "1", "6", "0.1", "1"}}},
       2,
       "clouddiag-mpi: --stars \"0\": must be a whole number from 1 to 2147483647\n"
       "Try 'clouddiag-mpi --help'.\n"},
      // Processes that would make different runs.
      {{{1, good}, {2, {"--threads", "1", "1", "6", "0.1", "2"}}},
       2,
       "clouddiag-mpi: process 1 was started with other arguments than process 0\n"},
      {{{2, {"--virial", "0.5", "1", "6", "0", "1"}}},
       2,
       "clouddiag-mpi: --virial above 0 needs velocities to scale: VMAX must not be 0\n"
       "Try 'clouddiag-mpi --help'.\n"},
  };
  process::scratchdir dir;
  for (const cas& c : cases) {
    const auto r = job(c.apps, dir.path());
    EXPECT_EQ(r.status, c.status) << c.report << r.err;
    EXPECT_TRUE(r.err.starts_with(c.report)) << r.err;
    EXPECT_EQ(occurrences(r.err, "clouddiag-mpi:"), 1u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Arguments that one process alone refuses, whichever it is of one to three, end every process
// at once with that process's report: none waits in a call that the refusing one skipped. Each
// process is an app context of its own, as a user who mistypes one of them starts it. A job
// that hangs ends at the time limit, with status 124.
TEST(ClouddiagMpi, ArgumentsThatOneProcessRefusesEndThemAll) {
  struct cas {
    std::vector<std::string> bad;
    const char* report;
  };
  const std::vector<std::string> good = {"--threads", "1", "1", "6", "0.1", "1"};
  const cas cases[] = {
      {{"--stars", "abc"},
       "clouddiag-mpi: --stars \"abc\": must be a whole number from 1 to 2147483647\n"},
      {{"--csv", "--state"}, "clouddiag-mpi: --csv and --state cannot be combined\n"},
      {{"--seeds", "9-3"}, "clouddiag-mpi: --seeds \"9-3\": must be two whole numbers A-B"},
  };
  process::scratchdir dir;
  for (const cas& c : cases) {
    for (int ranks = 1; ranks <= 3; ++ranks) {
      for (int at = 0; at < ranks; ++at) {
        std::vector<app> apps(static_cast<std::size_t>(ranks), app{1, good});
        std::vector<std::string>& mine = apps[static_cast<std::size_t>(at)].args;
        mine.insert(mine.begin(), c.bad.begin(), c.bad.end());
        const auto r = job(apps, dir.path(), "", 60);
        const std::string what = c.bad[0] + " on process " + std::to_string(at) + " of " +
                                 std::to_string(ranks) + "\n" + r.err;
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_TRUE(r.err.starts_with(c.report)) << what;
        EXPECT_EQ(occurrences(r.err, "clouddiag-mpi:"), 1u) << what;
        EXPECT_EQ(r.out, "") << what;
      }
    }
  }
}

// A fault in the middle of the run that process 0 alone meets (its snapshot file reaches a
// file-size limit that only it has) ends every process at that snapshot, with the report and
// status clouddiag gives, and the table says why at its end. The processes talk over TCP here:
// Open MPI's shared-memory files would not fit under the limit.
TEST(ClouddiagMpi, AFaultDuringTheRunEndsThemAll) {
  struct cas {
    std::vector<std::string> output;
    const char* limit; // ulimit -f, in blocks of 512 bytes
    const char* err;
    int rows; // the rows of the snapshots that fitted, and the one that did not
  };
  std::vector<cas> cases = {
      {{"--sal", "big.sal"}, "400", "cannot write big.sal: File too large", 3}};
  if (hdf5available()) {
    // Each snapshot its own file, the first already too large: after the library has failed to
    // write a file, the process must still end cleanly.
    cases.push_back({{"--hdf5", "big"}, "100", "cannot write big_000.hdf5: File too large", 1});
  }
  for (const cas& c : cases) {
    process::scratchdir dir;
    std::vector<std::string> args = {"--threads", "1", "--steps", "program", "--stars",
                                     "1000",      "1", "1e9",     "0.1",     "5"};
    args.insert(args.begin(), c.output.begin(), c.output.end());
    const auto r = process::runwith(
        "timeout",
        mpirun(
            {{1, args, {"sh", "-c", std::string("ulimit -f ") + c.limit + "; exec \"$0\" \"$@\""}},
             {2, args}},
            {"--mca", "btl", "self,tcp"}),
        dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.err.starts_with(std::string("clouddiag-mpi: ") + c.err + "\n")) << r.err;
    EXPECT_EQ(occurrences(r.err, "clouddiag-mpi:"), 1u) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + c.rows + 1)
        << "the free-fall time, the header, the rows and the line saying why: " << r.out;
    EXPECT_NE(r.out.find(std::string(": ") + c.err + "\n"), std::string::npos) << r.out;
    if (c.output[0] == "--sal") {
      EXPECT_EQ(std::filesystem::file_size(dir.file("big.sal")),
                400u * 512u / linebytes * linebytes)
          << "the file cut after its last whole line";
    }
  }
}

// An ensemble: every seed's table, state and snapshot file in its own folder, each the file
// clouddiag writes for that seed alone, whatever process and thread ran it.
TEST(ClouddiagMpi, AnEnsembleIsItsSingleRuns) {
  struct cas {
    std::vector<std::string> options;
    const char* seeds;
    int first, last;
    const char* file;
    int ranks;
  };
  const cas cases[] = {
      {{"--threads", "2"}, "3-9", 3, 9, "table.txt", 3}, // two seeds at a time in each process
      {{"--threads", "1", "--state"}, "20-21", 20, 21, "state.txt", 4}, // a process with none
      {{"--threads", "3", "--csv"}, "5-5", 5, 5, "table.csv", 1},       // one seed on 3 threads
      {{"--threads", "1", "--scheme", "neighbours", "--steps", "aarseth"},
       "1-3",
       1,
       3,
       "table.txt",
       2}, // each run's record with its lists
      {{"--threads", "1", "--rh-sampling", "0.015625"}, "7-8", 7, 8, "table.txt", 2},
  };
  for (const cas& c : cases) {
    process::scratchdir dir;
    std::vector<std::string> args = c.options;
    if (std::find(args.begin(), args.end(), "--steps") == args.end()) {
      args.insert(args.end(), {"--steps", "program"});
    }
    args.insert(args.end(),
                {"--stars", "50", "--sal", "s.sal", "--seeds", c.seeds, "1", "1", "0.1"});
    const auto r = job({{c.ranks, args}}, dir.path());
    ASSERT_EQ(r.status, 0) << c.seeds << r.err;
    EXPECT_EQ(occurrences(r.err, "clouddiag-mpi"), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    for (int s = c.first; s <= c.last; ++s) {
      std::vector<std::string> one = c.options;
      one.insert(one.end(),
                 {"--stars", "50", "--sal", "one.sal", "1", "1", "0.1", std::to_string(s)});
      const auto ref = process::runwith(single, one, dir.path());
      ASSERT_EQ(ref.status, 0);
      const std::string folder = dir.file("seed" + std::to_string(s));
      EXPECT_TRUE(scenes::readfile(folder + "/" + c.file) == ref.out) << s;
      EXPECT_TRUE(scenes::readfile(folder + "/s.sal") == scenes::readfile(dir.file("one.sal")))
          << s;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("seed" + std::to_string(c.last + 1))));
  }
}

// A folder that cannot be made stops the ensemble before any run.
TEST(ClouddiagMpi, AnEnsembleWhoseFolderCannotBeMade) {
  process::scratchdir dir;
  scenes::writefile(dir.file("seed5"), "in the way\n");
  const auto r = job({{3,
                       {"--threads", "1", "--steps", "program", "--stars", "50", "--seeds", "3-8",
                        "1", "1", "0.1"}}},
                     dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("clouddiag-mpi: cannot make the folder seed5: Not a directory\n"))
      << r.err;
  EXPECT_EQ(occurrences(r.err, "clouddiag-mpi:"), 1u) << r.err;
  for (int s = 3; s <= 8; ++s) {
    EXPECT_FALSE(std::filesystem::exists(dir.file("seed" + std::to_string(s) + "/table.txt"))) << s;
  }
}

} // namespace
} // namespace cloudcollapse
