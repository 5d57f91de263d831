#include "clouddiagmpi/mpioptions.hpp"

#include <algorithm>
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
  // In an ensemble every seed keeps its checkpoint in its folder, under --checkpoint's name or
  // this one, so that --checkpoint-every or --checkpoint-seconds alone asks for them.
  const auto given = [&](std::string_view name) {
    return std::any_of(rest.begin(), rest.end(), [&](std::string_view w) {
      return w == name || (w.starts_with(name) && w.size() > name.size() && w[name.size()] == '=');
    });
  };
  std::vector<std::string_view> words = rest;
  if (o.seeds && !given("--checkpoint") &&
      (given("--checkpoint-every") || given("--checkpoint-seconds"))) {
    words.insert(words.end(), {"--checkpoint", seedcheckpoint});
  }
  if (!parsediag(words, o.diag, error, o.seeds ? 3 : 4)) return false;
  if (o.seeds && !o.diag.resume.empty()) {
    error = "--resume and --seeds cannot be combined: the same --seeds command run again "
            "resumes the seeds that did not finish from their checkpoints";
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
      "                   for that seed. With --checkpoint-every K (or --checkpoint-seconds S,\n"
      "                   or --checkpoint FILE) each seed keeps its checkpoint in its folder,\n"
      "                   as seedS/checkpoint (seedS/FILE); the same command run again, after\n"
      "                   an interrupt or the end of a batch job, goes on with every seed that\n"
      "                   did not finish, its files cut back to its checkpoint and continued,\n"
      "                   and leaves alone every seed whose checkpoint was written at the end\n"
      "                   of its run (a seed without a checkpoint starts again)\n"
      "\n"
      "Checkpoints: process 0 writes clouddiag's checkpoint file, and every process reads it\n"
      "back (on a file system they share): a checkpoint of clouddiag or clouddiag-mpi resumes in\n"
      "either, bit for bit, on any number of processes and threads. Under mpirun standard output\n"
      "is a pipe, which cannot be cut back: a resumed run writes the rest of the table only, "
      "after\n"
      "the lines the first part wrote beyond its checkpoint (its closing comment lines). The\n"
      "snapshot file and the HDF5 series go on as clouddiag's, and so do an ensemble's seeds'.\n"
      "\n"
      "Threads: by default each process takes its share of the CPUs it may run on with the\n"
      "other processes of its machine (mpirun binds processes to cores or sockets unless told\n"
      "--bind-to none).\n"
      "\n"
      "The options of clouddiag:\n";
  const char* options = std::strstr(diagusage, "\nOutput:\n");
  std::string rest = options ? options + 1 : diagusage;
  text += rest;
  return text;
}

} // namespace cloudcollapse
