// The viewer page in a real browser: headless Chromium opens the page made from the example run.
// The page's own self-check (#selftest) moves the slider, plays and pauses, checks that every
// canvas drew and that nothing was fetched, and writes its verdict into the page; the browser's
// log must hold no console message at all. Two screenshots, of the first snapshot and of a later
// one, must differ; the later one is kept in the build tree as the README's picture.
//
// The browser is CC_CHROMIUM if set, else chromium (or chromium-browser) on PATH; the test is
// skipped only when there is none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

std::string findchromium() {
  if (const char* set = std::getenv("CC_CHROMIUM"); set && *set) return set;
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  std::string dir;
  while (std::getline(path, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::string p = (dir.empty() ? "." : dir) + "/" + name;
      if (::access(p.c_str(), X_OK) == 0) return p;
    }
  }
  return "";
}

class Browser : public ::testing::Test {
protected:
  void SetUp() override {
    chromium = findchromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH (Debian: apt-get install chromium)";
    std::ofstream(dir.file("evol.sal")) << scenes::readfile(scenes::datapath("example-run.sal"));
    const auto made = process::runwith(CLOUDVIEW_EXE, {}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // Runs the browser on the page with `fragment`, within two minutes.
  process::outcome open(const std::string& fragment, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"120",
                                  chromium,
                                  "--headless",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--hide-scrollbars",
                                  "--window-size=1280,820",
                                  "--virtual-time-budget=5000",
                                  "--user-data-dir=" + dir.file("profile")};
    if (::geteuid() == 0) args.push_back("--no-sandbox"); // Chromium will not start as root
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("file://" + dir.file("evol.html") + fragment);
    return process::runwith("timeout", args, dir.path());
  }

  std::string chromium;
  process::scratchdir dir;
};

TEST_F(Browser, ThePageChecksItselfWithoutErrors) {
  const auto r = open("#selftest", {"--enable-logging=stderr", "--v=0", "--dump-dom"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t at = r.out.find("<output id=\"selftest\">");
  ASSERT_NE(at, std::string::npos) << "the self-check wrote no verdict:\n" << r.out;
  EXPECT_EQ(r.out.substr(at, r.out.find("</output>", at) - at),
            "<output id=\"selftest\">selftest passed");
  std::istringstream log(r.err);
  std::string line;
  while (std::getline(log, line)) EXPECT_EQ(line.find(":CONSOLE"), std::string::npos) << line;
}

TEST_F(Browser, ALaterSnapshotLooksDifferent) {
  const std::string first = dir.file("first.png"), later = dir.file("later.png");
  ASSERT_EQ(open("", {"--screenshot=" + first}).status, 0);
  ASSERT_EQ(open("#frame=6", {"--screenshot=" + later}).status, 0);
  const std::string a = scenes::readfile(first), b = scenes::readfile(later);
  EXPECT_TRUE(a.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_TRUE(b.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_GT(b.size(), 20000u) << "a picture, not a blank page";
  EXPECT_FALSE(a == b) << "the snapshot at time 1.5 looks like the one at time 0";
  std::filesystem::copy_file(later, CC_SCREENSHOT,
                             std::filesystem::copy_options::overwrite_existing);
}

} // namespace
} // namespace cloudcollapse
