#include "clouddiagmpi/mpioptions.hpp"

#include <charconv>
#include <cstring>
#include <vector>

namespace cloudcollapse {

namespace {
const char* const seedsrule = "two whole numbers A-B from 0 to 2147483647, A no greater than B";

bool wholeseed(std::string_view t, std::int32_t& v) {
  const char* end = t.data() + t.size();
  const auto r = std::from_chars(t.data(), end, v);
  return !t.empty() && t[0] != '-' && r.ec == std::errc() && r.ptr == end;
}
} // namespace

bool seedrange(std::string_view text, std::int32_t& first, std::int32_t& last) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return false;
  return wholeseed(text.substr(0, dash), first) && wholeseed(text.substr(dash + 1), last) &&
         first <= last;
}

bool parsempi(std::span<const std::string_view> args, mpioptions& o, std::string& error) {
  std::vector<std::string_view> rest;
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string_view w = args[a];
    std::string_view value;
    if (w.starts_with("--seeds=")) {
      value = w.substr(8);
    } else if (w == "--seeds") {
      if (a + 1 == args.size()) {
        error = std::string("--seeds needs a value: ") + seedsrule;
        return false;
      }
      value = args[++a];
    } else {
      rest.push_back(w);
      continue;
    }
    if (o.seeds) {
      error = "--seeds given twice";
      return false;
    }
    if (!seedrange(value, o.first, o.last)) {
      error = "--seeds \"" + std::string(value) + "\": must be " + seedsrule;
      return false;
    }
    if (o.last - o.first >= maxseeds) {
      error = "--seeds \"" + std::string(value) + "\": at most " + std::to_string(maxseeds) +
              " seeds, each a folder";
      return false;
    }
    o.seeds = true;
  }
  if (!parsediag(rest, o.diag, error, o.seeds ? 3 : 4)) return false;
  if (!o.diag.checkpoint.empty() || !o.diag.resume.empty()) {
    error = "checkpoints are clouddiag's alone so far: --checkpoint and --resume are not taken "
            "here";
    return false;
  }
  return true;
}

std::string mpiusage() {
  std::string text =
      "Usage: mpirun [MPIRUN OPTION]... clouddiag-mpi [OPTION]... [RADIUS TFINAL VMAX SEED]\n"
      "       mpirun [MPIRUN OPTION]... clouddiag-mpi --seeds A-B [OPTION]... [RADIUS TFINAL "
      "VMAX]\n"
      "Runs clouddiag's run over the processes of an MPI job: every process holds the whole\n"
      "cloud, the forces of each block's due stars are shared among them (on the neighbour\n"
      "scheme their list forces and regular passes, with the new lists), and the output is\n"
      "clouddiag's, bit for bit, for any number of processes and threads. Process 0 alone\n"
      "writes the table, the state and the snapshot file, and reads the values from standard\n"
      "input when they are not arguments. A fault in any process ends them all with one report\n"
      "and one exit status.\n"
      "\n"
      "  --seeds A-B      an ensemble instead: the runs of seeds A to B, spread over the\n"
      "                   processes and their threads; the run of seed S writes its table (or\n"
      "                   state) to seedS/table.txt (table.csv, state.txt) and its snapshot\n"
      "                   file, with --sal FILE, to seedS/FILE, each the file clouddiag writes\n"
      "                   for that seed\n"
      "\n"
      "Threads: by default each process takes its share of the CPUs it may run on with the\n"
      "other processes of its machine (mpirun binds processes to cores or sockets unless told\n"
      "--bind-to none).\n"
      "\n"
      "The options of clouddiag:\n";
  const char* options = std::strstr(diagusage, "\nOutput:\n");
  std::string rest = options ? options + 1 : diagusage;
  // Without clouddiag's checkpoints, which are not taken here.
  const std::size_t from = rest.find("\nCheckpoints (");
  const std::size_t to = rest.find("  --threads T");
  if (from != std::string::npos && to != std::string::npos && to > from) {
    rest.erase(from, to - from);
  }
  text += rest;
  return text;
}

} // namespace cloudcollapse
