// Running the built program in a scratch directory, for end-to-end tests.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace cloudcollapse::process {

// A fresh empty directory under the system's temporary directory, removed on destruction.
class scratchdir {
public:
  scratchdir();
  ~scratchdir();
  scratchdir(const scratchdir&) = delete;
  scratchdir& operator=(const scratchdir&) = delete;
  const std::string& path() const { return dir; }
  std::string file(const std::string& name) const { return dir + "/" + name; }

private:
  std::string dir;
};

struct outcome {
  std::string out; // everything written on standard output
  std::string err; // everything written on standard error
  int status = -1; // exit status, or -1 if ended by a signal
  int signal = 0;  // the ending signal, or 0
};

// Starts `program` with no arguments in `dir`, standard input read from `input`, and returns
// at once; the outputs go to files in `dir` that `finish` collects.
pid_t start(const std::string& program, const std::string& dir, const std::string& input);

// The same with arguments; a program name without a slash is looked up on PATH.
pid_t startwith(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, const std::string& input);

// Waits for a started program and collects what it wrote.
outcome finish(pid_t pid, const std::string& dir);

// start + finish.
outcome run(const std::string& program, const std::string& dir, const std::string& input);
outcome runwith(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, const std::string& input = "");

} // namespace cloudcollapse::process
