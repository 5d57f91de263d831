#include "cloudview/outfile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cloudcollapse {

bool samefile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool writewhole(const std::string& path, std::string_view text, std::string& error) {
  const auto fault = [&](const char* what, int err) {
    error = "cannot " + std::string(what) + " " + path + ": " + std::strerror(err);
    return false;
  };
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return fault("create", errno);
  // mkstemp makes the file private; the page gets the permissions of any new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int err = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
  for (std::size_t done = 0; err == 0 && done < text.size();) {
    const ssize_t r = ::write(fd, text.data() + done, text.size() - done);
    if (r > 0) {
      done += static_cast<std::size_t>(r);
    } else if (r == 0 || errno != EINTR) {
      err = r == 0 ? EIO : errno;
    }
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  const char* what = "write";
  if (err == 0) {
    if (::rename(tmp.c_str(), path.c_str()) == 0) return true;
    err = errno;
    what = "replace";
  }
  ::unlink(tmp.c_str());
  return fault(what, err);
}

} // namespace cloudcollapse
