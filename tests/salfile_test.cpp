// Reading snapshot files back: real records made by the snapshot writer, then damaged on purpose.
#include "cloudview/salfile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/snapshot.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

// One snapshot of n stars at `time`, as cloudcollapse writes it: star i at (i, -i/2, 0.125),
// step 0.125 for the odd stars and 0.0625 for the even ones.
std::string snapshot(double time, int n) {
  std::vector<vec3> pos, vel;
  for (int i = 0; i < n; ++i) {
    pos.push_back({i + 1.0, -(i + 1.0) / 2, 0.125});
    vel.push_back({0.5, 0, -0.25});
  }
  particles p = scenes::stars(pos, vel);
  p.time = time;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) p.step[i] = i % 2 ? 0.0625 : 0.125;
  snaptextbuf buf;
  return std::string(snaptext(p, buf));
}

std::string file(const std::vector<double>& times, int n) {
  std::string s;
  for (double t : times) s += snapshot(t, n);
  return s;
}

// Replaces the characters of line `line` (from 1) from column `col` (from 1) on.
std::string patch(std::string s, std::size_t line, std::size_t col, const std::string& text) {
  s.replace((line - 1) * linebytes + col - 1, text.size(), text);
  return s;
}

TEST(SalFile, ReadsWholeSnapshots) {
  salfile f;
  std::string error;
  ASSERT_TRUE(readsal(file({0, 0.25, 0.5}, 3), "evol.sal", f, error)) << error;
  EXPECT_EQ(f.stars, 3u);
  ASSERT_EQ(f.snaps.size(), 3u);
  EXPECT_EQ(f.snaps[1].time, 0.25);
  EXPECT_EQ(f.snaps[2].line, 7u);
  EXPECT_EQ(f.snaps[2].pos[1], (vec3{2, -1, 0.125}));
  EXPECT_EQ(f.snaps[0].mass[0], 0.01);
  EXPECT_EQ(f.snaps[0].step, (std::vector<std::string>{"0.125000", "0.062500", "0.125000"}));
  EXPECT_EQ(f.notice, "");
}

TEST(SalFile, TheExampleRun) {
  salfile f;
  std::string error;
  ASSERT_TRUE(readsal(scenes::readfile(scenes::datapath("example-run.sal")), "evol.sal", f, error));
  EXPECT_EQ(f.stars, 100u);
  ASSERT_EQ(f.snaps.size(), 26u);
  EXPECT_EQ(f.snaps.back().time, 6.25);
  EXPECT_EQ(f.snaps[0].pos[0], (vec3{-0.932, -0.287, 0.024}));
}

TEST(SalFile, FieldsThatAreNotPlainNumbers) {
  std::string s = file({0}, 4);
  s = patch(s, 1, 19, "********"); // x beyond its field
  s = patch(s, 2, 27, "   -.123"); // the form without the leading zero
  s = patch(s, 3, 35, "     NaN");
  s = patch(s, 4, 66, "**********"); // a step too long for its field
  salfile f;
  std::string error;
  ASSERT_TRUE(readsal(s, "evol.sal", f, error)) << error;
  EXPECT_TRUE(std::isnan(f.snaps[0].pos[0][0]));
  EXPECT_EQ(f.snaps[0].pos[1][1], -0.123);
  EXPECT_TRUE(std::isnan(f.snaps[0].pos[2][2]));
  EXPECT_EQ(f.snaps[0].step[3], "**********");
}

TEST(SalFile, RefusesDamagedFiles) {
  struct cas {
    std::string text;
    const char* error;
  };
  const std::string good = file({0, 0.25, 0.5}, 2);
  std::string shortline = good;
  shortline.erase(2 * linebytes + 10, 1);
  std::string longline = good;
  longline.insert(linebytes - 1, " ");
  std::string missing = good; // the second snapshot lacks a star, a third follows
  missing.erase(2 * linebytes, linebytes);
  std::string extra = file({0, 0.25}, 2) + snapshot(0.25, 1) + snapshot(0.5, 2);
  const cas cases[] = {
      {shortline, "evol.sal:3: not a snapshot record: 74 characters where a record has 75"},
      {longline, "evol.sal:1: not a snapshot record: 76 characters where a record has 75"},
      {patch(good, 2, 17, "x"), "evol.sal:2: not a snapshot record: column 17 is not blank"},
      {patch(good, 4, 44, "-"), "evol.sal:4: not a snapshot record: column 44 is not blank"},
      {patch(good, 5, 19, "  1.2345"),
       "evol.sal:5: not a snapshot record: the x field (columns 19-26) \"  1.2345\" is not a "
       "number with 3 decimals"},
      {patch(good, 1, 59, "  1 .00"),
       "evol.sal:1: not a snapshot record: the vz field (columns 59-65) \"  1 .00\" is not a "
       "number with 2 decimals"},
      {patch(good, 2, 9, "        "),
       "evol.sal:2: not a snapshot record: the mass field (columns 9-16) \"        \" is not a "
       "number with 3 decimals"},
      {patch(good, 6, 1, "    -Inf"), "evol.sal:6: the time field \"-Inf\" is not a finite number"},
      {missing, "evol.sal:3: the snapshot at this time has 1 star, the first one has 2 stars"},
      {extra, "evol.sal:3: the snapshot at this time has 3 stars, the first one has 2 stars"},
      {file({0, 0.5, 0.25}, 2), "evol.sal:5: time 0.250 goes back from the time of line 3"},
      {"", "evol.sal: no snapshot in the file"},
      {std::string(good.substr(0, 40)), "evol.sal: no snapshot in the file"},
  };
  for (const cas& c : cases) {
    salfile f;
    std::string error;
    EXPECT_FALSE(readsal(c.text, "evol.sal", f, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(SalFile, AnInterruptedFileShowsItsWholeSnapshots) {
  struct cas {
    std::string text;
    std::size_t snaps;
    const char* notice;
  };
  const std::string two = file({0, 0.25}, 3);
  const cas cases[] = {
      {two + snapshot(0.5, 3).substr(0, linebytes), 2,
       "evol.sal: it ends inside the snapshot of line 7 (1 of 3 lines); shown up to time 0.250"},
      {two + snapshot(0.5, 3).substr(0, 2 * linebytes + 30), 2,
       "evol.sal: it ends inside the snapshot of line 7 (2 of 3 lines); shown up to time 0.250"},
      {two.substr(0, two.size() - 1), 1,
       "evol.sal: it ends inside the snapshot of line 4 (2 of 3 lines); shown up to time 0.000"},
      {two + snapshot(0.5, 3).substr(0, 20), 2,
       "evol.sal: its last line is cut short; shown up to time 0.250"},
      {two + snapshot(10000, 3), 2,
       "evol.sal: from line 7 on its times do not fit their field; shown up to time 0.250"},
  };
  for (const cas& c : cases) {
    salfile f;
    std::string error;
    ASSERT_TRUE(readsal(c.text, "evol.sal", f, error)) << error;
    EXPECT_EQ(f.snaps.size(), c.snaps);
    EXPECT_EQ(f.notice, c.notice);
  }
}

// Snapshots closer together than the time field's last decimal show the same time; a run of
// equal times that holds whole snapshots is read as those snapshots.
TEST(SalFile, SnapshotsThatShowTheSameTime) {
  salfile f;
  std::string error;
  ASSERT_TRUE(readsal(file({0, 2, 2.0001, 2.25}, 2), "evol.sal", f, error)) << error;
  ASSERT_EQ(f.snaps.size(), 4u);
  EXPECT_EQ(f.snaps[1].time, 2);
  EXPECT_EQ(f.snaps[2].time, 2);
  EXPECT_EQ(f.snaps[2].line, 5u);
}

} // namespace
} // namespace cloudcollapse
