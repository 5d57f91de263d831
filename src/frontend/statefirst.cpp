#include "frontend/statefirst.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

#include "snapio/crc32.hpp"
#include "snapio/statedump.hpp"

namespace cloudcollapse {

namespace {

constexpr std::size_t longest = 4096; // bytes of a first line looked at

// Reads bytes [at, at + size) of `fd`; false on a fault or a file that ends first.
bool readat(int fd, std::uint64_t at, void* to, std::size_t size) {
  auto* p = static_cast<unsigned char*>(to);
  while (size > 0) {
    const ssize_t r = ::pread(fd, p, size, static_cast<off_t>(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    at += static_cast<std::uint64_t>(r);
    size -= static_cast<std::size_t>(r);
  }
  return true;
}

} // namespace

std::string statefirstline(const runparams& q) {
  const std::string s = statepreamble(q);
  return s.substr(0, s.find('\n') + 1);
}

bool samestateexport(int fd, const outputmark& m, const runparams& then, const runparams& now,
                     std::string& line, std::uint32_t& crc) {
  line.assign(static_cast<std::size_t>(std::min<std::uint64_t>(m.bytes, longest)), '\0');
  if (!readat(fd, 0, line.data(), line.size())) return false;
  const std::size_t end = line.find('\n');
  if (end == std::string::npos) return false;
  line.resize(end + 1);
  // The final time the line names: the line must be then's line with that time.
  const std::string key = " final time ";
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return false;
  const char* from = line.data() + at + key.size();
  runparams named = then;
  const auto [stop, fault] = std::from_chars(from, line.data() + line.size(), named.tfinal);
  if (fault != std::errc() || stop == from || statefirstline(named) != line) return false;
  const std::string a = statefirstline(then), b = statefirstline(now);
  std::uint32_t was = crc32(0, a.data(), a.size());
  crc = crc32(0, b.data(), b.size());
  std::vector<unsigned char> buf(std::size_t{1} << 20);
  for (std::uint64_t pos = line.size(); pos < m.bytes;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), m.bytes - pos));
    if (!readat(fd, pos, buf.data(), size)) return false;
    was = crc32(was, buf.data(), size);
    crc = crc32(crc, buf.data(), size);
    pos += size;
  }
  return was == m.crc;
}

bool rewritefinaltime(int fd, const std::string& line, const runparams& now) {
  const std::string b = statefirstline(now);
  if (b == line) return true;
  if (b.size() != line.size()) {
    errno = 0;
    return false;
  }
  const int out = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) return false;
  const bool ok = ::pwrite(out, b.data(), b.size(), 0) == static_cast<ssize_t>(b.size());
  const int err = errno;
  const bool closed = ::close(out) == 0;
  errno = ok ? errno : err;
  return ok && closed;
}

} // namespace cloudcollapse
