// cloudview: a snapshot file of cloudcollapse as one self-contained, offline HTML page.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cloudview/options.hpp"
#include "cloudview/outfile.hpp"
#include "cloudview/page.hpp"
#include "cloudview/salfile.hpp"
#include "cloudview/viewdata.hpp"

namespace {

using namespace cloudcollapse;

int fault(const std::string& message) {
  std::fprintf(stderr, "cloudview: %s\n", message.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  viewoptions o;
  std::string error;
  if (!parseview(args, o, error)) {
    std::fprintf(stderr, "cloudview: %s\nTry 'cloudview --help'.\n", error.c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(viewusage, stdout);
    if (std::fflush(stdout) == 0) return 0;
    return fault(std::string("cannot write the help: ") + std::strerror(errno));
  }

  // The page's place is checked before the file is read: a long read must not end in a refusal.
  const bool tostdout = o.output == "-";
  std::string target;
  if (!tostdout && !pagetarget(o.output, target, error)) return fault(error + "; nothing written");

  std::ifstream in(o.input, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) return fault("cannot read " + o.input + ": " + std::strerror(errno));
  salfile f;
  if (!readsal(text.str(), o.input, f, error)) return fault(error + "; nothing written");
  if (!tostdout && samefile(o.input, target)) {
    return fault("the page " + o.output + " would replace the snapshot file; nothing written");
  }
  if (!f.notice.empty()) std::fprintf(stderr, "cloudview: %s\n", f.notice.c_str());
  const std::string page = pagehtml(f, makeview(f), o.input);
  if (tostdout) {
    if (const int err = writeall(1, page)) {
      return fault(std::string("cannot write the page to standard output: ") + std::strerror(err));
    }
  } else if (!writewhole(o.output, page, error)) {
    return fault(error);
  }
  return 0;
}
