#include "support/scenes.hpp"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "snapio/snapshot.hpp"

namespace cloudcollapse::scenes {

particles started(const runparams& q, const runcontext& c) {
  particles p;
  startrun(p, q, c);
  return p;
}

std::string runfile(const runparams& q, const runcontext& c) {
  std::string file;
  particles p;
  simulate(p, q, c, [&](const particles& s, const runcount&) {
    snaptextbuf buf;
    file += snaptext(s, buf, c.path);
  });
  return file;
}

std::vector<double> snaptimes(const runparams& q) {
  std::vector<double> times;
  particles p;
  simulate(p, q, {}, [&](const particles& s, const runcount&) { times.push_back(s.time); });
  return times;
}

particles stars(const std::vector<vec3>& pos, const std::vector<vec3>& vel, double m) {
  particles p;
  p.n = static_cast<std::int32_t>(pos.size());
  for (std::size_t i = 0; i < pos.size(); ++i) {
    p.pos[i] = pos[i];
    p.vel[i] = vel.at(i);
    p.mass[i] = m;
  }
  p.eps2 = softening2;
  return p;
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string rowsonly(std::string table) {
  while (table.size() > 1) {
    const std::size_t last = table.rfind('\n', table.size() - 2);
    const std::size_t from = last == std::string::npos ? 0 : last + 1;
    if (table.compare(from, 2, "# ") != 0) break;
    table.resize(from);
  }
  return table;
}

void writefile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string datapath(const std::string& name) {
  return std::string(CC_TESTDATA) + "/" + name;
}

} // namespace cloudcollapse::scenes
