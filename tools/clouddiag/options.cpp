#include "clouddiag/options.hpp"

#include <vector>

#include "run/listread.hpp"

namespace cloudcollapse {

const char* const diagusage =
    "Usage: clouddiag [--csv | --state] [RADIUS TFINAL VMAX SEED]\n"
    "Runs the cloud collapse that cloudcollapse runs for the same four values, in memory, and\n"
    "writes diagnostics of every snapshot on standard output. Without the values it reads them\n"
    "from standard input, as cloudcollapse does, so the same answers file feeds both.\n"
    "\n"
    "  (default)  a tab-separated table, one row per snapshot: time, K, W, E, dE/E, 2K/|W|,\n"
    "             Lagrangian radii r10 r30 r50 r70 r90, centre-of-mass offset and speed,\n"
    "             dL/L, blocks and star steps since the previous row, smallest and largest\n"
    "             step; then a line with the largest |dE/E| of the run\n"
    "  --csv      the same table with commas\n"
    "  --state    the full-precision state of every star at every snapshot\n"
    "  --help     this text\n"
    "\n"
    "Exit status: 0 done, 1 the output could not be written, 2 wrong arguments.\n";

namespace {
const char* const valuenames[] = {"RADIUS", "TFINAL", "VMAX", "SEED"};
} // namespace

bool parsediag(std::span<const std::string_view> args, diagoptions& o, std::string& error) {
  std::vector<std::string_view> values;
  for (const std::string_view a : args) {
    if (a == "--help") {
      o.help = true;
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "--state") {
      o.state = true;
    } else if (a.starts_with("--")) {
      error = "unknown option " + std::string(a);
      return false;
    } else {
      values.push_back(a);
    }
  }
  if (o.help) return true;
  if (o.csv && o.state) {
    error = "--csv and --state cannot be combined";
    return false;
  }
  if (values.empty()) return true;
  if (values.size() != 4) {
    error = "expected the four values RADIUS TFINAL VMAX SEED, or none, not " +
            std::to_string(values.size());
    return false;
  }
  double* const reals[] = {&o.q.radius, &o.q.tfinal, &o.q.vmax};
  for (std::size_t k = 0; k < 4; ++k) {
    const char* fault = nullptr;
    const bool ok =
        k < 3 ? scanreal(values[k], *reals[k], fault) : scanint(values[k], o.q.seed, fault);
    if (!ok) {
      error = std::string(valuenames[k]) + " \"" + std::string(values[k]) + "\": " + fault;
      return false;
    }
  }
  o.given = true;
  return true;
}

} // namespace cloudcollapse
