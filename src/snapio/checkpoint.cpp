#include "snapio/checkpoint.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "record/fields.hpp"
#include "snapio/crc32.hpp"
#include "snapio/wholefile.hpp"

namespace cloudcollapse {

// Numbers are written as they are in memory: that is the file's little-endian binary64 only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "the checkpoint's numbers are little-endian");
static_assert(sizeof(vec3) == 3 * sizeof(double));
// A parameter added to the run must be added to the checkpoint's PARM section (below) too.
static_assert(sizeof(runparams) == 216, "every parameter of the run belongs in the checkpoint");

namespace {

constexpr char magic[8] = {'C', 'L', 'O', 'U', 'D', 'C', 'K', 'P'};
constexpr std::size_t headbytes = 8 + 4 + 4; // magic, version, zero
constexpr std::size_t tailbytes = 4 + 8 + 4; // "ENDS", the file's length, the CRC
constexpr std::size_t batch = std::size_t{1} << 20;

// Small values gathered in memory, as a section's body is.
struct builder {
  void put(const void* bytes, std::size_t size) {
    held.append(static_cast<const char*>(bytes), size);
  }
  template <class T>
  void value(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    put(&v, sizeof v);
  }
  void text(const std::string& s) {
    value(static_cast<std::uint32_t>(s.size()));
    put(s.data(), s.size());
  }
  std::string held;
};

// The bytes of the file as they are made: small ones gathered in a buffer, large tables passed to
// the file from the record's memory, the CRC and the length kept on the way.
class sink : public builder {
public:
  explicit sink(int file) : fd(file) {
    held.reserve(batch);
    // A test's way to kill the writer part way through the file, at a byte it chooses.
    if (const char* at = std::getenv("CLOUDCOLLAPSE_CHECKPOINT_KILL_AT")) killat = std::atoll(at);
  }
  void put(const void* bytes, std::size_t size) {
    total += size;
    if (size >= batch) {
      flush();
      out(bytes, size);
      return;
    }
    builder::put(bytes, size);
    if (held.size() >= batch) flush();
  }
  template <class T>
  void value(const T& v) {
    put(&v, sizeof v);
  }
  void text(const std::string& s) {
    value(static_cast<std::uint32_t>(s.size()));
    put(s.data(), s.size());
  }
  // A section: its tag, its length, its bytes, made by `body` on a builder.
  template <class Body>
  void section(const char (&tag)[5], Body&& body) {
    builder b;
    body(b);
    put(tag, 4);
    value(static_cast<std::uint64_t>(b.held.size()));
    put(b.held.data(), b.held.size());
  }
  void flush() {
    out(held.data(), held.size());
    held.clear();
  }
  std::uint32_t crc = 0;   // of the bytes handed to the file
  std::uint64_t total = 0; // bytes put, handed over or not
  bool ok = true;
  int err = 0;

private:
  void out(const void* bytes, std::size_t size) {
    crc = crc32(crc, bytes, size);
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (ok && size > 0) {
      std::size_t chunk = size;
      if (killat >= 0 && length + chunk > static_cast<std::uint64_t>(killat)) {
        chunk = static_cast<std::size_t>(static_cast<std::uint64_t>(killat) - length);
        if (chunk == 0) ::raise(SIGKILL);
      }
      const ssize_t r = ::write(fd, p, chunk);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        ok = false;
        err = r == 0 ? EIO : errno;
        return;
      }
      p += r;
      size -= static_cast<std::size_t>(r);
      length += static_cast<std::uint64_t>(r);
    }
  }
  int fd;
  std::uint64_t length = 0; // bytes in the file
  long long killat = -1;
};

// The entries of a table of the field `f` in a record of n stars and lists of `width` entries a
// star, as the record's constructor sizes it.
template <class F>
std::uint64_t entries(const F& f, std::uint64_t n, std::uint64_t width) {
  return f.size == fieldsize::star     ? n
         : f.size == fieldsize::scheme ? (width > 0 ? n : 0)
                                       : n * width;
}

// The record's part: its scalars, then its tables of n stars, each by its name and size.
void putrecord(sink& s, const particles& p) {
  const auto n = static_cast<std::uint64_t>(p.n);
  const auto width = static_cast<std::uint64_t>(p.nbwidth);
  s.value(n);
  s.value(width);
  eachscalarfield([&](const auto& f) {
    s.text(f.name);
    s.value(static_cast<std::uint32_t>(sizeof(p.*f.member)));
    s.value(p.*f.member);
  });
  eachstarfield([&](const auto& f) {
    using T = typename std::remove_cvref_t<decltype(f)>::type;
    s.text(f.name);
    s.value(static_cast<std::uint32_t>(sizeof(T)));
    const std::uint64_t count = entries(f, n, width);
    s.value(count);
    s.put((p.*f.member).data(), sizeof(T) * static_cast<std::size_t>(count));
  });
}

void putparams(builder& s, const runparams& q) {
  s.value(q.radius);
  s.value(q.tfinal);
  s.value(q.vmax);
  s.value(q.seed);
  s.value(q.stars);
  s.value(q.eps2);
  s.value(q.eta);
  s.value(q.interval);
  s.value(q.smax);
  s.value(static_cast<std::uint8_t>(q.virial.has_value()));
  s.value(q.virial.value_or(0.0));
  s.value(static_cast<std::uint8_t>(q.steps));
  s.value(q.etas);
  s.value(static_cast<std::uint8_t>(q.eps.has_value()));
  s.value(q.eps.value_or(0.0));
  s.value(static_cast<std::uint8_t>(q.model));
  s.value(q.w0);
  s.value(q.alpha);
  s.value(q.dimension);
  s.value(q.cutoff);
  s.value(static_cast<std::uint8_t>(q.masses));
  s.value(q.mmin);
  s.value(q.mmax);
  s.value(static_cast<std::uint8_t>(q.henon));
  s.value(static_cast<std::uint8_t>(q.com.has_value()));
  s.value(static_cast<std::uint8_t>(q.com.value_or(false)));
  s.value(static_cast<std::uint8_t>(q.given != nullptr));
  s.value(static_cast<std::uint8_t>(q.scheme));
  s.value(q.nbtarget);
  s.value(q.rhsampling);
  s.value(static_cast<std::uint8_t>(q.exact));
}

void putmark(builder& s, const outputmark& m) {
  s.text(m.name);
  s.value(m.bytes);
  s.value(m.crc);
}

void putseries(builder& s, const seriesmark& m) {
  s.text(m.prefix);
  s.value(m.first);
  s.value(static_cast<std::uint64_t>(m.files.size()));
  for (const filemark& f : m.files) {
    s.value(f.bytes);
    s.value(f.crc);
  }
}

void putcolumns(builder& s, const columnsmark& m) {
  s.value(static_cast<std::uint8_t>(m.structure));
  s.value(m.neighbours);
  s.value(static_cast<std::uint64_t>(m.fractions.size()));
  for (const double f : m.fractions) s.value(f);
  s.value(m.segregationstars);
  s.value(m.segregationsets);
}

bool syncfolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // a folder some systems cannot flush
  ::close(fd);
  return ok;
}

// Reading: the bytes of the file after its header, with their bounds checked at every value.
class source {
public:
  source(const unsigned char* from, std::size_t size) : at(from), left(size) {}
  bool take(void* to, std::size_t size) {
    if (size > left) return ok = false;
    std::memcpy(to, at, size);
    at += size;
    left -= size;
    return true;
  }
  template <class T>
  T value() {
    T v{};
    take(&v, sizeof v);
    return v;
  }
  std::string text() {
    const auto size = value<std::uint32_t>();
    if (size > left) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(at), size);
    at += size;
    left -= size;
    return s;
  }
  // The next section, which must be `tag`: its bytes as a source of their own.
  source section(const char* tag) {
    char t[4] = {};
    take(t, 4);
    const auto size = value<std::uint64_t>();
    if (!ok || std::memcmp(t, tag, 4) != 0 || size > left) {
      ok = false;
      return {nullptr, 0};
    }
    source inner(at, static_cast<std::size_t>(size));
    at += size;
    left -= static_cast<std::size_t>(size);
    return inner;
  }
  bool whole() const { return ok && left == 0; }
  std::size_t remaining() const { return left; }
  bool ok = true;

private:
  const unsigned char* at;
  std::size_t left;
};

bool readrecord(source s, particles& p, std::string& why) {
  const auto n = s.value<std::uint64_t>();
  if (!s.ok || n > static_cast<std::uint64_t>(INT32_MAX)) {
    why = "its record has no star count";
    return false;
  }
  const auto width = s.value<std::uint64_t>();
  if (!s.ok || (n > 0 && width > (std::uint64_t{1} << 40) / n)) {
    why = "its record has no list width";
    return false;
  }
  p = particles(static_cast<std::size_t>(n), static_cast<std::size_t>(width));
  bool ok = true;
  const auto field = [&](const char* name, std::uint32_t size) {
    if (!ok) return false;
    const std::string got = s.text();
    const auto bytes = s.value<std::uint32_t>();
    if (!s.ok || got != name || bytes != size) {
      why = std::string("its record lacks the field ") + name;
      ok = false;
    }
    return ok;
  };
  eachscalarfield([&](const auto& f) {
    if (field(f.name, sizeof(p.*f.member))) s.take(&(p.*f.member), sizeof(p.*f.member));
  });
  eachstarfield([&](const auto& f) {
    using T = typename std::remove_cvref_t<decltype(f)>::type;
    if (!field(f.name, sizeof(T))) return;
    const std::uint64_t count = entries(f, n, width);
    if (s.value<std::uint64_t>() != count) {
      why = std::string("its table ") + f.name + " is not of " + std::to_string(n) + " stars";
      ok = false;
      return;
    }
    s.take((p.*f.member).data(), sizeof(T) * static_cast<std::size_t>(count));
  });
  if (ok && (!s.whole() || p.n < 0 || static_cast<std::uint64_t>(p.n) != n ||
             static_cast<std::uint64_t>(p.nbwidth) != width)) {
    why = "its record does not hold what its lengths say";
    ok = false;
  }
  return ok;
}

bool readparams(source s, runparams& q, bool& fromfile) {
  q.radius = s.value<double>();
  q.tfinal = s.value<double>();
  q.vmax = s.value<double>();
  q.seed = s.value<std::int32_t>();
  q.stars = s.value<std::int32_t>();
  q.eps2 = s.value<double>();
  q.eta = s.value<double>();
  q.interval = s.value<double>();
  q.smax = s.value<double>();
  const bool virial = s.value<std::uint8_t>() != 0;
  const double v = s.value<double>();
  q.virial = virial ? std::optional<double>(v) : std::nullopt;
  const auto steps = s.value<std::uint8_t>();
  q.steps = static_cast<steprule>(steps);
  q.etas = s.value<double>();
  const bool eps = s.value<std::uint8_t>() != 0;
  const double e = s.value<double>();
  q.eps = eps ? std::optional<double>(e) : std::nullopt;
  const auto model = s.value<std::uint8_t>();
  q.model = static_cast<cloudmodel>(model);
  q.w0 = s.value<double>();
  q.alpha = s.value<double>();
  q.dimension = s.value<double>();
  q.cutoff = s.value<double>();
  const auto masses = s.value<std::uint8_t>();
  q.masses = static_cast<massspectrum>(masses);
  q.mmin = s.value<double>();
  q.mmax = s.value<double>();
  q.henon = s.value<std::uint8_t>() != 0;
  const bool com = s.value<std::uint8_t>() != 0;
  const bool tocom = s.value<std::uint8_t>() != 0;
  q.com = com ? std::optional<bool>(tocom) : std::nullopt;
  fromfile = s.value<std::uint8_t>() != 0;
  q.given = nullptr; // a given state is in the record, not in the parameters
  const auto scheme = s.value<std::uint8_t>();
  q.scheme = static_cast<forcescheme>(scheme);
  q.nbtarget = s.value<std::int32_t>();
  q.rhsampling = s.value<double>();
  q.exact = s.value<std::uint8_t>() != 0;
  return s.whole() && steps <= static_cast<std::uint8_t>(steprule::aarseth) &&
         model <= static_cast<std::uint8_t>(cloudmodel::fractal) &&
         masses <= static_cast<std::uint8_t>(massspectrum::kroupa) &&
         scheme <= static_cast<std::uint8_t>(forcescheme::neighbours);
}

outputmark readmark(source& s) {
  outputmark m;
  m.name = s.text();
  m.bytes = s.value<std::uint64_t>();
  m.crc = s.value<std::uint32_t>();
  return m;
}

// A count of entries of `each` bytes that the rest of the section can hold.
bool fits(const source& s, std::uint64_t count, std::size_t each) {
  return s.ok && count <= s.remaining() / each;
}

void readseries(source& s, seriesmark& m) {
  m.prefix = s.text();
  m.first = s.value<std::uint64_t>();
  const auto files = s.value<std::uint64_t>();
  m.files.clear();
  if (!fits(s, files, 12)) {
    s.ok = false;
    return;
  }
  for (std::uint64_t k = 0; k < files; ++k) {
    filemark f;
    f.bytes = s.value<std::uint64_t>();
    f.crc = s.value<std::uint32_t>();
    m.files.push_back(f);
  }
}

void readcolumns(source& s, columnsmark& m) {
  m.structure = s.value<std::uint8_t>() != 0;
  m.neighbours = s.value<std::uint64_t>();
  const auto count = s.value<std::uint64_t>();
  m.fractions.clear();
  if (!fits(s, count, 8)) {
    s.ok = false;
    return;
  }
  for (std::uint64_t k = 0; k < count; ++k) m.fractions.push_back(s.value<double>());
  m.segregationstars = s.value<std::uint64_t>();
  m.segregationsets = s.value<std::uint64_t>();
}

} // namespace

bool writecheckpoint(const std::string& path, const particles& p, const checkpoint& c,
                     std::string& error) {
  std::string name;
  const int fd = temporary(path, name);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  sink s(fd);
  s.put(magic, 8);
  s.value(checkpointversion);
  s.value(std::uint32_t{0});
  s.section("PARM", [&](builder& b) { putparams(b, c.q); });
  s.section("RUNS", [&](builder& b) {
    b.value(c.snapshots);
    b.value(c.blocks);
    b.value(c.corrections);
    b.value(c.pendingblocks);
    b.value(c.pendingcorrections);
    b.value(static_cast<std::uint8_t>(c.between));
  });
  s.section("DIAG", [&](builder& b) {
    const runmarks& d = c.diag;
    b.value(static_cast<std::uint8_t>(d.started));
    for (const double x :
         {d.energy0, d.angmom0, d.worst, d.worsttime, d.rhalfmin, d.rhalftime, d.bound, d.time}) {
      b.value(x);
    }
  });
  s.section("SMPL", [&](builder& b) {
    b.value(c.samples.next);
    b.value(c.samples.min);
    b.value(c.samples.mintime);
  });
  s.section("OUTS", [&](builder& b) {
    b.value(static_cast<std::uint8_t>(c.kind));
    putmark(b, c.table);
    putmark(b, c.sal);
    putseries(b, c.hdf5);
    putcolumns(b, c.columns);
  });
  s.section("UNBD", [&](builder& b) {
    b.value(static_cast<std::uint64_t>(c.unboundsince.size()));
    for (const double t : c.unboundsince) b.value(t);
  });
  // The record's tables go to the file from the record itself.
  s.put("STAR", 4);
  {
    // Its length first: the scalars' and the tables' names and sizes, and the entries.
    std::uint64_t size = 16;
    eachscalarfield(
        [&](const auto& f) { size += 4 + std::strlen(f.name) + 4 + sizeof(p.*f.member); });
    eachstarfield([&](const auto& f) {
      using T = typename std::remove_cvref_t<decltype(f)>::type;
      size += 4 + std::strlen(f.name) + 4 + 8 +
              sizeof(T) * entries(f, static_cast<std::uint64_t>(p.n),
                                  static_cast<std::uint64_t>(p.nbwidth));
    });
    s.value(size);
  }
  putrecord(s, p);
  s.put("ENDS", 4);
  s.value(static_cast<std::uint64_t>(s.total + 8 + 4)); // the file's length, with this and the CRC
  s.flush();
  const std::uint32_t crc = s.crc;
  s.value(crc);
  s.flush();
  const bool written = s.ok && ::fsync(fd) == 0;
  const int err = s.ok ? errno : s.err;
  if (::close(fd) != 0 || !written) {
    ::unlink(name.c_str());
    error = "cannot write " + path + ": " + std::strerror(written ? errno : err);
    return false;
  }
  if (std::rename(name.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(name.c_str());
    error = "cannot write " + path + ": " + std::strerror(e);
    return false;
  }
  if (!syncfolder(path)) {
    error = "cannot write " + path + ": its folder could not be flushed: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool readcheckpoint(const std::string& path, particles& p, checkpoint& c, std::string& error) {
  const auto refuse = [&](const std::string& why) {
    error = "cannot resume from " + path + ": " + why;
    return false;
  };
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return refuse(std::strerror(errno));
  std::vector<unsigned char> bytes;
  {
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
      bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    unsigned char buf[1 << 16];
    std::size_t r = 0;
    while ((r = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + r);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return refuse("it cannot be read");
  }
  const std::size_t size = bytes.size();
  if (size < 8 || std::memcmp(bytes.data(), magic, 8) != 0) return refuse("it is not a checkpoint");
  std::uint32_t version = 0;
  if (size >= 12) std::memcpy(&version, bytes.data() + 8, 4);
  if (size < 12 || version != checkpointversion) {
    return refuse("it is a checkpoint of version " + std::to_string(version) + ", not " +
                  std::to_string(checkpointversion));
  }
  // The end says how long the file was written: a shorter one was cut, and a file that does not
  // end as a checkpoint ends was torn.
  std::uint64_t length = 0;
  if (size >= headbytes + tailbytes) std::memcpy(&length, bytes.data() + size - 12, 8);
  if (size < headbytes + tailbytes ||
      std::memcmp(bytes.data() + size - tailbytes, "ENDS", 4) != 0 || length != size) {
    return refuse("it is cut or torn: it does not end as a whole checkpoint does (" +
                  std::to_string(size) + " bytes)");
  }
  std::uint32_t crc = 0;
  std::memcpy(&crc, bytes.data() + size - 4, 4);
  if (crc32(0, bytes.data(), size - 4) != crc) return refuse("its checksum is wrong");
  source s(bytes.data() + headbytes, size - headbytes - tailbytes);
  if (!readparams(s.section("PARM"), c.q, c.given)) return refuse("its parameters are not whole");
  {
    source r = s.section("RUNS");
    c.snapshots = r.value<std::int64_t>();
    c.blocks = r.value<std::int64_t>();
    c.corrections = r.value<std::int64_t>();
    c.pendingblocks = r.value<std::int64_t>();
    c.pendingcorrections = r.value<std::int64_t>();
    c.between = r.value<std::uint8_t>() != 0;
    if (!r.whole()) return refuse("its run section is not whole");
  }
  {
    source r = s.section("DIAG");
    runmarks& d = c.diag;
    d.started = r.value<std::uint8_t>() != 0;
    for (double* x : {&d.energy0, &d.angmom0, &d.worst, &d.worsttime, &d.rhalfmin, &d.rhalftime,
                      &d.bound, &d.time}) {
      *x = r.value<double>();
    }
    if (!r.whole()) return refuse("its diagnostics section is not whole");
  }
  {
    source r = s.section("SMPL");
    c.samples.next = r.value<std::int64_t>();
    c.samples.min = r.value<double>();
    c.samples.mintime = r.value<double>();
    if (!r.whole()) return refuse("its samples section is not whole");
  }
  {
    source r = s.section("OUTS");
    const auto kind = r.value<std::uint8_t>();
    c.kind = static_cast<tablekind>(kind);
    c.table = readmark(r);
    c.sal = readmark(r);
    readseries(r, c.hdf5);
    readcolumns(r, c.columns);
    if (!r.whole() || kind > static_cast<std::uint8_t>(tablekind::state)) {
      return refuse("its outputs section is not whole");
    }
  }
  {
    source r = s.section("UNBD");
    const auto count = r.value<std::uint64_t>();
    c.unboundsince.clear();
    for (std::uint64_t k = 0; r.ok && k < count; ++k) c.unboundsince.push_back(r.value<double>());
    if (!r.whole()) return refuse("its unbinding section is not whole");
  }
  std::string why;
  if (!readrecord(s.section("STAR"), p, why)) return refuse(why);
  if (!s.whole()) return refuse("its sections do not add up to the file");
  if (p.n != c.q.stars) return refuse("its record and its parameters differ in the stars");
  if (!c.unboundsince.empty() && c.unboundsince.size() != static_cast<std::size_t>(p.n))
    return refuse("its unbinding times are not of its " + std::to_string(p.n) + " stars");
  return true;
}

} // namespace cloudcollapse
