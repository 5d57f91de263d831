// The page is written whole or not at all.
#include "cloudview/outfile.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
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
  std::string target;
  EXPECT_TRUE(pagetarget(dir.file("new.html"), target, error)) << "a free name takes the page";
  EXPECT_EQ(target, dir.file("new.html"));
  EXPECT_EQ(scenes::readfile(sub + "/keep"), "keep");
  EXPECT_EQ(entries(dir.path()), 1u) << "no temporary file left";
}

// A page written through a symbolic link goes to the file the link leads to, through any chain of
// links and whether that file exists yet or not; the links stay links, and the temporary file is
// made beside the target (the rename stays on one file system).
TEST(OutFile, WritesThroughLinksToTheirTarget) {
  process::scratchdir dir;
  std::filesystem::create_directory(dir.file("pages"));
  const std::string target = dir.file("pages/run7.html");
  std::ofstream(target) << "old page";
  std::filesystem::create_symlink("pages/run7.html", dir.file("latest.html"));
  std::filesystem::create_symlink(dir.file("latest.html"), dir.file("chain.html"));
  std::filesystem::create_symlink("pages/new.html", dir.file("dangling.html"));
  std::string error;
  ASSERT_TRUE(writewhole(dir.file("chain.html"), "new page", error)) << error;
  ASSERT_TRUE(writewhole(dir.file("dangling.html"), "first page", error)) << error;
  EXPECT_EQ(scenes::readfile(target), "new page");
  EXPECT_EQ(scenes::readfile(dir.file("pages/new.html")), "first page");
  for (const char* link : {"latest.html", "chain.html", "dangling.html"})
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link))) << link;
  EXPECT_EQ(entries(dir.path()), 4u) << "no temporary file left";
  EXPECT_EQ(entries(dir.file("pages")), 2u) << "no temporary file left";
}

// Only a regular file or a free name may take the page: a device, a FIFO, a socket or a folder is
// refused and left as it was, also when a link leads to it. (The device is reached through a link
// so that no test could ever replace a real device node, even on a faulty build run as root.)
TEST(OutFile, RefusesWhatIsNotAFile) {
  process::scratchdir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockpath = dir.file("sock");
  ASSERT_LT(sockpath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockpath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_symlink("/dev/null", dir.file("null.html"));
  std::filesystem::create_symlink("loop2", dir.file("loop1"));
  std::filesystem::create_symlink("loop1", dir.file("loop2"));
  struct cas {
    const char* name;
    const char* error;
  };
  const cas cases[] = {
      {"fifo", "it is a FIFO, not a file"},
      {"sock", "it is a socket, not a file"},
      {"folder", "it is a directory, not a file"},
      {"null.html", "it leads to /dev/null, a character device, not a file"},
      {"loop1", "Too many levels of symbolic links"},
  };
  for (const cas& c : cases) {
    std::string error, target;
    EXPECT_FALSE(writewhole(dir.file(c.name), "x", error)) << c.name;
    EXPECT_EQ(error, "cannot replace " + dir.file(c.name) + ": " + c.error);
    EXPECT_FALSE(pagetarget(dir.file(c.name), target, error)) << c.name;
  }
  ::close(sock);
  struct stat st;
  ASSERT_EQ(::lstat(dir.file("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(dir.file("sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("null.html")));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(entries(dir.path()), 6u) << "no temporary file left";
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
