// clouddiag-mpi's checkpoints, run as a user runs them under mpirun: a shared run stopped and
// continued on another number of processes and threads, or by the other program, makes what the
// run made at once makes; a checkpoint that cannot be continued is refused by every process
// before anything is written; and an ensemble run again after an interrupt finishes the seeds
// that did not finish and leaves the others alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "diagnostics/structurecols.hpp"
#include "snapio/hdf5snap.hpp"
#include "support/hdf5files.hpp"
#include "support/mpijob.hpp"
#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

using mpijob::app;
using mpijob::job;
using mpijob::occurrences;
using mpijob::program;
using mpijob::single;

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One part of a run: on `ranks` processes of clouddiag-mpi, or with 0 by clouddiag itself.
process::outcome part(int ranks, const std::vector<std::string>& args, const std::string& dir) {
  return ranks > 0 ? job({{ranks, args}}, dir) : process::runwith(single, args, dir);
}

bool has(const std::vector<std::string>& args, const std::string& option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

// Without the state's first line, which names the final time of the run that began it.
std::string body(const std::string& out, bool state) {
  return state ? out.substr(out.find('\n')) : out;
}

// A run to T2 equals a run to T1, checkpointed and resumed to T2 on another number of processes
// and threads, or by the other program: its table (or state) with its structure columns, its
// snapshot file and its HDF5 series (the first part's files given the final time T2, the stars'
// unbinding times carried on), byte for byte. Under mpirun
// standard output is a pipe, which cannot be cut back: the first part's output up to its last
// checkpoint (its rows) and the rest make the whole.
TEST(CheckpointMpi, AResumedSharedRunIsTheRunMadeAtOnce) {
  const std::vector<std::string> cold = {"--stars",  "3001",   "--softening", "0.01",
                                         "--virial", "0",      "--interval",  "0.125",
                                         "--steps",  "program"};
  struct cas {
    const char* what;
    std::vector<std::string> run;    // options of the run, before its four values
    std::vector<std::string> values; // the values, with the final time T1 of the first part
    const char* tfinal;              // T2
    const char* every;               // --checkpoint-every of the first part
    int ranks1;                      // processes of each part (0: clouddiag)
    const char* threads1;
    int ranks2;
    const char* threads2;
  };
  const cas cases[] = {
      {"3 processes, then 1", {}, {"1", "2", "0.1", "12345"}, "6", "3", 3, "1", 1, "2"},
      {"1 process, then 3, state",
       {"--state"},
       {"1", "4.75", "0.1", "12345"},
       "6",
       "5",
       1,
       "3",
       3,
       "1"},
      {"clouddiag, then 3 processes",
       {"--csv"},
       {"1", "2", "0.1", "12345"},
       "6",
       "2",
       0,
       "2",
       3,
       "1"},
      {"2 processes, then clouddiag", {}, {"1", "2", "0.1", "12345"}, "6", "1", 2, "1", 0, "3"},
      {"cold 3001, 3 processes, then 2",
       cold,
       {"1", "0.25", "0.1", "7"},
       "0.5",
       "2",
       3,
       "1",
       2,
       "2"},
      {"structure columns, 3 processes, then 1",
       {"--structure"},
       {"1", "2.5", "0.1", "12345"},
       "6",
       "4",
       3,
       "1",
       1,
       "2"},
      {"structure columns of their own, clouddiag, then 2 processes",
       {"--structure", "--masses", "salpeter", "--lagrange", "0.1,0.5,0.9", "--density-neighbours",
        "12", "--segregation-stars", "6", "--segregation-sets", "9"},
       {"1", "1", "0.1", "12345"},
       "3",
       "2",
       0,
       "1",
       2,
       "1"},
      {"neighbour scheme, 3 processes, then clouddiag",
       {"--scheme", "neighbours", "--steps", "aarseth", "--stars", "400", "--virial", "0.5"},
       {"1", "0.5", "0.1", "12345"},
       "1.5",
       "3",
       3,
       "1",
       0,
       "3"},
      {"half-mass radius sampled, 2 processes, then 3",
       {"--rh-sampling", "0.015625"},
       {"1", "1.25", "0.1", "12345"},
       "6",
       "2",
       2,
       "2",
       3,
       "1"},
  };
  for (const cas& c : cases) {
    SCOPED_TRACE(c.what);
    if (has(c.run, "--structure") && !structureavailable()) continue;
    const bool state = c.run == std::vector<std::string>{"--state"};
    const process::scratchdir dir;
    const auto outputs = [&](const char* name) {
      std::vector<std::string> a = {"--sal", std::string(name) + ".sal"};
      if (hdf5available()) a.insert(a.end(), {"--hdf5", name});
      return with(c.run, a);
    };
    const process::outcome whole = process::runwith(
        single, with(outputs("whole"), {c.values[0], c.tfinal, c.values[2], c.values[3]}),
        dir.path());
    ASSERT_EQ(whole.status, 0) << whole.err;
    const process::outcome first =
        part(c.ranks1,
             with(outputs("part"),
                  {"--checkpoint", "run.ckpt", "--checkpoint-every", c.every, "--threads",
                   c.threads1, c.values[0], c.values[1], c.values[2], c.values[3]}),
             dir.path());
    ASSERT_EQ(first.status, 0) << first.err;
    const process::outcome rest =
        part(c.ranks2, {"--resume", "run.ckpt", "--tfinal", c.tfinal, "--threads", c.threads2},
             dir.path());
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(occurrences(rest.err, "clouddiag"), 0u) << rest.err;
    EXPECT_TRUE(body(scenes::rowsonly(first.out) + rest.out, state) == body(whole.out, state));
    EXPECT_TRUE(scenes::readfile(dir.file("part.sal")) == scenes::readfile(dir.file("whole.sal")));
    const std::vector<std::string> files = hdf5files(dir.file("whole")),
                                   got = hdf5files(dir.file("part"));
    EXPECT_EQ(files.empty(), !hdf5available());
    ASSERT_EQ(got.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
      EXPECT_TRUE(got[k] == files[k]) << hdf5name("part", static_cast<int>(k));
    }
  }
}

// A shared run asked to stop (one process told, as a batch system's notice of the end of a job
// reaches them) writes its checkpoint there and ends with status 1, as clouddiag does; resumed
// on another number of processes it equals the run made at once.
TEST(CheckpointMpi, ASharedRunStoppedWritesItsCheckpoint) {
  const process::scratchdir dir;
  const std::vector<std::string> run = {"--threads", "1", "--steps", "program", "--stars", "300"};
  process::options how;
  how.args = mpijob::mpirun({{3, with(run, {"--sal", "run.sal", "--checkpoint", "run.ckpt",
                                            "--checkpoint-every", "4", "1", "1e9", "0.1", "5"})}});
  process::guard started(process::start("timeout", dir.path(), "", how), dir.path());
  ASSERT_TRUE(process::waitfor([&] { return std::filesystem::exists(dir.file("run.ckpt")); }))
      << "the run never got going";
  const std::vector<pid_t> one = mpijob::ranked(program, dir.path(), 1);
  ASSERT_EQ(one.size(), 1u);
  ::kill(one[0], SIGTERM);
  const process::outcome first = process::finish(started.release(), dir.path());
  ASSERT_EQ(first.status, 1) << first.err;
  EXPECT_TRUE(first.err.starts_with("clouddiag-mpi: interrupted at time ")) << first.err;
  EXPECT_EQ(occurrences(first.err, "clouddiag-mpi:"), 1u) << first.err;
  ASSERT_NE(first.out.find("\n# interrupted at time "), std::string::npos);
  // The rest, to a final time after the stop (a snapshot's time one later than the last row's).
  const std::string rows = scenes::rowsonly(first.out);
  const std::size_t last = rows.rfind('\n', rows.size() - 2) + 1;
  const std::string tfinal = std::to_string(std::stod(rows.substr(last)) + 1);
  const process::outcome rest =
      job({{2, {"--resume", "run.ckpt", "--tfinal", tfinal, "--threads", "2"}}}, dir.path());
  ASSERT_EQ(rest.status, 0) << rest.err;
  const process::outcome whole = process::runwith(
      single, with(run, {"--sal", "whole.sal", "1", tfinal, "0.1", "5"}), dir.path());
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(rows + rest.out == whole.out);
  EXPECT_TRUE(scenes::readfile(dir.file("run.sal")) == scenes::readfile(dir.file("whole.sal")));
}

// A checkpoint that process 0 cannot write stops every process after the next block, as
// clouddiag stops: the same table, ended the same way, with one report and status 1.
TEST(CheckpointMpi, ACheckpointThatCannotBeWrittenStopsEveryProcess) {
  const process::scratchdir dir;
  const std::vector<std::string> args = {
      "--threads", "1", "--checkpoint", "nowhere/run.ckpt", "--checkpoint-every", "2", "1", "6",
      "0.1",       "5"};
  const process::outcome ref = process::runwith(single, args, dir.path());
  ASSERT_EQ(ref.status, 1);
  const process::outcome r = job({{3, args}}, dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.err.starts_with("clouddiag-mpi: cannot create nowhere/run.ckpt: No such file"))
      << r.err;
  EXPECT_EQ(occurrences(r.err, "clouddiag-mpi:"), 1u) << r.err;
  EXPECT_TRUE(r.out == ref.out) << r.out << "\n--\n" << ref.out;
}

// What cannot be continued is refused by every process at once, with one report naming the file
// and what is wrong, status 2, and the snapshot file, the HDF5 series and the checkpoint as they
// were.
TEST(CheckpointMpi, WhatCannotBeContinuedIsRefusedByEveryProcess) {
  const process::scratchdir dir;
  std::vector<std::string> run = {"--sal", "run.sal", "--checkpoint", "run.ckpt",
                                  "1",     "2",       "0.1",          "5"};
  if (hdf5available()) run.insert(run.begin(), {"--hdf5", "s"});
  ASSERT_EQ(process::runwith(single, run, dir.path()).status, 0);
  const std::string ckpt = scenes::readfile(dir.file("run.ckpt"));
  const std::string sal = scenes::readfile(dir.file("run.sal"));
  scenes::writefile(dir.file("torn.ckpt"), ckpt.substr(0, ckpt.size() / 2));
  std::string changed = sal;
  changed[sal.size() / 4] = changed[sal.size() / 4] == '1' ? '2' : '1';
  struct refusal {
    const char* what;
    std::vector<std::string> args;
    const std::string& salfile; // what the snapshot file holds
    const char* says;
  };
  const refusal refusals[] = {
      {"more stars",
       {"--resume", "run.ckpt", "--stars", "50"},
       sal,
       "clouddiag-mpi: --stars contradicts the checkpoint run.ckpt, whose run it would change\n"},
      {"another table",
       {"--resume", "run.ckpt", "--state"},
       sal,
       "clouddiag-mpi: --state contradicts the checkpoint run.ckpt"},
      {"other columns",
       {"--resume", "run.ckpt", "--structure"},
       sal,
       "clouddiag-mpi: --structure contradicts the checkpoint run.ckpt, whose run wrote the table "
       "without the structure columns\n"},
      {"torn",
       {"--resume", "torn.ckpt"},
       sal,
       "clouddiag-mpi: cannot resume from torn.ckpt: it is cut or torn"},
      {"no checkpoint",
       {"--resume", "run.sal"},
       sal,
       "clouddiag-mpi: cannot resume from run.sal: it is not a checkpoint"},
      {"a changed snapshot file",
       {"--resume", "run.ckpt"},
       changed,
       "clouddiag-mpi: cannot resume the snapshot file run.sal: its first bytes changed"},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    scenes::writefile(dir.file("run.sal"), r.salfile);
    const process::outcome o =
        job({{3, with(r.args, {"--tfinal", "6", "--threads", "1"})}}, dir.path(), "", 60);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_TRUE(o.err.starts_with(r.says)) << o.err;
    EXPECT_EQ(occurrences(o.err, "clouddiag-mpi:"), 1u) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(scenes::readfile(dir.file("run.sal")) == r.salfile);
    EXPECT_TRUE(scenes::readfile(dir.file("run.ckpt")) == ckpt);
  }
  // An HDF5 file of the series that changed after the checkpoint: process 0 finds it.
  if (hdf5available()) {
    scenes::writefile(dir.file("run.sal"), sal);
    const std::string victim = dir.file(hdf5name("s", 1));
    std::string flipped = scenes::readfile(victim);
    flipped[flipped.size() / 2] ^= 1;
    scenes::writefile(victim, flipped);
    const std::size_t files = hdf5files(dir.file("s")).size();
    const process::outcome o =
        job({{3, {"--resume", "run.ckpt", "--tfinal", "6", "--threads", "1"}}}, dir.path(), "", 60);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_TRUE(o.err.starts_with("clouddiag-mpi: cannot resume the HDF5 snapshots s_*.hdf5: "
                                  "s_001.hdf5 is not what the run wrote up to its checkpoint"))
        << o.err;
    EXPECT_EQ(occurrences(o.err, "clouddiag-mpi:"), 1u) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(scenes::readfile(victim) == flipped);
    EXPECT_EQ(hdf5files(dir.file("s")).size(), files);
    EXPECT_TRUE(scenes::readfile(dir.file("run.sal")) == sal);
  }
}

// Every file of a seed's folder: its bytes, and its inode and time of change, by which a file
// written again, even with the same bytes, is told.
struct filestate {
  std::string bytes;
  ino_t inode;
  std::int64_t changed; // nanoseconds
  bool operator==(const filestate&) const = default;
};

std::map<std::string, filestate> folderstate(const std::string& folder) {
  std::map<std::string, filestate> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    files[e.path().filename().string()] = {
        scenes::readfile(e.path().string()), st.st_ino,
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  return files;
}

// An ensemble with checkpoints, stopped part-way by a signal to every process (as a batch
// system ends a job at its time limit), and the same command run again: every seed's table and
// snapshot file are those of the ensemble made at once; a seed that had finished is left alone,
// none of its files written again; and run once more, with a contradicting option, the
// ensemble is refused, naming a seed's checkpoint.
TEST(CheckpointMpi, AnEnsembleRunAgainFinishesTheSeedsThatDidNotFinish) {
  std::vector<std::string> command = {"--threads",
                                      "1",
                                      "--steps",
                                      "program",
                                      "--stars",
                                      "200",
                                      "--sal",
                                      "s.sal",
                                      "--seeds",
                                      "1-5",
                                      "--checkpoint-every",
                                      "3",
                                      "1",
                                      "30",
                                      "0.1"};
  // The HDF5 series too, with the structure columns and the stars' unbinding times where this
  // build makes them.
  if (hdf5available()) command.insert(command.begin(), {"--hdf5", "snap"});
  if (structureavailable()) command.insert(command.begin(), "--structure");
  const int first = 1, last = 5;
  const process::scratchdir once, twice;
  const process::outcome ref = job({{2, command}}, once.path());
  ASSERT_EQ(ref.status, 0) << ref.err;

  // Stopped once the third seed has a checkpoint: one of the first two has finished by then
  // (each process runs one seed at a time), the third is under way.
  process::options how;
  how.args = mpijob::mpirun({{2, command}});
  process::guard started(process::start("timeout", twice.path(), "", how), twice.path());
  ASSERT_TRUE(process::waitfor(
      [&] { return std::filesystem::exists(twice.file("seed3/checkpoint")); }, 120))
      << "the ensemble never got going";
  for (int rank = 0; rank < 2; ++rank) {
    for (const pid_t pid : mpijob::ranked(program, twice.path(), rank)) ::kill(pid, SIGTERM);
  }
  const process::outcome stopped = process::finish(started.release(), twice.path());
  ASSERT_EQ(stopped.status, 1) << stopped.err;
  EXPECT_NE(stopped.err.find(" interrupted at time "), std::string::npos) << stopped.err;

  // The seeds whose files are already the whole run's: finished before the stop.
  std::map<int, std::map<std::string, filestate>> done;
  for (int s = first; s <= last; ++s) {
    const std::string folder = "seed" + std::to_string(s);
    auto files = folderstate(twice.file(folder));
    if (files.count("table.txt") &&
        files["table.txt"].bytes == scenes::readfile(once.file(folder + "/table.txt"))) {
      done[s] = files;
    }
  }
  ASSERT_FALSE(done.empty());
  ASSERT_LT(done.size(), 5u) << "no seed was stopped";

  const process::outcome again = job({{2, command}}, twice.path());
  ASSERT_EQ(again.status, 0) << again.err;
  for (int s = first; s <= last; ++s) {
    SCOPED_TRACE(s);
    const std::string folder = "seed" + std::to_string(s);
    EXPECT_TRUE(scenes::readfile(twice.file(folder + "/table.txt")) ==
                scenes::readfile(once.file(folder + "/table.txt")));
    EXPECT_TRUE(scenes::readfile(twice.file(folder + "/s.sal")) ==
                scenes::readfile(once.file(folder + "/s.sal")));
    const std::vector<std::string> files = hdf5files(once.file(folder + "/snap"));
    EXPECT_EQ(files.empty(), !hdf5available());
    EXPECT_TRUE(hdf5files(twice.file(folder + "/snap")) == files);
    if (done.count(s)) {
      EXPECT_TRUE(folderstate(twice.file(folder)) == done[s]);
    }
  }

  // Run once more with an option that contradicts the seeds' checkpoints: refused, naming one.
  const auto before = folderstate(twice.file("seed1"));
  const auto changed = [&](const std::string& option, const std::string& value) {
    std::vector<std::string> other = command;
    const auto at = std::find(other.begin(), other.end(), option);
    if (at == other.end()) return with({option, value}, other);
    *(at + 1) = value;
    return other;
  };
  struct refusal {
    std::vector<std::string> command;
    const char* says;
  };
  std::vector<refusal> refusals = {
      {changed("--stars", "100"), "--stars contradicts the checkpoint seed"}};
  if (structureavailable()) {
    refusals.push_back(
        {changed("--lagrange", "0.5"), "--lagrange contradicts the checkpoint seed"});
  }
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.says);
    const process::outcome refused = job({{2, r.command}}, twice.path());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find(r.says), std::string::npos) << refused.err;
    EXPECT_TRUE(folderstate(twice.file("seed1")) == before);
  }
}

} // namespace
} // namespace cloudcollapse
