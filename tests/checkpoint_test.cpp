// The checkpoint file: what is written is what is read, bit for bit, and a file that is not a
// whole checkpoint of this version is refused with the reason, never half read.
#include "snapio/checkpoint.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "engine/cloudrun.hpp"
#include "support/bits.hpp"
#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

// A run of 40 stars on the field's rules, a few snapshots in, with a run's marks around it.
struct fixture {
  fixture() : p(40) {
    q = runparams{1.0, 2.0, 0.3, 7};
    q.stars = 40;
    q.steps = steprule::aarseth;
    q.virial = 0.5;
    cloudrun run(p, q, {});
    for (int k = 0; k < 3; ++k) run.next();
    c.q = q;
    c.q.eps = 0.125;
    c.snapshots = 4;
    c.blocks = 1234;
    c.corrections = 56789;
    c.pendingblocks = 3;
    c.pendingcorrections = 17;
    c.between = true;
    c.diag = {true, -0.25, 0.125, 1e-7, 0.5, 0.3, 0.75, 1.0, 0.75};
    c.q.rhsampling = 0.015625;
    c.samples = {97, 0.0625, 1.4375};
    c.kind = tablekind::commas;
    c.table = {"table.csv", 4096, 0xDEADBEEF};
    c.sal = {"run.sal", 12000, 0x12345678};
    c.hdf5 = {"snaps/s", 2, {{100, 0xCAFE}, {200, 7}, {300, 0}, {400, 0xFFFFFFFF}}};
    c.columns = {true, 32, {0.005, 0.5, 1}, 12, 40};
    // The unbinding times of an HDF5 series with the structure diagnostics: most stars bound.
    c.unboundsince.assign(40, std::nan(""));
    c.unboundsince[3] = 0.25;
    c.unboundsince[39] = 0.75;
  }
  particles p;
  runparams q;
  checkpoint c;
};

TEST(Checkpoint, ReadsBackEveryFieldAndValueBitForBit) {
  const fixture f;
  const process::scratchdir dir;
  const std::string path = dir.file("run.ckpt");
  std::string error;
  ASSERT_TRUE(writecheckpoint(path, f.p, f.c, error)) << error;
  particles p;
  checkpoint c;
  ASSERT_TRUE(readcheckpoint(path, p, c, error)) << error;
  EXPECT_EQ(bits::differences(p, f.p), "");
  // The block's work space too: the record comes back as it was, whole.
  EXPECT_EQ(std::memcmp(p.fnew.data(), f.p.fnew.data(), 40 * sizeof(vec3)), 0);
  EXPECT_EQ(p.capacity(), 40u);
  EXPECT_EQ(std::memcmp(&c.q.radius, &f.c.q.radius, 3 * sizeof(double)), 0);
  EXPECT_EQ(c.q.seed, 7);
  EXPECT_EQ(c.q.stars, 40);
  EXPECT_EQ(c.q.steps, steprule::aarseth);
  EXPECT_EQ(c.q.virial, 0.5);
  EXPECT_EQ(c.q.etas, f.c.q.etas);
  EXPECT_EQ(c.q.eps, 0.125);
  EXPECT_EQ(c.snapshots, 4);
  EXPECT_EQ(c.blocks, 1234);
  EXPECT_EQ(c.corrections, 56789);
  EXPECT_EQ(c.pendingblocks, 3);
  EXPECT_EQ(c.pendingcorrections, 17);
  EXPECT_TRUE(c.between);
  EXPECT_EQ(std::memcmp(&c.diag.energy0, &f.c.diag.energy0, 8 * sizeof(double)), 0);
  EXPECT_EQ(c.q.rhsampling, 0.015625);
  EXPECT_EQ(c.samples.next, 97);
  EXPECT_EQ(c.samples.min, 0.0625);
  EXPECT_EQ(c.samples.mintime, 1.4375);
  EXPECT_EQ(c.kind, tablekind::commas);
  EXPECT_EQ(c.table.name, "table.csv");
  EXPECT_EQ(c.table.crc, 0xDEADBEEFu);
  EXPECT_EQ(c.sal.bytes, 12000u);
  EXPECT_EQ(c.hdf5.prefix, "snaps/s");
  EXPECT_EQ(c.hdf5.first, 2u);
  EXPECT_EQ(c.hdf5.files, f.c.hdf5.files);
  EXPECT_TRUE(c.columns.structure);
  EXPECT_EQ(c.columns.neighbours, 32u);
  EXPECT_EQ(c.columns.fractions, f.c.columns.fractions);
  EXPECT_EQ(c.columns.segregationstars, 12u);
  EXPECT_EQ(c.columns.segregationsets, 40u);
  ASSERT_EQ(c.unboundsince.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_TRUE(bits::same(c.unboundsince[i], f.c.unboundsince[i])) << i;
  }

  // A run without them keeps none; times that are not one a star are refused.
  for (const std::size_t count : {0u, 39u}) {
    checkpoint other = f.c;
    other.unboundsince.resize(count);
    ASSERT_TRUE(writecheckpoint(path, f.p, other, error)) << error;
    const bool read = readcheckpoint(path, p, c, error);
    EXPECT_EQ(read, count == 0) << count;
    if (read) {
      EXPECT_TRUE(c.unboundsince.empty());
    } else {
      EXPECT_NE(error.find("unbinding times are not of its 40 stars"), std::string::npos);
    }
  }
}

// Every way a file may fail to be a whole checkpoint, and what the message says of it.
TEST(Checkpoint, RefusesWhatIsNotAWholeCheckpointAndSaysWhy) {
  const fixture f;
  const process::scratchdir dir;
  const std::string good = dir.file("good.ckpt");
  std::string error;
  ASSERT_TRUE(writecheckpoint(good, f.p, f.c, error)) << error;
  const std::string bytes = scenes::readfile(good);
  struct fault {
    const char* what;
    std::function<std::string(std::string)> make;
    const char* says;
  };
  const fault faults[] = {
      {"empty", [](std::string) { return std::string(); }, "not a checkpoint"},
      {"text", [](std::string) { return std::string("0.5\n1.0\n"); }, "not a checkpoint"},
      {"a newer version",
       [](std::string b) {
         b[8] = static_cast<char>(checkpointversion + 1);
         return b;
       },
       "version 3, not 2"},
      {"an older version",
       [](std::string b) {
         b[8] = 1;
         return b;
       },
       "version 1, not 2"},
      {"cut in the record", [](std::string b) { return b.substr(0, b.size() / 2); }, "cut or torn"},
      {"cut by a byte", [](std::string b) { return b.substr(0, b.size() - 1); }, "cut or torn"},
      {"a byte more", [](std::string b) { return b + "x"; }, "cut or torn"},
      {"a star's bit flipped",
       [](std::string b) {
         b[b.size() - 100] ^= 1;
         return b;
       },
       "checksum is wrong"},
      {"a parameter's bit flipped",
       [](std::string b) {
         b[40] ^= 4;
         return b;
       },
       "checksum is wrong"},
  };
  for (const fault& x : faults) {
    SCOPED_TRACE(x.what);
    const std::string path = dir.file("bad.ckpt");
    scenes::writefile(path, x.make(bytes));
    particles p;
    checkpoint c;
    EXPECT_FALSE(readcheckpoint(path, p, c, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(x.says), std::string::npos) << error;
  }
  particles p;
  checkpoint c;
  EXPECT_FALSE(readcheckpoint(dir.file("none.ckpt"), p, c, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// A writer killed part way through its file, at a byte in the header, in the record and just
// before the checksum, leaves the previous checkpoint whole under the name, and its temporary
// is the only trace.
TEST(Checkpoint, AWriterKilledMidFileLeavesThePreviousOneWhole) {
  fixture f;
  const process::scratchdir dir;
  const std::string path = dir.file("run.ckpt");
  std::string error;
  ASSERT_TRUE(writecheckpoint(path, f.p, f.c, error)) << error;
  const std::string before = scenes::readfile(path);
  f.c.snapshots = 5;
  f.p.time += 0.25;
  for (const std::size_t at : {std::size_t{10}, before.size() / 2, before.size() - 2}) {
    SCOPED_TRACE(at);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("CLOUDCOLLAPSE_CHECKPOINT_KILL_AT", std::to_string(at).c_str(), 1);
      std::string e;
      writecheckpoint(path, f.p, f.c, e);
      ::_exit(0); // not reached: the writer is killed first
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(scenes::readfile(path), before);
    particles p;
    checkpoint c;
    EXPECT_TRUE(readcheckpoint(path, p, c, error)) << error;
    EXPECT_EQ(c.snapshots, 4);
  }
}

} // namespace
} // namespace cloudcollapse
