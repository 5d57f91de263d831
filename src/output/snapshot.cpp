#include "output/snapshot.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cloudcollapse {

char* fmtf(char* out, double x, int w, int d) {
  assert(w > 0 && d >= 0 && d <= 20);
  const auto width = static_cast<std::size_t>(w);
  // |x| < 2^1024 has at most 309 integer digits; a sign, the point and 20 decimals fit as well.
  char buf[340];
  const char* text = buf;
  std::size_t len = 0;
  if (std::isnan(x)) {
    text = "NaN";
    len = 3;
  } else if (std::isinf(x)) {
    text = x < 0 ? "-Inf" : "Inf";
    len = std::strlen(text);
  } else {
    char* digits = buf + 1; // room for a sign in front
    char* end =
        std::to_chars(digits, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, d).ptr;
    if (d == 0) *end++ = '.'; // the fixed form always shows its point
    bool zero = true;
    for (const char* c = digits; c != end; ++c) zero = zero && (*c == '0' || *c == '.');
    char* start = digits;
    if (x < 0 && !zero) *--start = '-';
    len = static_cast<std::size_t>(end - start);
    if (len == width + 1 && *digits == '0') {
      // One column short: drop the leading zero of a value below 1 ("-.123").
      *digits = start[0];
      ++start;
      --len;
    }
    text = start;
  }
  if (len > width) {
    std::memset(out, '*', width);
  } else {
    std::memset(out, ' ', width - len);
    std::memcpy(out + (width - len), text, len);
  }
  return out + width;
}

char* snapline(const particles& p, int i, char* out) {
  const auto s = static_cast<std::size_t>(i);
  out = fmtf(out, p.time, 8, 3);
  out = fmtf(out, p.mass[s], 8, 3);
  *out++ = ' ';
  *out++ = ' ';
  for (double x : p.pos[s]) out = fmtf(out, x, 8, 3);
  *out++ = ' ';
  *out++ = ' ';
  for (double v : p.vel[s]) out = fmtf(out, v, 7, 2);
  out = fmtf(out, p.step[s], 10, 6);
  *out++ = '\n';
  return out;
}

std::string_view snaptext(const particles& p, snaptextbuf& buf) {
  char* out = buf.bytes.data();
  for (int i = 0; i < p.n; ++i) out = snapline(p, i, out);
  return {buf.bytes.data(), static_cast<std::size_t>(out - buf.bytes.data())};
}

namespace {

// The open snapshot file: its descriptor, whether it could only be opened for reading, and how
// many bytes this run has written (where the file is cut when the run ends).
struct channel {
  int fd = -1;
  bool readonly = false;
  off_t written = 0;
};
channel chan;

[[noreturn]] void filefault(const char* first, const char* format, const char* last) {
  std::fprintf(stderr, "%s\napparent state: unit 6 named %s\nlast format: %s\n%s\n", first,
               snapname, format, last);
  std::fflush(stderr);
  std::abort();
}

void connect() {
  std::fflush(stdout);
  chan.fd = ::open(snapname, O_RDWR | O_CLOEXEC);
  if (chan.fd < 0) {
    chan.fd = ::open(snapname, O_RDONLY | O_CLOEXEC);
    chan.readonly = chan.fd >= 0;
  }
  if (chan.fd < 0) chan.fd = ::open(snapname, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (chan.fd < 0) {
    char first[300];
    std::snprintf(first, sizeof first, "open: %s", std::strerror(errno));
    filefault(first, "list io", "lately reading direct formatted external IO");
  }
}

} // namespace

void snapout(const particles& p) {
  if (chan.fd < 0) connect();
  if (chan.readonly) {
    filefault("write start: can't write file", "(2F8.3,2X,3F8.3,2X,3F7.2,F10.6)",
              "lately writing sequential formatted external IO");
  }
  snaptextbuf buf;
  const std::string_view text = snaptext(p, buf);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t r = ::write(chan.fd, text.data() + done, text.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  chan.written += static_cast<off_t>(done);
}

void snapclose() {
  if (chan.fd < 0) return;
  if (!chan.readonly) (void)::ftruncate(chan.fd, chan.written);
  ::close(chan.fd);
  chan.fd = -1;
}

} // namespace cloudcollapse
