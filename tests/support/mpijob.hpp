// clouddiag-mpi's jobs under mpirun, for the tests that run it as a user does (the test
// program is given the paths of mpirun, clouddiag and clouddiag-mpi).
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse::mpijob {

inline const std::string program = CLOUDDIAGMPI_EXE;
inline const std::string single = CLOUDDIAG_EXE;

// One program of a job and its arguments, on `ranks` processes; `before`, if given, starts it
// (a shell that sets a limit, say).
struct app {
  int ranks;
  std::vector<std::string> args;
  std::vector<std::string> before = {};
};

// mpirun as the tests need it: as root too (CI runs as root), more processes than cores, no
// binding to cores (the tests choose the threads), processes that give up their core while they
// wait for each other (a machine with fewer cores than processes would otherwise crawl), and a
// time limit, so that a job that hangs fails the test instead of holding it up. The sanitizers'
// leak check is off in the processes: Open MPI leaves its own allocations at exit. `mca`: more of
// Open MPI's parameters.
inline std::vector<std::string> mpirun(const std::vector<app>& apps,
                                       const std::vector<std::string>& mca = {}, int limit = 120) {
  std::vector<std::string> a = {"-k",
                                "5",
                                std::to_string(limit),
                                MPIRUN_EXE,
                                "--oversubscribe",
                                "--allow-run-as-root",
                                "--bind-to",
                                "none",
                                "--mca",
                                "btl_vader_single_copy_mechanism",
                                "none",
                                "--mca",
                                "mpi_yield_when_idle",
                                "1",
                                "-x",
                                "ASAN_OPTIONS=detect_leaks=0"};
  a.insert(a.end(), mca.begin(), mca.end());
  for (std::size_t k = 0; k < apps.size(); ++k) {
    if (k > 0) a.emplace_back(":");
    a.insert(a.end(), {"-np", std::to_string(apps[k].ranks)});
    a.insert(a.end(), apps[k].before.begin(), apps[k].before.end());
    a.push_back(program);
    a.insert(a.end(), apps[k].args.begin(), apps[k].args.end());
  }
  return a;
}

inline process::outcome job(const std::vector<app>& apps, const std::string& dir,
                            const std::string& input = "", int limit = 120) {
  return process::runwith("timeout", mpirun(apps, {}, limit), dir, input);
}

inline std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The process ids of the processes of rank `rank` running `exe` in the folder `dir` (Open MPI
// tells each its rank in its environment; other jobs run in other folders).
inline std::vector<pid_t> ranked(const std::string& exe, const std::string& dir, int rank) {
  std::vector<pid_t> found;
  DIR* d = ::opendir("/proc");
  if (!d) return found;
  const std::string tag = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::string cmd, env;
    try {
      cmd = scenes::readfile("/proc/" + name + "/cmdline");
      env = scenes::readfile("/proc/" + name + "/environ");
    } catch (...) {
      continue; // gone, or not ours to read
    }
    std::error_code error;
    if (cmd.substr(0, cmd.find('\0')) != exe ||
        !std::filesystem::equivalent("/proc/" + name + "/cwd", dir, error)) {
      continue;
    }
    std::size_t at = 0;
    for (std::size_t next; (next = env.find('\0', at)) != std::string::npos; at = next + 1) {
      if (env.compare(at, next - at, tag) == 0) found.push_back(std::stoi(name));
    }
  }
  ::closedir(d);
  return found;
}

} // namespace cloudcollapse::mpijob
