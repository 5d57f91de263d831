#include "cloudview/page.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "clouddiag/numtext.hpp"
#include "cloudview/assets.hpp"

namespace cloudcollapse {

std::string htmlescape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

namespace {

std::string fixed3(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", x);
  return buf;
}

// JSON pieces. Numbers that are not finite become null; strings never hold "<", so the data
// cannot end its script element.
void number(std::string& s, double x) {
  if (std::isfinite(x)) {
    appendshortest(s, x);
  } else {
    s += "null";
  }
}
void text(std::string& s, const std::string& t) {
  s += '"';
  for (char c : t) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (c == '<' || c == '>' || c == '&' || static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x",
                    static_cast<unsigned>(static_cast<unsigned char>(c)));
      s += esc;
    } else {
      s += c;
    }
  }
  s += '"';
}
template <class List, class Put>
void list(std::string& s, const List& items, Put put) {
  s += '[';
  bool first = true;
  for (const auto& x : items) {
    if (!first) s += ',';
    first = false;
    put(x);
  }
  s += ']';
}

std::string rundata(const salfile& f, const viewdata& v) {
  std::string s = "{\"stars\":" + std::to_string(f.stars);
  s += ",\n\"times\":";
  list(s, f.snaps, [&](const salsnap& snap) { number(s, snap.time); });
  s += ",\n\"classes\":";
  list(s, v.classes, [&](const std::string& c) { text(s, c); });
  s += ",\n\"radii\":";
  list(s, v.radii, [&](const lagrradii& r) { list(s, r, [&](double x) { number(s, x); }); });
  s += ",\n\"counts\":";
  list(s, v.counts,
       [&](const std::vector<int>& c) { list(s, c, [&](int k) { s += std::to_string(k); }); });
  s += ",\n\"cls\":";
  list(s, v.starclass,
       [&](const std::vector<int>& c) { list(s, c, [&](int k) { s += std::to_string(k); }); });
  s += ",\n\"pos\":[";
  for (std::size_t k = 0; k < f.snaps.size(); ++k) {
    s += k ? ",\n[" : "\n[";
    bool first = true;
    for (const vec3& x : f.snaps[k].pos) {
      for (double c : x) {
        if (!first) s += ',';
        first = false;
        number(s, c);
      }
    }
    s += ']';
  }
  s += "]}";
  return s;
}

std::string caption(const salfile& f, const viewdata& v, const std::string& name) {
  const salsnap& first = f.snaps.front();
  bool equal = true;
  double total = 0;
  for (double m : first.mass) {
    equal = equal && m == first.mass.front();
    total += m;
  }
  std::string c = name + ": " + std::to_string(f.stars) + (f.stars == 1 ? " star" : " stars");
  c += equal ? " of mass " + fixed3(first.mass.front()) : ", total mass " + fixed3(total);
  c += ", " + std::to_string(f.snaps.size()) +
       (f.snaps.size() == 1 ? " snapshot at time " : " snapshots from time ") + fixed3(first.time);
  if (f.snaps.size() > 1) c += " to " + fixed3(f.snaps.back().time);
  std::size_t leftout = 0;
  for (std::size_t n : v.leftout) leftout += n;
  if (leftout > 0) {
    c +=
        "; " + std::to_string(leftout) +
        " star positions beyond their fields (asterisks) are left out of the picture and the radii";
  }
  return c;
}

// Copies `page`, putting values in place of the @NAME@ marks of `values`, in one pass so that
// nothing a value holds is read as a mark.
std::string fill(std::string_view page, const std::map<std::string_view, std::string>& values) {
  std::string out;
  std::size_t at = 0;
  while (at < page.size()) {
    const std::size_t open = page.find('@', at);
    const std::size_t close = open == std::string_view::npos ? open : page.find('@', open + 1);
    if (close == std::string_view::npos) break;
    const auto it = values.find(page.substr(open + 1, close - open - 1));
    if (it == values.end()) {
      out += page.substr(at, open + 1 - at);
      at = open + 1;
    } else {
      out += page.substr(at, open - at);
      out += it->second;
      at = close + 1;
    }
  }
  out += page.substr(at);
  return out;
}

} // namespace

std::string pagehtml(const salfile& f, const viewdata& v, const std::string& name) {
  const std::map<std::string_view, std::string> values{
      {"TITLE", htmlescape("cloudview: " + name)},
      {"CAPTION", htmlescape(caption(f, v, name))},
      {"NOTICE", htmlescape(f.notice)},
      {"STYLE", std::string(pagestyle())},
      {"SCRIPT", std::string(pagescript())},
      {"DATA", rundata(f, v)},
  };
  return fill(pagetemplate(), values);
}

} // namespace cloudcollapse
