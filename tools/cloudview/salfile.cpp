#include "cloudview/salfile.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace cloudcollapse {

namespace {

constexpr std::size_t recordlength = 75;

// The record's fields: name, first column (from 0), width and decimals.
struct fieldlayout {
  const char* name;
  std::size_t col, width;
  int decimals;
};
constexpr fieldlayout fields[] = {
    {"time", 0, 8, 3}, {"mass", 8, 8, 3}, {"x", 18, 8, 3},  {"y", 26, 8, 3},     {"z", 34, 8, 3},
    {"vx", 44, 7, 2},  {"vy", 51, 7, 2},  {"vz", 58, 7, 2}, {"step", 65, 10, 6},
};
constexpr std::size_t blanks[] = {16, 17, 42, 43}; // the two two-blank separators

enum class fieldkind { number, overflow, bad };

bool isdigit(char c) {
  return c >= '0' && c <= '9';
}

// One right-justified fixed-point field: blanks, then an optional minus sign, digits, a point and
// exactly `decimals` digits ("-.123", the form that drops the leading zero, included); or a
// field wholly of asterisks (the value did not fit), or "NaN", "Inf", "-Inf".
fieldkind readfield(std::string_view f, int decimals, double& x, std::string_view& text) {
  const std::size_t start = f.find_first_not_of(' ');
  if (start == std::string_view::npos) return fieldkind::bad;
  text = f.substr(start);
  if (text.find_first_not_of('*') == std::string_view::npos) {
    if (start != 0) return fieldkind::bad;
    x = std::numeric_limits<double>::quiet_NaN();
    return fieldkind::overflow;
  }
  if (text == "NaN") x = std::numeric_limits<double>::quiet_NaN();
  if (text == "Inf" || text == "-Inf") x = (text[0] == '-' ? -1 : 1) * HUGE_VAL;
  if (text == "NaN" || text == "Inf" || text == "-Inf") return fieldkind::number;
  std::size_t i = text[0] == '-' ? 1 : 0;
  while (i < text.size() && isdigit(text[i])) ++i;
  if (i >= text.size() || text[i] != '.') return fieldkind::bad;
  const std::size_t point = i++;
  while (i < text.size() && isdigit(text[i])) ++i;
  if (i != text.size() || text.size() - point - 1 != static_cast<std::size_t>(decimals))
    return fieldkind::bad;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), x);
  return r.ptr == text.data() + text.size() ? fieldkind::number : fieldkind::bad;
}

std::string stars(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " star" : " stars");
}

std::string where(const std::string& name, std::size_t line) {
  return name + ":" + std::to_string(line) + ": ";
}

struct record {
  double time = 0;
  std::string_view timetext;
  bool timeoverflow = false;
  vec3 pos{};
  double mass = 0;
  std::string_view step;
};

bool readrecord(std::string_view line, record& r, std::string& why) {
  if (line.size() != recordlength) {
    why = "not a snapshot record: " + std::to_string(line.size()) +
          " characters where a record has 75";
    return false;
  }
  for (std::size_t c : blanks) {
    if (line[c] != ' ') {
      why = "not a snapshot record: column " + std::to_string(c + 1) + " is not blank";
      return false;
    }
  }
  double v[std::size(fields)];
  std::string_view text[std::size(fields)];
  for (std::size_t k = 0; k < std::size(fields); ++k) {
    const fieldlayout& f = fields[k];
    const fieldkind kind = readfield(line.substr(f.col, f.width), f.decimals, v[k], text[k]);
    if (kind == fieldkind::bad) {
      why = "not a snapshot record: the " + std::string(f.name) + " field (columns " +
            std::to_string(f.col + 1) + "-" + std::to_string(f.col + f.width) + ") \"" +
            std::string(line.substr(f.col, f.width)) + "\" is not a number with " +
            std::to_string(f.decimals) + " decimals";
      return false;
    }
    if (k == 0) r.timeoverflow = kind == fieldkind::overflow;
  }
  if (!r.timeoverflow && !std::isfinite(v[0])) {
    why = "the time field \"" + std::string(text[0]) + "\" is not a finite number";
    return false;
  }
  r.time = v[0];
  r.timetext = text[0];
  r.mass = v[1];
  r.pos = {v[2], v[3], v[4]};
  r.step = text[8];
  return true;
}

} // namespace

bool readsal(std::string_view text, const std::string& name, salfile& out, std::string& error) {
  out = salfile{};
  // The runs of equal time, in the order of the file: each holds one or more whole snapshots
  // (two snapshots can show the same time when it is rounded to three decimals).
  std::vector<salsnap> runs;
  std::string stopped; // why reading ended before the end of the text
  std::size_t lineno = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    ++lineno;
    if (end == std::string_view::npos) {
      stopped = "its last line is cut short";
      break;
    }
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    record r;
    std::string why;
    if (!readrecord(line, r, why)) {
      error = where(name, lineno) + why;
      return false;
    }
    if (r.timeoverflow) {
      stopped = "from line " + std::to_string(lineno) + " on its times do not fit their field";
      break;
    }
    if (runs.empty() || r.time != runs.back().time) {
      if (!runs.empty() && r.time < runs.back().time) {
        error = where(name, lineno) + "time " + std::string(r.timetext) +
                " goes back from the time of line " + std::to_string(runs.back().line);
        return false;
      }
      if (runs.size() == 1) out.stars = runs.front().pos.size();
      if (runs.size() >= 2 && runs.back().pos.size() % out.stars != 0) {
        const salsnap& s = runs.back();
        error = where(name, s.line) + "the snapshot at this time has " + stars(s.pos.size()) +
                ", the first one has " + stars(out.stars);
        return false;
      }
      runs.push_back(salsnap{r.time, lineno, {}, {}, {}});
    }
    salsnap& s = runs.back();
    s.pos.push_back(r.pos);
    s.mass.push_back(r.mass);
    s.step.emplace_back(r.step);
  }
  if (runs.empty()) {
    error = name + ": no snapshot in the file";
    return false;
  }
  if (runs.size() == 1) out.stars = runs.front().pos.size();

  // Split each run into its snapshots; the last run may end in a piece of one.
  for (const salsnap& r : runs) {
    for (std::size_t first = 0; first + out.stars <= r.pos.size(); first += out.stars) {
      const auto from = static_cast<std::ptrdiff_t>(first);
      const auto to = static_cast<std::ptrdiff_t>(first + out.stars);
      out.snaps.push_back(salsnap{r.time,
                                  r.line + first,
                                  {r.pos.begin() + from, r.pos.begin() + to},
                                  {r.mass.begin() + from, r.mass.begin() + to},
                                  {r.step.begin() + from, r.step.begin() + to}});
    }
  }
  const std::size_t rest = runs.back().pos.size() % out.stars;
  if (rest != 0) {
    stopped = "it ends inside the snapshot of line " + std::to_string(runs.back().line) + " (" +
              std::to_string(rest) + " of " + std::to_string(out.stars) + " lines)";
  }
  if (out.snaps.empty()) {
    error = name + ": no whole snapshot in the file";
    return false;
  }
  if (!stopped.empty()) {
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.3f", out.snaps.back().time);
    out.notice = name + ": " + stopped + "; shown up to time " + shown;
  }
  return true;
}

} // namespace cloudcollapse
