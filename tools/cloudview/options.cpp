#include "cloudview/options.hpp"

namespace cloudcollapse {

const char* const viewusage =
    "Usage: cloudview [-o OUTPUT] [FILE]\n"
    "Reads a snapshot file of cloudcollapse (FILE, by default evol.sal) and writes one\n"
    "self-contained HTML page (OUTPUT, by default evol.html) that shows the run offline:\n"
    "the stars in 3-D (drag to rotate, wheel to zoom), coloured by their time step, play and\n"
    "pause, a time slider and speed, and charts of the Lagrangian radii and of the stars per\n"
    "step size against time.\n"
    "\n"
    "A file that is not a whole snapshot file is refused with the line at fault, and nothing\n"
    "is written; a file that ends inside a snapshot is shown up to its last whole snapshot.\n"
    "\n"
    "  -o OUTPUT  the page to write (- for standard output); a symbolic link is written\n"
    "             through to its file, and anything but a file is refused\n"
    "  --help     this text\n"
    "\n"
    "Exit status: 0 done, 1 the file could not be read, is not valid or the page could not be\n"
    "written, 2 wrong arguments.\n";

bool parseview(std::span<const std::string_view> args, viewoptions& o, std::string& error) {
  bool input = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view a = args[k];
    if (a == "--help") {
      o.help = true;
    } else if (a == "-o") {
      if (++k == args.size()) {
        error = "-o needs the name of the page to write";
        return false;
      }
      o.output = args[k];
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + std::string(a);
      return false;
    } else if (input) {
      error = "one snapshot file at a time, not also " + std::string(a);
      return false;
    } else {
      o.input = a;
      input = true;
    }
  }
  if (!o.help && o.output.empty()) {
    error = "the page's name is empty";
    return false;
  }
  return true;
}

} // namespace cloudcollapse
