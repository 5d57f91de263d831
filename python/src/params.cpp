#include "params.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "engine/team.hpp"
#include "frontend/memory.hpp"
#include "frontend/runsetup.hpp"
#include "givenarrays.hpp"

namespace cloudcollapse::py {

namespace pb = pybind11;

namespace {

// The keyword parameters: a run's parameter, or the team's threads.
enum class kind { integer, real, name, flag };
struct keyword {
  const char* name;
  std::optional<param> given; // none: threads
  kind type;
};
constexpr keyword keywords[] = {
    {"stars", param::stars, kind::integer},
    {"softening", param::eps, kind::real},
    {"accuracy", param::eta, kind::real},
    {"interval", param::interval, kind::real},
    {"smax", param::smax, kind::real},
    {"virial", param::virial, kind::real},
    {"threads", std::nullopt, kind::integer},
    {"steps", param::steps, kind::name},
    {"startup", param::etas, kind::real},
    {"scheme", param::scheme, kind::name},
    {"neighbours", param::neighbours, kind::integer},
    {"model", param::model, kind::name},
    {"w0", param::w0, kind::real},
    {"alpha", param::alpha, kind::real},
    {"dimension", param::dimension, kind::real},
    {"cutoff", param::cutoff, kind::real},
    {"masses", param::masses, kind::name},
    {"mmin", param::mmin, kind::real},
    {"mmax", param::mmax, kind::real},
    {"units", param::units, kind::name},
    {"snapshots", std::nullopt, kind::name},
    {"rh_sampling", param::rhsampling, kind::real},
    {"com", std::nullopt, kind::flag},
};

// The names a parameter takes, in the order of its values.
constexpr const char* modelnames[] = {"uniform", "plummer", "king", "powerlaw", "fractal"};
constexpr const char* massnames[] = {"equal", "salpeter", "kroupa"};

// The index of `text` among `names`, or -1.
template <std::size_t n>
int nameindex(const std::string& text, const char* const (&names)[n]) {
  for (std::size_t k = 0; k < n; ++k) {
    if (text == names[k]) return static_cast<int>(k);
  }
  return -1;
}

// The module names a parameter by its engine name, as an identifier.
std::string enginename(param p) {
  return p == param::rhsampling ? "rh_sampling" : paramname(p);
}

std::string reprtext(const pb::handle& v) {
  return pb::repr(v).cast<std::string>();
}

[[noreturn]] void wrongtype(const char* name, const pb::handle& v, const char* wanted) {
  throw pb::type_error(std::string(name) + " " + reprtext(v) + ": must be " + wanted + ", not " +
                       pb::str(pb::type::handle_of(v).attr("__name__")).cast<std::string>());
}

bool isinstance(const pb::handle& v, const char* numpytype) {
  return pb::isinstance(v, pb::module_::import("numpy").attr(numpytype));
}

bool isinteger(const pb::handle& v) {
  return (PyLong_Check(v.ptr()) && !PyBool_Check(v.ptr())) || isinstance(v, "integer");
}

void finite(const char* name, double x) {
  if (!std::isfinite(x)) {
    throw pb::value_error(std::string(name) + " " + pb::repr(pb::float_(x)).cast<std::string>() +
                          ": must be a finite number");
  }
}

} // namespace

outofmemory::outofmemory(const std::string& message) : std::runtime_error(message) {}

pb::int_ integerarg(const char* name, const pb::handle& v) {
  if (!isinteger(v)) wrongtype(name, v, "an integer (int or numpy integer)");
  return pb::int_(pb::reinterpret_borrow<pb::object>(v));
}

long long integerarg(const char* name, const pb::handle& v, long long lo, long long hi) {
  const pb::int_ i = integerarg(name, v);
  int overflow = 0;
  const long long x = PyLong_AsLongLongAndOverflow(i.ptr(), &overflow);
  if (overflow != 0 || x < lo || x > hi) {
    throw pb::value_error(std::string(name) + " " + reprtext(i) + ": must be a whole number from " +
                          std::to_string(lo) + " to " + std::to_string(hi));
  }
  return x;
}

double realarg(const char* name, const pb::handle& v) {
  if (PyFloat_Check(v.ptr()) || isinstance(v, "floating")) {
    return pb::float_(pb::reinterpret_borrow<pb::object>(v)).cast<double>();
  }
  if (!isinteger(v)) wrongtype(name, v, "a real number (int, float or numpy real)");
  const double x = PyLong_AsDouble(integerarg(name, v).ptr());
  if (x == -1.0 && PyErr_Occurred()) { // an int beyond the largest double
    PyErr_Clear();
    throw pb::value_error(std::string(name) + " " + reprtext(v) + ": must be a finite number");
  }
  return x;
}

std::string patharg(const char* name, const pb::handle& v) {
  const auto fspath = pb::reinterpret_steal<pb::object>(PyOS_FSPath(v.ptr()));
  if (!fspath) {
    PyErr_Clear();
    wrongtype(name, v, "a path (str, bytes or os.PathLike)");
  }
  pb::bytes bytes = pb::isinstance<pb::bytes>(fspath)
                        ? pb::reinterpret_borrow<pb::bytes>(fspath)
                        : pb::reinterpret_steal<pb::bytes>(PyUnicode_EncodeFSDefault(fspath.ptr()));
  if (!bytes) throw pb::error_already_set();
  auto path = bytes.cast<std::string>();
  if (path.find('\0') != std::string::npos) {
    throw pb::value_error(std::string(name) + " " + reprtext(v) + ": embedded null byte");
  }
  return path;
}

void memorycheck(const runparams& q, int threads) {
  // The record, the diagnostics' work space and the team's stacks, as clouddiag counts them.
  const std::uint64_t need = runbytes(q, false, threads);
  const std::uint64_t have = availablebytes();
  if (have == 0 || need <= have) return;
  const std::string may = " of memory; this process may have " + bytestext(have);
  if (runbytes(q, false, 1) > have) {
    throw outofmemory("stars " + std::to_string(q.stars) + ": a cloud of that many stars needs " +
                      bytestext(need) + may);
  }
  throw outofmemory("threads " + std::to_string(threads) +
                    ": the cloud and the stacks of a team of that many threads need " +
                    bytestext(need) + may);
}

pyparams makeparams(const pb::handle& radius, const pb::handle& tfinal, const pb::handle& vmax,
                    const pb::handle& seed, const pb::dict& kwargs, bool ensemble,
                    const char* seedname) {
  runparams q;
  q.radius = realarg("radius", radius);
  q.tfinal = realarg("tfinal", tfinal);
  q.vmax = realarg("vmax", vmax);
  finite("radius", q.radius);
  finite("tfinal", q.tfinal);
  finite("vmax", q.vmax);
  q.seed =
      static_cast<std::int32_t>(integerarg(seedname, seed, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max()));

  int asked = 0; // threads; 0: the default
  pb::object values[std::size(keywords)];
  pb::object arrays[3]; // pos, vel, mass
  bool stepsgiven = false;
  for (const auto& [key, value] : kwargs) {
    const auto name = pb::str(key).cast<std::string>();
    if (name == "pos" || name == "vel" || name == "mass") {
      if (!value.is_none()) {
        arrays[name == "pos"   ? 0
               : name == "vel" ? 1
                               : 2] = pb::reinterpret_borrow<pb::object>(value);
      }
      continue;
    }
    std::size_t k = 0;
    while (k < std::size(keywords) && name != keywords[k].name) ++k;
    if (k == std::size(keywords))
      throw pb::type_error("unexpected keyword argument '" + name + "'");
    if (value.is_none()) continue; // the default
    const keyword& w = keywords[k];
    values[k] = pb::reinterpret_borrow<pb::object>(value);
    if (w.type == kind::flag) {
      if (!PyBool_Check(value.ptr()) && !isinstance(value, "bool_")) {
        wrongtype(w.name, value, "a bool");
      }
      q.com = value.cast<bool>();
      continue;
    }
    if (w.type == kind::name && !w.given) { // snapshots
      if (!pb::isinstance<pb::str>(value)) wrongtype(w.name, value, "a str, 'blocks' or 'exact'");
      const auto text = value.cast<std::string>();
      if (text != "blocks" && text != "exact") {
        throw pb::value_error(name + " " + reprtext(value) + ": must be blocks or exact");
      }
      q.exact = text == "exact";
      continue;
    }
    if (!w.given) {
      asked = static_cast<int>(integerarg(w.name, value, 1, maxteam));
      continue;
    }
    // A name's text, or a TypeError naming what it must be.
    const auto nametext = [&] {
      if (!pb::isinstance<pb::str>(value)) {
        wrongtype(w.name, value, (std::string("a str, ") + paramrule(*w.given)).c_str());
      }
      return value.cast<std::string>();
    };
    const auto refuse = [&] {
      throw pb::value_error(name + " " + reprtext(value) + ": must be " + paramrule(*w.given));
    };
    switch (*w.given) {
    case param::stars: {
      const pb::int_ i = integerarg(w.name, value);
      int overflow = 0;
      const long long x = PyLong_AsLongLongAndOverflow(i.ptr(), &overflow);
      if (overflow != 0 || x < std::numeric_limits<std::int32_t>::min() ||
          x > std::numeric_limits<std::int32_t>::max())
        refuse();
      q.stars = static_cast<std::int32_t>(x);
      break;
    }
    case param::eps:
      q.eps = realarg(w.name, value);
      q.eps2 = *q.eps * *q.eps;
      break;
    case param::eta:
      q.eta = realarg(w.name, value);
      break;
    case param::interval:
      q.interval = realarg(w.name, value);
      break;
    case param::smax:
      q.smax = realarg(w.name, value);
      break;
    case param::virial:
      q.virial = realarg(w.name, value);
      break;
    case param::etas:
      q.etas = realarg(w.name, value);
      break;
    case param::scheme: {
      if (!pb::isinstance<pb::str>(value))
        wrongtype(w.name, value, "a str, 'direct' or 'neighbours'");
      const auto text = value.cast<std::string>();
      if (text != "direct" && text != "neighbours") refuse();
      q.scheme = text == "neighbours" ? forcescheme::neighbours : forcescheme::direct;
      break;
    }
    case param::neighbours:
      q.nbtarget = static_cast<std::int32_t>(integerarg(w.name, value, 1, 1000000));
      break;
    case param::steps: {
      if (!pb::isinstance<pb::str>(value))
        wrongtype(w.name, value, "a str, 'program' or 'aarseth'");
      const auto text = value.cast<std::string>();
      if (text != "program" && text != "aarseth") refuse();
      q.steps = text == "aarseth" ? steprule::aarseth : steprule::program;
      stepsgiven = true;
      break;
    }
    case param::model: {
      const int m = nameindex(nametext(), modelnames);
      if (m < 0) refuse();
      q.model = static_cast<cloudmodel>(m);
      break;
    }
    case param::masses: {
      const int m = nameindex(nametext(), massnames);
      if (m < 0) refuse();
      q.masses = static_cast<massspectrum>(m);
      break;
    }
    case param::units: {
      const auto text = nametext();
      if (text != "model" && text != "henon") refuse();
      q.henon = text == "henon";
      break;
    }
    case param::w0:
      q.w0 = realarg(w.name, value);
      break;
    case param::alpha:
      q.alpha = realarg(w.name, value);
      break;
    case param::dimension:
      q.dimension = realarg(w.name, value);
      break;
    case param::cutoff:
      q.cutoff = realarg(w.name, value);
      break;
    case param::mmin:
      q.mmin = realarg(w.name, value);
      break;
    case param::mmax:
      q.mmax = realarg(w.name, value);
      break;
    case param::rhsampling:
      q.rhsampling = realarg(w.name, value);
      break;
    default:
      break;
    }
  }
  // The neighbour scheme's steps are the field's, unless the program's are asked for (refused).
  if (q.scheme == forcescheme::neighbours && !stepsgiven) q.steps = steprule::aarseth;
  // The field's models start with the field's step rules, unless steps says otherwise.
  if (q.model != cloudmodel::uniform && !stepsgiven) q.steps = steprule::aarseth;
  // A state given as arrays: all three of them, its own places and masses, its own count.
  std::shared_ptr<const givenstate> given;
  if (arrays[0] || arrays[1] || arrays[2]) {
    if (!(arrays[0] && arrays[1] && arrays[2])) {
      throw pb::value_error("pos, vel and mass: a state is given by all three arrays");
    }
    if (ensemble) {
      throw pb::value_error("pos: an ensemble's runs draw their clouds from their seeds");
    }
    given = givenarrays(arrays[0], arrays[1], arrays[2], q.eps2);
    const auto n = static_cast<long long>(given->mass.size());
    if (n > std::numeric_limits<std::int32_t>::max()) {
      throw pb::value_error("pos: more than 2147483647 stars");
    }
    if (values[0] && n != q.stars) {
      throw pb::value_error("stars " + std::to_string(q.stars) + ": the arrays hold " +
                            std::to_string(n) + " stars");
    }
    q.stars = static_cast<std::int32_t>(n);
    q.given = given.get();
  }
  if (const auto fault = validate(q, enginename)) {
    std::string message = enginename(fault->which);
    if (fault->relation) {
      message += " " + fault->text;
    } else {
      // The value as given, as the parameter was named.
      std::size_t k = 0;
      while (k < std::size(keywords) && keywords[k].given != fault->which) ++k;
      message += " " + reprtext(values[k]) + ": must be " + fault->text;
    }
    throw pb::value_error(message);
  }
  if (ensemble && q.rhsampling > 0) {
    throw pb::value_error("rh_sampling: an ensemble gives the table's rows, which have no summary");
  }
  const int threads = teamthreads(asked > 0 ? asked : ensemble ? 1 : 0);
  memorycheck(q, threads);
  pyparams p;
  p.q = q;
  p.given = std::move(given);
  p.threads = threads;
  return p;
}

void bindmemoryerrors() {
  pb::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const outofmemory& e) {
      PyErr_SetString(PyExc_MemoryError, e.what());
    } catch (const std::system_error& e) {
      if (e.code() != std::errc::resource_unavailable_try_again) throw;
      // As clouddiag says it: the system had no room for the stacks of the team's threads.
      const std::string message =
          "threads: out of memory for the team's threads (" + e.code().message() + "); try fewer";
      PyErr_SetString(PyExc_MemoryError, message.c_str());
    }
  });
}

pb::dict paramsdict(const pyparams& p) {
  const runparams& q = p.q;
  pb::dict d;
  d["radius"] = q.radius;
  d["tfinal"] = q.tfinal;
  d["vmax"] = q.vmax;
  d["seed"] = q.seed;
  d["stars"] = q.stars;
  d["eps2"] = q.eps2;
  d["eta"] = q.eta;
  d["interval"] = q.interval;
  d["smax"] = q.smax;
  d["virial"] = q.virial ? pb::object(pb::float_(*q.virial)) : pb::none();
  d["steps"] = q.steps == steprule::aarseth ? "aarseth" : "program";
  d["etas"] = q.etas;
  if (q.scheme == forcescheme::neighbours) { // (a direct run's parameters as they always were)
    d["scheme"] = "neighbours";
    d["neighbours"] = neighbourtarget(q.stars, q.nbtarget);
  }
  d["model"] = modelnames[static_cast<int>(q.model)];
  d["w0"] = q.w0;
  d["alpha"] = q.alpha;
  d["dimension"] = q.dimension;
  d["cutoff"] = q.cutoff;
  d["masses"] = massnames[static_cast<int>(q.masses)];
  d["mmin"] = q.mmin;
  d["mmax"] = q.mmax;
  d["units"] = q.henon ? "henon" : "model";
  d["com"] = q.tocom();
  // (a run at block-time snapshots without samples has the parameters it always had)
  if (q.exact) d["snapshots"] = "exact";
  if (q.rhsampling > 0) d["rh_sampling"] = q.rhsampling;
  d["threads"] = p.threads;
  return d;
}

runparams fromdict(const pb::dict& d) {
  runparams q;
  q.radius = d["radius"].cast<double>();
  q.tfinal = d["tfinal"].cast<double>();
  q.vmax = d["vmax"].cast<double>();
  q.seed = d["seed"].cast<std::int32_t>();
  q.stars = d["stars"].cast<std::int32_t>();
  q.eps2 = d["eps2"].cast<double>();
  q.eta = d["eta"].cast<double>();
  q.interval = d["interval"].cast<double>();
  q.smax = d["smax"].cast<double>();
  if (d.contains("virial") && !d["virial"].is_none()) q.virial = d["virial"].cast<double>();
  if (d.contains("steps") && d["steps"].cast<std::string>() == "aarseth") {
    q.steps = steprule::aarseth;
  }
  if (d.contains("etas")) q.etas = d["etas"].cast<double>();
  if (d.contains("scheme") && d["scheme"].cast<std::string>() == "neighbours") {
    q.scheme = forcescheme::neighbours;
    if (d.contains("neighbours")) q.nbtarget = d["neighbours"].cast<std::int32_t>();
  }
  // The initial state's parameters, as paramsdict writes them.
  if (d.contains("model")) {
    q.model =
        static_cast<cloudmodel>(std::max(0, nameindex(d["model"].cast<std::string>(), modelnames)));
  }
  if (d.contains("masses")) {
    q.masses = static_cast<massspectrum>(
        std::max(0, nameindex(d["masses"].cast<std::string>(), massnames)));
  }
  if (d.contains("units")) q.henon = d["units"].cast<std::string>() == "henon";
  for (const auto& [name, member] :
       {std::pair<const char*, double runparams::*>{"w0", &runparams::w0},
        {"alpha", &runparams::alpha},
        {"dimension", &runparams::dimension},
        {"cutoff", &runparams::cutoff},
        {"mmin", &runparams::mmin},
        {"mmax", &runparams::mmax}}) {
    if (d.contains(name)) q.*member = d[name].cast<double>();
  }
  if (d.contains("com")) q.com = d["com"].cast<bool>();
  if (d.contains("snapshots")) q.exact = d["snapshots"].cast<std::string>() == "exact";
  if (d.contains("rh_sampling")) q.rhsampling = d["rh_sampling"].cast<double>();
  return q;
}

} // namespace cloudcollapse::py
