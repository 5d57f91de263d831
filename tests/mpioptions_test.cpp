// clouddiag-mpi's arguments: clouddiag's, and a range of seeds that takes the place of SEED.
#include "clouddiagmpi/mpioptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace cloudcollapse {
namespace {

TEST(MpiOptions, SeedRanges) {
  struct cas {
    std::string_view text;
    bool ok;
    std::int32_t first, last;
  };
  const cas cases[] = {
      {"1-10", true, 1, 10},
      {"7-7", true, 7, 7},
      {"0-2147483647", true, 0, 2147483647},
      {"10-1", false, 0, 0},         // backwards
      {"-1-3", false, 0, 0},         // no negative seeds: s and -s are the same run
      {"1--3", false, 0, 0},         // ... at either end
      {"5", false, 0, 0},            // one number is no range
      {"1-2147483648", false, 0, 0}, // beyond a seed
      {"1-x", false, 0, 0},
      {"-", false, 0, 0},
      {"1-2-3", false, 0, 0},
  };
  for (const cas& c : cases) {
    std::int32_t first = -1, last = -1;
    EXPECT_EQ(seedrange(c.text, first, last), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.text;
      EXPECT_EQ(last, c.last) << c.text;
    }
  }
}

TEST(MpiOptions, TheSeedsTakeThePlaceOfSeed) {
  struct cas {
    std::vector<std::string_view> args;
    bool ok, seeds;
    const char* error;
    const char* checkpoint = ""; // the checkpoint's name, when taken
  };
  const cas cases[] = {
      {{"--stars", "50", "1", "6", "0.1", "12345"}, true, false, ""},
      {{"--seeds", "3-9", "1", "6", "0.1"}, true, true, ""},
      {{"1", "6", "--seeds=3-9", "0.1"}, true, true, ""},
      {{"--seeds", "3-9"}, true, true, ""}, // the values from standard input
      {{"--seeds", "3-9", "1", "6", "0.1", "5"},
       false,
       false,
       "expected the three values RADIUS TFINAL VMAX, or none, not 4"},
      {{"1", "6", "0.1"},
       false,
       false,
       "expected the four values RADIUS TFINAL VMAX SEED, or none, not 3"},
      {{"--seeds", "9-3", "1", "6", "0.1"},
       false,
       false,
       "--seeds \"9-3\": must be two whole numbers A-B from 0 to 2147483647, A no greater than B"},
      {{"1", "6", "0.1", "--seeds"},
       false,
       false,
       "--seeds needs a value: two whole numbers A-B from 0 to 2147483647, A no greater than B"},
      {{"--seeds", "1-100000", "1", "1", "0.1"}, true, true, ""},
      {{"--seeds", "0-100000", "1", "1", "0.1"},
       false,
       false,
       "--seeds \"0-100000\": at most 100000 seeds, each a folder"},
      {{"--stars", "0", "--seeds", "1-2"},
       false,
       false,
       "--stars \"0\": must be a whole number from 1 to 2147483647"},
      {{"--seeds", "1-2", "--seeds=3-4"}, false, false, "--seeds given twice"},
      {{"--seeds", "1-2", "--threads", "1", "--threads", "2"},
       false,
       false,
       "--threads given twice"},
      // Checkpoints: clouddiag's for one run; in an ensemble one in each seed's folder, named
      // by --checkpoint or by default, and the same command again resumes them.
      {{"--checkpoint", "run.ckpt", "1", "6", "0.1", "12345"}, true, false, "", "run.ckpt"},
      {{"--resume", "run.ckpt", "--tfinal", "8"}, true, false, ""},
      {{"--checkpoint-every", "2", "1", "6", "0.1", "12345"},
       false,
       false,
       "--checkpoint-every and --checkpoint-seconds need --checkpoint FILE (or --resume)"},
      {{"--seeds", "1-4", "--checkpoint-every", "2", "1", "6", "0.1"},
       true,
       true,
       "",
       "checkpoint"},
      {{"--checkpoint-seconds=60", "--seeds", "1-4", "1", "6", "0.1"},
       true,
       true,
       "",
       "checkpoint"},
      {{"--seeds", "1-4", "--checkpoint-every", "2", "--checkpoint", "c.ckpt", "1", "6", "0.1"},
       true,
       true,
       "",
       "c.ckpt"},
      {{"--seeds", "1-4", "--resume", "seed1/checkpoint"},
       false,
       false,
       "--resume and --seeds cannot be combined: the same --seeds command run again resumes the "
       "seeds that did not finish from their checkpoints"},
  };
  for (const cas& c : cases) {
    mpioptions o;
    std::string error;
    EXPECT_EQ(parsempi(c.args, o, error), c.ok) << c.args[0];
    EXPECT_EQ(error, c.error);
    if (c.ok) {
      EXPECT_EQ(o.seeds, c.seeds) << c.args[0];
      EXPECT_EQ(o.diag.checkpoint, c.checkpoint) << c.args[0];
    }
  }
  mpioptions o;
  std::string error;
  ASSERT_TRUE(parsempi(std::vector<std::string_view>{"--seeds", "3-9", "1", "6", "0.1"}, o, error));
  EXPECT_EQ(o.first, 3);
  EXPECT_EQ(o.last, 9);
  EXPECT_EQ(o.diag.q.vmax, 0.1);
  EXPECT_TRUE(o.diag.given);
}

TEST(MpiOptions, HelpListsClouddiagsOptionsAndTheSeeds) {
  const std::string text = mpiusage();
  for (const char* option : {"--seeds A-B", "--stars N", "--threads T", "--sal FILE", "--state",
                             "seedS/table.txt", "Exit status:"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

} // namespace
} // namespace cloudcollapse
