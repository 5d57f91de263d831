#include "support/process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/scenes.hpp"

namespace cloudcollapse::process {

scratchdir::scratchdir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "cloudcollapse-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir = tmpl;
}

scratchdir::~scratchdir() {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

namespace {
// The program's own three streams live beside its working directory, not in it.
std::string streamfile(const std::string& dir, const char* name) {
  return dir + "." + name;
}
} // namespace

pid_t start(const std::string& program, const std::string& dir, const std::string& input) {
  return startwith(program, {}, dir, input);
}

pid_t startwith(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, const std::string& input) {
  const std::string in = streamfile(dir, "stdin");
  {
    const int fd = ::open(in.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      throw std::runtime_error("cannot write " + in);
    ::close(fd);
  }
  const std::string out = streamfile(dir, "stdout"), err = streamfile(dir, "stderr");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int i = ::open(in.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

outcome finish(pid_t pid, const std::string& dir) {
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0) {
  }
  outcome r;
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  r.out = scenes::readfile(streamfile(dir, "stdout"));
  r.err = scenes::readfile(streamfile(dir, "stderr"));
  for (const char* s : {"stdin", "stdout", "stderr"}) ::unlink(streamfile(dir, s).c_str());
  return r;
}

outcome run(const std::string& program, const std::string& dir, const std::string& input) {
  return finish(start(program, dir, input), dir);
}

outcome runwith(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, const std::string& input) {
  return finish(startwith(program, args, dir, input), dir);
}

} // namespace cloudcollapse::process
