#include "clouddiag/resume.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "clouddiag/resumeouts.hpp"
#include "frontend/runmarks.hpp"
#include "frontend/seriesresume.hpp"
#include "frontend/statefirst.hpp"
#include "snapio/crc32.hpp"

namespace cloudcollapse {

bool takecheckpoint(diagoptions& o, const checkpoint& from, std::string& error) {
  if (const char* name = physicsdiffers(o, o.q, from.q)) {
    error = std::string(name) + " contradicts the checkpoint " + o.resume +
            ", whose run it would change";
    return false;
  }
  const bool wantcsv = from.kind == tablekind::commas, wantstate = from.kind == tablekind::state;
  if ((o.csv && !wantcsv) || (o.state && !wantstate)) {
    error = std::string(o.csv ? "--csv" : "--state") + " contradicts the checkpoint " + o.resume +
            ", whose run wrote " +
            (wantstate ? "the state"
             : wantcsv ? "the table with commas"
                       : "the table");
    return false;
  }
  o.csv = wantcsv;
  o.state = wantstate;
  const bool newfinal = std::find(o.given_options.begin(), o.given_options.end(), "--tfinal") !=
                        o.given_options.end();
  const double tfinal = newfinal ? o.tfinal : from.q.tfinal;
  o.q = from.q;
  o.q.tfinal = tfinal;
  o.given = true;
  o.stepsgiven = true; // the note on the rules was the first run's
  if (o.sal.empty()) o.sal = from.sal.name;
  if (o.checkpoint.empty()) o.checkpoint = o.resume;
  return resumeoutputs(o, from, o.resume, error);
}

bool holdsmark(int fd, const outputmark& m, const std::string& from, const std::string& what,
               std::string& error) {
  const auto refuse = [&](const std::string& why) {
    error = "cannot resume from " + from + ": " + what + " " + why;
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return refuse("cannot be read back: " + std::string(std::strerror(errno)));
  if (static_cast<std::uint64_t>(st.st_size) < m.bytes) {
    return refuse("holds " + std::to_string(st.st_size) + " bytes, fewer than the " +
                  std::to_string(m.bytes) + " the run had written");
  }
  if (fileprefixcrc(fd, m.bytes) != m.crc) {
    return refuse("is not what the run had written up to its checkpoint");
  }
  return true;
}

bool resumestdout(const outputmark& m, const std::string& from, bool& cut, std::string& error,
                  stateresume* state) {
  struct stat st {};
  cut = false;
  if (state) state->crc = m.crc; // (an empty file or a pipe: the rest only)
  if (::fstat(1, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return true;
  // Standard output may be open for writing only: it is read back through a descriptor of its own.
  const int fd = ::open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot resume from " + from +
            ": standard output cannot be read back: " + std::strerror(errno);
    return false;
  }
  bool holds = false;
  if (!state) {
    holds = holdsmark(fd, m, from, "standard output", error);
  } else if (static_cast<std::uint64_t>(st.st_size) < m.bytes) {
    holds = holdsmark(fd, m, from, "standard output", error); // (says it is shorter)
  } else {
    holds = samestateexport(fd, m, state->then, state->now, state->line, state->crc);
    if (!holds) {
      error = "cannot resume from " + from +
              ": standard output is not what the run had written up to its checkpoint";
    }
  }
  ::close(fd);
  cut = holds;
  return holds;
}

bool cutstdout(std::uint64_t bytes, const stateresume* state, bool& kept, std::string& error) {
  kept = false;
  if (::ftruncate(1, static_cast<off_t>(bytes)) != 0 || ::lseek(1, 0, SEEK_END) < 0) {
    error = std::string("cannot cut back standard output: ") + std::strerror(errno);
    return false;
  }
  if (state && !rewritefinaltime(1, state->line, state->now)) {
    if (errno != 0) {
      error =
          std::string("cannot write the final time in standard output: ") + std::strerror(errno);
      return false;
    }
    kept = true;
  }
  return true;
}

bool takeseries(hdf5series& h, const checkpoint& from, const std::string& name, double tfinal,
                seriesgoon& s, std::string& error) {
  if (!h.resumeunbinding(from.unboundsince)) {
    error = "cannot resume from " + name +
            ": its stars' unbinding times are not those of this run's HDF5 series";
    return false;
  }
  s.goes = !h.mark().prefix.empty() && h.mark().prefix == from.hdf5.prefix;
  return !s.goes || checkseries(from.hdf5, from.q.tfinal, tfinal, s.stale, error);
}

bool goonseries(hdf5series& h, const checkpoint& from, double tfinal, const seriesgoon& s,
                std::string& error) {
  std::vector<filemark> files;
  if (s.goes && !carryseries(from.hdf5, tfinal, s.stale, files, error)) return false;
  h.goon(s.goes ? from.hdf5.first : static_cast<std::uint64_t>(from.snapshots), std::move(files));
  return true;
}

tablekind kindof(const diagoptions& o) {
  return o.state ? tablekind::state : o.csv ? tablekind::commas : tablekind::tabs;
}

checkpoint checkpointof(const diagoptions& o, const runparams& q, const runprogress& now,
                        const outputmark& table, const outputmark& sal, const hdf5series& hdf5) {
  checkpoint c;
  c.q = q;
  saveprogress(now, c);
  c.kind = kindof(o);
  c.table = table;
  c.sal = sal;
  c.hdf5 = hdf5.mark();
  c.columns = columnsof(o);
  c.unboundsince = hdf5.unboundsince();
  return c;
}

void extend(outputmark& m, std::string_view text) {
  m.bytes += text.size();
  m.crc = crc32(m.crc, text.data(), text.size());
}

checkclock::checkclock(const diagoptions& o, double now)
    : every(o.checkevery), seconds(o.checkseconds > 0                        ? o.checkseconds
                                   : o.checkevery > 0 && o.checkseconds == 0 ? 0
                                                                             : defaultcheckseconds),
      lastsaved(now) {}

bool checkclock::due(std::int64_t snapshots, bool last, double now) const {
  return last || (every > 0 && snapshots % every == 0) ||
         (seconds > 0 && now - lastsaved >= seconds);
}

} // namespace cloudcollapse
