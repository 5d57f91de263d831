// The page is written whole or not at all.
#include "cloudview/outfile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

std::size_t entries(const std::string& dir) {
  const std::filesystem::directory_iterator it(dir);
  return static_cast<std::size_t>(std::distance(begin(it), end(it)));
}

TEST(OutFile, ReplacesTheOldFileInOneStep) {
  process::scratchdir dir;
  const std::string page = dir.file("evol.html"), link = dir.file("old.html");
  std::ofstream(page) << "old page";
  ASSERT_EQ(::link(page.c_str(), link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(writewhole(page, "new page", error)) << error;
  EXPECT_EQ(scenes::readfile(page), "new page");
  EXPECT_EQ(scenes::readfile(link), "old page") << "a new file took the name; the old one is whole";
  EXPECT_EQ(entries(dir.path()), 2u) << "no temporary file left";
  struct stat st;
  ASSERT_EQ(::stat(page.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the permissions of any new file";
}

TEST(OutFile, AFaultLeavesEverythingAsItWas) {
  process::scratchdir dir;
  std::string error;
  EXPECT_FALSE(writewhole(dir.file("no/such/dir.html"), "x", error));
  EXPECT_EQ(error.rfind("cannot create " + dir.file("no/such/dir.html") + ": ", 0), 0u) << error;
  const std::string sub = dir.file("sub");
  std::filesystem::create_directory(sub);
  std::ofstream(sub + "/keep") << "keep";
  EXPECT_FALSE(writewhole(sub, "x", error));
  EXPECT_EQ(error.rfind("cannot replace " + sub + ": ", 0), 0u) << error;
  EXPECT_EQ(scenes::readfile(sub + "/keep"), "keep");
  EXPECT_EQ(entries(dir.path()), 1u) << "no temporary file left";
}

TEST(OutFile, SameFile) {
  process::scratchdir dir;
  const std::string a = dir.file("a"), b = dir.file("b");
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  EXPECT_TRUE(samefile(a, a));
  EXPECT_TRUE(samefile(a, dir.path() + "/./a"));
  EXPECT_FALSE(samefile(a, b));
  EXPECT_FALSE(samefile(a, dir.file("missing")));
}

} // namespace
} // namespace cloudcollapse
