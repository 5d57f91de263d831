// The built cloudview, run as a user runs it, in a directory of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

const std::string program = CLOUDVIEW_EXE;

std::string example() {
  return scenes::readfile(scenes::datapath("example-run.sal"));
}

TEST(CloudviewProgram, WritesThePageBesideTheRun) {
  process::scratchdir dir;
  std::ofstream(dir.file("evol.sal")) << example();
  const auto r = process::runwith(program, {}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  const std::string page = scenes::readfile(dir.file("evol.html"));
  EXPECT_TRUE(page.starts_with("<!doctype html>"));
  EXPECT_NE(page.find("26 snapshots"), std::string::npos);
}

TEST(CloudviewProgram, AnInterruptedRunIsShownWithANotice) {
  process::scratchdir dir;
  std::ofstream(dir.file("cut.sal")) << example().substr(0, 7600 * 3 + 76 * 40 + 20);
  const auto r = process::runwith(program, {"-o", "cut.html", "cut.sal"}, dir.path());
  EXPECT_EQ(r.status, 0);
  const char* notice = "cut.sal: it ends inside the snapshot of line 301 (40 of 100 lines); "
                       "shown up to time 0.500";
  EXPECT_EQ(r.err, "cloudview: " + std::string(notice) + "\n");
  const std::string page = scenes::readfile(dir.file("cut.html"));
  EXPECT_NE(page.find(notice), std::string::npos);
  EXPECT_NE(page.find("3 snapshots from time 0.000 to 0.500"), std::string::npos);
}

// The page goes to standard output with "-o -", through a link to the link's file, and never in
// place of a device, a FIFO or a folder (checked before the file is read).
TEST(CloudviewProgram, WhereThePageGoes) {
  process::scratchdir dir;
  std::ofstream(dir.file("evol.sal")) << example();
  const auto out = process::runwith(program, {"-o", "-"}, dir.path());
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err, "");
  EXPECT_TRUE(out.out.starts_with("<!doctype html>"));
  EXPECT_NE(out.out.find("26 snapshots"), std::string::npos);

  std::filesystem::create_symlink("pages/run7.html", dir.file("latest.html"));
  std::filesystem::create_directory(dir.file("pages"));
  const auto link = process::runwith(program, {"-o", "latest.html"}, dir.path());
  EXPECT_EQ(link.status, 0) << link.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("latest.html")));
  EXPECT_TRUE(scenes::readfile(dir.file("pages/run7.html")) == out.out);

  std::filesystem::create_symlink("/dev/full", dir.file("full.html"));
  ASSERT_EQ(::mkfifo(dir.file("fifo.html").c_str(), 0644), 0);
  struct cas {
    std::vector<std::string> args;
    std::string err;
  };
  const cas cases[] = {
      {{"-o", "full.html"},
       "cloudview: cannot replace full.html: it leads to /dev/full, a character device, not a "
       "file; nothing written\n"},
      {{"-o", "fifo.html"},
       "cloudview: cannot replace fifo.html: it is a FIFO, not a file; nothing written\n"},
      {{"-o", "pages"},
       "cloudview: cannot replace pages: it is a directory, not a file; nothing written\n"},
      {{"-o", "full.html", "missing.sal"},
       "cloudview: cannot replace full.html: it leads to /dev/full, a character device, not a "
       "file; nothing written\n"},
  };
  for (const cas& c : cases) {
    const auto r = process::runwith(program, c.args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("full.html")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo.html")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            5)
      << "evol.sal, two links, the folder and the FIFO: nothing else appeared";
}

TEST(CloudviewProgram, NothingIsWrittenForABadFile) {
  struct cas {
    std::string file; // written as "bad.sal" unless empty
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  std::string backwards = example();
  backwards.replace(7600 * 2 + 76 * 100, 8, "   0.250"); // the first line of the fourth snapshot
  const cas cases[] = {
      {"", {"missing.sal"}, 1, "cloudview: cannot read missing.sal: No such file or directory\n"},
      {example().substr(0, 7600 * 2 - 1) + "x\n" + example().substr(7600 * 2),
       {"bad.sal"},
       1,
       "cloudview: bad.sal:200: not a snapshot record: 76 characters where a record has 75; "
       "nothing written\n"},
      {backwards,
       {"bad.sal"},
       1,
       "cloudview: bad.sal:301: time 0.250 goes back from the time of line 201; nothing "
       "written\n"},
      {example(),
       {"-o", "bad.sal", "bad.sal"},
       1,
       "cloudview: the page bad.sal would replace the snapshot file; nothing written\n"},
      {"",
       {"a", "b"},
       2,
       "cloudview: one snapshot file at a time, not also b\nTry 'cloudview --help'.\n"},
  };
  for (const cas& c : cases) {
    process::scratchdir dir;
    if (!c.file.empty()) std::ofstream(dir.file("bad.sal")) << c.file;
    std::ofstream(dir.file("evol.html")) << "the page of an earlier run";
    const auto r = process::runwith(program, c.args, dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(scenes::readfile(dir.file("evol.html")), "the page of an earlier run");
    if (!c.file.empty()) {
      EXPECT_TRUE(scenes::readfile(dir.file("bad.sal")) == c.file);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              c.file.empty() ? 1 : 2)
        << "no other file appeared";
  }
}

} // namespace
} // namespace cloudcollapse
