#include "frontend/seriesresume.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "snapio/crc32.hpp"
#include "snapio/hdf5retime.hpp"
#include "snapio/hdf5snap.hpp"
#include "snapio/wholefile.hpp"

namespace cloudcollapse {

namespace {

std::string nameof(const seriesmark& m, std::size_t k) {
  return hdf5name(m.prefix, static_cast<int>(m.first + k));
}

// The whole of the open file `fd` of `size` bytes; false with errno on a fault.
bool readall(int fd, std::uint64_t size, std::vector<unsigned char>& bytes) {
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t r = ::pread(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    at += static_cast<std::size_t>(r);
  }
  return true;
}

// A file of the series opened for reading, with its length; -1 with errno when it cannot be.
int openfile(const std::string& name, std::uint64_t& size) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  size = fd >= 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return fd;
}

bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

bool checkseries(const seriesmark& m, double then, double now, std::vector<bool>& stale,
                 std::string& error) {
  stale.assign(m.files.size(), false);
  if (m.first + m.files.size() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    error = "cannot resume the HDF5 snapshots " + m.prefix + "_*.hdf5: the checkpoint counts " +
            std::to_string(m.first + m.files.size()) + " files";
    return false;
  }
  for (std::size_t k = 0; k < m.files.size(); ++k) {
    const std::string name = nameof(m, k);
    const auto refuse = [&](const std::string& why) {
      error = "cannot resume the HDF5 snapshots " + m.prefix + "_*.hdf5: " + name + " " + why;
      return false;
    };
    const filemark& want = m.files[k];
    std::uint64_t size = 0;
    const int fd = openfile(name, size);
    if (fd < 0) {
      return refuse(errno == ENOENT ? std::string("is missing")
                                    : "cannot be read: " + std::string(std::strerror(errno)));
    }
    bool asmarked = size == want.bytes && fileprefixcrc(fd, size) == want.crc;
    bool retimed = false;
    if (!asmarked && size == want.bytes) {
      // Given another final time by a run that died before its next checkpoint?
      std::vector<unsigned char> bytes;
      if (readall(fd, size, bytes)) {
        const std::vector<unsigned char> back = retimedhdf5(bytes, then);
        retimed = !back.empty() && crc32(0, back.data(), back.size()) == want.crc;
      }
    }
    ::close(fd);
    if (size != want.bytes) {
      return refuse("holds " + std::to_string(size) + " bytes, not the " +
                    std::to_string(want.bytes) + " the run wrote");
    }
    if (!asmarked && !retimed) return refuse("is not what the run wrote up to its checkpoint");
    stale[k] = retimed || !same(then, now);
  }
  return true;
}

bool carryseries(const seriesmark& m, double now, const std::vector<bool>& stale,
                 std::vector<filemark>& files, std::string& error) {
  files = m.files;
  for (std::uint64_t k = m.first + m.files.size();
       k <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()); ++k) {
    const std::string name = hdf5name(m.prefix, static_cast<int>(k));
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) break;
    if (::unlink(name.c_str()) != 0) {
      error = "cannot remove " + name + ", written after the checkpoint: " + std::strerror(errno);
      return false;
    }
  }
  for (std::size_t k = 0; k < m.files.size(); ++k) {
    if (!stale[k]) continue;
    const std::string name = nameof(m, k);
    std::uint64_t size = 0;
    std::vector<unsigned char> bytes;
    const int fd = openfile(name, size);
    const bool read = fd >= 0 && readall(fd, size, bytes);
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (!read) {
      error = "cannot read " + name + ": " + std::strerror(err);
      return false;
    }
    bytes = retimedhdf5(bytes, now);
    if (bytes.empty()) {
      error = "cannot give " + name + " the run's final time: out of memory";
      return false;
    }
    int e = 0;
    if (!writewhole(name, bytes.data(), bytes.size(), error, e)) return false;
    files[k] = {bytes.size(), crc32(0, bytes.data(), bytes.size())};
  }
  return true;
}

} // namespace cloudcollapse
