// Running the built program in a scratch directory, for end-to-end tests.
#pragma once

#include <functional>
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
  long maxrss = 0; // its largest resident size, in kilobytes
};

// How the program is started. By default interrupts are caught as usual, whatever the test
// process itself does with them, and files may grow without limit.
struct options {
  bool ignoreinterrupt = false;  // start with interrupts ignored, as a background job is
  long filelimit = -1;           // largest file the program may write (writes beyond fail), or -1
  long memorylimit = -1;         // megabytes the program may hold, or -1: beyond, the address
                                 // sanitizer ends it (its resident size), or else allocations
                                 // fail (its address space)
  std::vector<std::string> args; // command-line arguments after the program's name
};

// Starts `program` in `dir`, standard input read from `input`, and returns
// at once; the outputs go to files beside `dir` that `output` and `finish` read.
pid_t start(const std::string& program, const std::string& dir, const std::string& input,
            const options& how = {});

// The same with standard input a pipe: `input` receives its writing end, for the test to answer
// the prompts one at a time (and to close).
pid_t startpiped(const std::string& program, const std::string& dir, int& input);

// What a started program has written on standard output so far.
std::string output(const std::string& dir);

// Waits for a started program and collects what it wrote.
outcome finish(pid_t pid, const std::string& dir);

// start + finish.
outcome run(const std::string& program, const std::string& dir, const std::string& input,
            const options& how = {});

// run with arguments; a program name without a slash is looked up on PATH.
outcome runwith(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, const std::string& input = "");

// Waits, polling every millisecond, until `done()` holds (true) or `seconds` have passed (false).
bool waitfor(const std::function<bool()>& done, double seconds = 30);

} // namespace cloudcollapse::process
