// clouddiag's checkpoints, run as a user runs them: a run stopped and continued, on another
// number of threads, writes what the run made at once writes, and a checkpoint that cannot be
// continued is refused before anything is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/structurecols.hpp"
#include "snapio/hdf5snap.hpp"
#include "support/hdf5files.hpp"
#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

const std::string program = CLOUDDIAG_EXE;

// clouddiag in `dir` with its standard output appended to the file `table` there, as
// `clouddiag ARGS >> table` (with `env`, a variable setting, before it).
process::outcome appended(const process::scratchdir& dir, const std::vector<std::string>& args,
                          const std::string& table, const std::string& env = "") {
  std::string line = env + " exec '" + program + "'";
  for (const std::string& a : args) line += " '" + a + "'";
  line += " >> '" + table + "'";
  return process::runwith("sh", {"-c", line}, dir.path());
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The example cloud, and 3,001 stars at rest with eps = 0.01.
const std::vector<std::string> example = {"1", "6", "0.1", "12345"};
const std::vector<std::string> cold = {"--stars",  "3001",   "--softening", "0.01",
                                       "--virial", "0",      "--interval",  "0.125",
                                       "--steps",  "program"};

struct identity {
  const char* what;
  std::vector<std::string> run;    // options of the run, before its four values
  std::vector<std::string> values; // the values: the final time T1 of the first part second
  const char* tfinal;              // T2
  const char* every;               // --checkpoint-every of the first part
  const char* threads1;
  const char* threads2;
};

// A run to T2 equals a run to T1, checkpointed and resumed to T2, on another team: its table (or
// state), its snapshot file and its HDF5 files, byte for byte (the files of the first part are
// given the final time T2); and a resumed run's outputs that a run that died had written further
// are cut back to the checkpoint first.
TEST(CheckpointProgram, AResumedRunIsTheRunMadeAtOnce) {
  const identity cases[] = {
      {"example, tabs", {}, {"1", "2", "0.1", "12345"}, "6", "3", "1", "3"},
      {"example, first snapshot", {"--csv"}, {"1", "0", "0.1", "12345"}, "6", "1", "3", "7"},
      {"example, state", {"--state"}, {"1", "4.75", "0.1", "12345"}, "6", "5", "7", "1"},
      {"example, state to a time as long",
       {"--state"},
       {"1", "3", "0.1", "12345"},
       "6",
       "4",
       "2",
       "5"},
      {"cold 3001", cold, {"1", "0.25", "0.1", "7"}, "0.5", "2", "3", "1"},
      {"example, structure columns",
       {"--structure"},
       {"1", "2.5", "0.1", "12345"},
       "6",
       "4",
       "3",
       "1"},
      {"cold 3001, structure columns, commas",
       with(cold,
            {"--structure", "--csv", "--lagrange", "0.1,0.5,0.9", "--density-neighbours", "12"}),
       {"1", "0.25", "0.1", "7"},
       "0.5",
       "1",
       "1",
       "3"},
      {"unequal masses, segregation of its own size",
       {"--structure", "--masses", "salpeter", "--segregation-stars", "6", "--segregation-sets",
        "9"},
       {"1", "1", "0.1", "12345"},
       "2",
       "2",
       "1",
       "3"},
      {"neighbour scheme",
       {"--scheme", "neighbours", "--stars", "400", "--virial", "0.5"},
       {"1", "0.5", "0.1", "12345"},
       "1.5",
       "3",
       "3",
       "1"},
      {"example, exact snapshots",
       {"--exact", "--interval", "0.3"},
       {"1", "2", "0.1", "12345"},
       "6",
       "2",
       "1",
       "3"},
      {"example, half-mass radius sampled",
       {"--rh-sampling", "0.015625"},
       {"1", "1.25", "0.1", "12345"},
       "6",
       "2",
       "1",
       "3"},
  };
  for (const identity& c : cases) {
    SCOPED_TRACE(c.what);
    const bool structure = std::find(c.run.begin(), c.run.end(), "--structure") != c.run.end();
    if (structure && !structureavailable()) continue;
    const process::scratchdir dir;
    const auto outputs = [&](const char* name) {
      std::vector<std::string> a = {"--sal", std::string(name) + ".sal"};
      if (hdf5available()) a.insert(a.end(), {"--hdf5", name});
      return with(c.run, a);
    };
    const std::vector<std::string> whole =
        with(outputs("whole"), {c.values[0], c.tfinal, c.values[2], c.values[3]});
    ASSERT_EQ(appended(dir, whole, "whole.txt").status, 0);
    const process::outcome first =
        appended(dir,
                 with(outputs("part"),
                      {"--checkpoint", "run.ckpt", "--checkpoint-every", c.every, "--threads",
                       c.threads1, c.values[0], c.values[1], c.values[2], c.values[3]}),
                 "part.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string ckpt = scenes::readfile(dir.file("run.ckpt"));
    const std::vector<std::string> files = hdf5files(dir.file("whole"));
    EXPECT_EQ(files.empty(), !hdf5available());
    // The state's first line names the final time: it takes the new one when it has the old
    // one's length, and otherwise stays as it was, which the run says.
    const bool keepsline =
        c.run == std::vector<std::string>{"--state"} &&
        std::string_view(c.values[1]).size() != std::string_view(c.tfinal).size();
    for (int again = 0; again < 2; ++again) {
      // The second time the outputs hold the whole run already, as a run that died after its
      // checkpoint leaves them, with a file more in the series, as a run that went further
      // leaves it: they are cut back and written again, that file removed.
      scenes::writefile(dir.file("run.ckpt"), ckpt);
      if (again == 1 && hdf5available()) {
        scenes::writefile(dir.file(hdf5name("part", static_cast<int>(files.size()))), "later");
      }
      const process::outcome rest = appended(
          dir, {"--resume", "run.ckpt", "--tfinal", c.tfinal, "--threads", c.threads2}, "part.txt");
      ASSERT_EQ(rest.status, 0) << rest.err;
      EXPECT_EQ(rest.err.find("keeps the final time") != std::string::npos, keepsline) << rest.err;
      std::string a = scenes::readfile(dir.file("part.txt"));
      std::string b = scenes::readfile(dir.file("whole.txt"));
      if (keepsline) {
        a = a.substr(a.find('\n'));
        b = b.substr(b.find('\n'));
      }
      EXPECT_TRUE(a == b) << a.substr(0, 200) << "\n--\n" << b.substr(0, 200);
      EXPECT_TRUE(scenes::readfile(dir.file("part.sal")) ==
                  scenes::readfile(dir.file("whole.sal")));
      const std::vector<std::string> got = hdf5files(dir.file("part"));
      ASSERT_EQ(got.size(), files.size());
      for (std::size_t k = 0; k < files.size(); ++k) {
        EXPECT_TRUE(got[k] == files[k]) << hdf5name("part", static_cast<int>(k));
      }
    }
  }
}

// A run interrupted three times, each time with its checkpoint written at the interrupt and
// resumed on another team, equals the run made at once, up to a final time after the last
// interrupt: its table, its snapshot file and its HDF5 files. (Each interrupt comes after a
// checkpoint of a snapshot the part had made.)
TEST(CheckpointProgram, ARunInterruptedThreeTimesIsTheRunMadeAtOnce) {
  const process::scratchdir dir;
  const char* const threads[] = {"2", "1", "3"};
  std::string table, last;
  for (int k = 0; k < 3; ++k) {
    process::options how;
    how.args =
        k == 0 ? std::vector<std::string>{"--sal",
                                          "run.sal",
                                          "--checkpoint",
                                          "run.ckpt",
                                          "--checkpoint-every",
                                          "1",
                                          "--threads",
                                          threads[k],
                                          "1",
                                          "1e9",
                                          "0.1",
                                          "12345"}
               : std::vector<std::string>{"--resume", "run.ckpt", "--checkpoint-every", "1",
                                          "--tfinal", "1e9",      "--threads",          threads[k]};
    if (k == 0 && hdf5available()) how.args.insert(how.args.begin(), {"--hdf5", "run"});
    const pid_t pid = process::start(program, dir.path(), "", how);
    ASSERT_TRUE(process::waitfor([&] {
      if (!std::filesystem::exists(dir.file("run.ckpt"))) return false;
      const std::string now = scenes::readfile(dir.file("run.ckpt"));
      return !now.empty() && now != last;
    })) << "the run never got going";
    ::kill(pid, SIGINT);
    const process::outcome r = process::finish(pid, dir.path());
    ASSERT_EQ(r.status, 1) << r.err;
    ASSERT_NE(r.out.find("# interrupted at time "), std::string::npos);
    table += scenes::rowsonly(r.out);
    last = scenes::readfile(dir.file("run.ckpt"));
  }
  // The rest of the run to a final time after the last interrupt, its last line time t.
  const std::size_t rowstart = table.rfind('\n', table.size() - 2) + 1;
  const std::string tfinal = std::to_string(std::stod(table.substr(rowstart)) + 1);
  const process::outcome rest =
      process::runwith(program, {"--resume", "run.ckpt", "--tfinal", tfinal}, dir.path());
  ASSERT_EQ(rest.status, 0) << rest.err;
  table += rest.out;
  std::vector<std::string> args = {"--sal", "whole.sal", "1", tfinal, "0.1", "12345"};
  if (hdf5available()) args.insert(args.begin(), {"--hdf5", "whole"});
  const process::outcome whole = process::runwith(program, args, dir.path());
  ASSERT_EQ(whole.status, 0);
  EXPECT_TRUE(table == whole.out) << table.substr(table.size() - 300) << "\n--\n"
                                  << whole.out.substr(whole.out.size() - 300);
  EXPECT_TRUE(scenes::readfile(dir.file("run.sal")) == scenes::readfile(dir.file("whole.sal")));
  EXPECT_EQ(hdf5files(dir.file("run")).empty(), !hdf5available());
  EXPECT_TRUE(hdf5files(dir.file("run")) == hdf5files(dir.file("whole")));
}

// A run killed while it writes its checkpoint, at a byte of its header, of its record and just
// before its checksum, leaves the previous checkpoint, which resumes as if nothing had happened.
TEST(CheckpointProgram, AKillDuringTheCheckpointsWriteLeavesThePreviousOne) {
  for (const char* at : {"10", "20000", "29000"}) {
    SCOPED_TRACE(at);
    const process::scratchdir dir;
    ASSERT_EQ(appended(dir, {"--checkpoint", "run.ckpt", "1", "3", "0.1", "12345"}, "t.txt").status,
              0);
    const std::string before = scenes::readfile(dir.file("run.ckpt"));
    const process::outcome killed =
        appended(dir, {"--resume", "run.ckpt", "--tfinal", "6"}, "t.txt",
                 std::string("CLOUDCOLLAPSE_CHECKPOINT_KILL_AT=") + at);
    EXPECT_NE(killed.status, 0);
    EXPECT_TRUE(scenes::readfile(dir.file("run.ckpt")) == before);
    ASSERT_EQ(appended(dir, {"--resume", "run.ckpt", "--tfinal", "6"}, "t.txt").status, 0);
    ASSERT_EQ(appended(dir, example, "whole.txt").status, 0);
    EXPECT_TRUE(scenes::readfile(dir.file("t.txt")) == scenes::readfile(dir.file("whole.txt")));
  }
}

// An HDF5 file the checkpoint counts that is missing, cut, changed or another run's is refused,
// naming it, with status 2, and nothing is written: every file is left as it was.
TEST(CheckpointProgram, AnHdf5SeriesThatChangedIsRefused) {
  if (!hdf5available()) GTEST_SKIP() << "built without HDF5";
  const process::scratchdir dir;
  ASSERT_EQ(appended(dir,
                     {"--hdf5", "s", "--sal", "run.sal", "--checkpoint", "run.ckpt", "1", "2",
                      "0.1", "12345"},
                     "run.txt")
                .status,
            0);
  // Another run of the same cloud from another seed: files of the same lengths.
  ASSERT_EQ(appended(dir, {"--hdf5", "o", "1", "2", "0.1", "54321"}, "o.txt").status, 0);
  const std::string victim = dir.file(hdf5name("s", 3));
  const std::string file = scenes::readfile(victim);
  struct refusal {
    const char* what;
    std::string bytes; // what the file holds instead (none: it is missing)
    const char* says;
  };
  std::string flipped = file;
  flipped[file.size() / 2] ^= 1;
  const refusal refusals[] = {
      {"missing", "", "s_003.hdf5 is missing"},
      {"cut", file.substr(0, file.size() / 2), "s_003.hdf5 holds"},
      {"a bit flipped", flipped, "s_003.hdf5 is not what the run wrote up to its checkpoint"},
      {"another run's", scenes::readfile(dir.file(hdf5name("o", 3))), "s_003.hdf5 is not what"},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove(victim);
    if (!r.bytes.empty()) scenes::writefile(victim, r.bytes);
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      before.emplace_back(e.path().string(), scenes::readfile(e.path().string()));
    }
    const process::outcome o = appended(dir, {"--resume", "run.ckpt", "--tfinal", "6"}, "run.txt");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("cannot resume the HDF5 snapshots s_*.hdf5: "), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    std::size_t count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const auto at = std::find_if(before.begin(), before.end(),
                                   [&](const auto& b) { return b.first == e.path().string(); });
      ASSERT_NE(at, before.end()) << e.path();
      EXPECT_TRUE(scenes::readfile(e.path().string()) == at->second) << e.path();
      ++count;
    }
    EXPECT_EQ(count, before.size());
  }
  // Whole again, the series goes on.
  scenes::writefile(victim, file);
  EXPECT_EQ(appended(dir, {"--resume", "run.ckpt", "--tfinal", "6"}, "run.txt").status, 0);
}

// A series that a resumed run begins (its checkpoint had none) starts at the run's next
// snapshot, each file the one the run made at once writes under that number.
TEST(CheckpointProgram, ASeriesBegunByAResumedRunStartsAtItsNextSnapshot) {
  if (!hdf5available()) GTEST_SKIP() << "built without HDF5";
  const process::scratchdir dir;
  ASSERT_EQ(appended(dir, {"--checkpoint", "run.ckpt", "1", "1", "0.1", "12345"}, "t.txt").status,
            0);
  int rows = 0; // the snapshots of the first part, one row each
  std::istringstream first(scenes::readfile(dir.file("t.txt")));
  for (std::string line; std::getline(first, line);) {
    rows += !line.empty() && line[0] >= '0' && line[0] <= '9';
  }
  ASSERT_EQ(appended(dir, {"--resume", "run.ckpt", "--tfinal", "2", "--hdf5", "n"}, "t.txt").status,
            0);
  ASSERT_EQ(appended(dir, {"--hdf5", "w", "1", "2", "0.1", "12345"}, "w.txt").status, 0);
  const std::vector<std::string> whole = hdf5files(dir.file("w"));
  int begun = 0; // the first file of the resumed series
  while (begun < 100 && !std::filesystem::exists(dir.file(hdf5name("n", begun)))) ++begun;
  EXPECT_EQ(begun, rows);
  ASSERT_GT(begun, 0);
  ASSERT_GT(whole.size(), static_cast<std::size_t>(begun));
  for (std::size_t k = 0; k < whole.size(); ++k) {
    const std::string name = dir.file(hdf5name("n", static_cast<int>(k)));
    if (static_cast<int>(k) < begun) continue;
    EXPECT_TRUE(scenes::readfile(name) == whole[k]) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file(hdf5name("n", static_cast<int>(whole.size())))));
}

// What cannot be continued is refused, naming the file and what is wrong, with status 2, and
// the outputs and the checkpoint are left as they were.
TEST(CheckpointProgram, WhatCannotBeContinuedIsRefused) {
  struct refusal {
    const char* what;
    std::vector<std::string> args;
    const char* table; // what standard output's file holds ("" none, "same" the run's)
    const char* sal;   // the same for the snapshot file
    const char* says;
  };
  const refusal refusals[] = {
      {"more stars", {"--stars", "50"}, "", "same", "--stars contradicts the checkpoint run.ckpt"},
      {"softening", {"--softening", "0.1"}, "", "same", "--softening contradicts"},
      {"step rules", {"--steps", "aarseth"}, "", "same", "--steps contradicts"},
      {"virial", {"--virial", "0.5"}, "", "same", "--virial contradicts"},
      {"accuracy", {"--accuracy", "0.01"}, "", "same", "--accuracy contradicts"},
      {"another table", {"--csv"}, "", "same", "--csv contradicts the checkpoint run.ckpt"},
      {"structure columns",
       {"--structure"},
       "",
       "same",
       "--structure contradicts the checkpoint run.ckpt, whose run wrote the table without"},
      {"values", {"1", "6", "0.1", "12345"}, "", "same", "give no RADIUS TFINAL VMAX SEED"},
      {"a shorter snapshot file", {}, "", "short", "snapshot file run.sal: it holds"},
      {"a changed snapshot file", {}, "", "changed", "run.sal: its first bytes changed"},
      {"a shorter table", {}, "short", "same", "standard output holds"},
      {"a changed table", {}, "changed", "same", "standard output is not what the run"},
      {"a torn checkpoint", {"--resume", "torn.ckpt"}, "", "same", "torn.ckpt: it is cut or torn"},
      {"no checkpoint", {"--resume", "run.sal"}, "", "same", "run.sal: it is not a checkpoint"},
  };
  const process::scratchdir dir;
  ASSERT_EQ(appended(dir,
                     {"--sal", "run.sal", "--checkpoint", "run.ckpt", "1", "2", "0.1", "12345"},
                     "run.txt")
                .status,
            0);
  const std::string ckpt = scenes::readfile(dir.file("run.ckpt"));
  const std::string sal = scenes::readfile(dir.file("run.sal"));
  const std::string table = scenes::readfile(dir.file("run.txt"));
  scenes::writefile(dir.file("torn.ckpt"), ckpt.substr(0, ckpt.size() - 7));
  const auto variant = [](const std::string& what, const std::string& whole) {
    if (what == "same") return whole;
    if (what == "short") return whole.substr(0, whole.size() / 3);
    if (what == "changed") {
      std::string b = whole;
      b[b.size() / 4] = b[b.size() / 4] == '1' ? '2' : '1';
      return b;
    }
    return std::string();
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const std::string t = variant(r.table, table), s = variant(r.sal, sal);
    scenes::writefile(dir.file("out.txt"), t);
    scenes::writefile(dir.file("run.sal"), s);
    std::vector<std::string> args = r.args;
    if (std::find(args.begin(), args.end(), "--resume") == args.end()) {
      args = with({"--resume", "run.ckpt"}, args);
    }
    const process::outcome o = appended(dir, with(args, {"--tfinal", "6"}), "out.txt");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    EXPECT_TRUE(scenes::readfile(dir.file("out.txt")) == t);
    EXPECT_TRUE(scenes::readfile(dir.file("run.sal")) == s);
    EXPECT_TRUE(scenes::readfile(dir.file("run.ckpt")) == ckpt);
  }
  // The options that agree with the checkpoint are taken.
  scenes::writefile(dir.file("run.sal"), sal);
  EXPECT_EQ(
      appended(dir,
               {"--resume", "run.ckpt", "--stars", "100", "--steps", "program", "--tfinal", "6"},
               "run.txt")
          .status,
      0);
}

} // namespace
} // namespace cloudcollapse
