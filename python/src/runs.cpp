// The run object the stream of snapshots is made of, and run(), one taken to its end.
#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bindings.hpp"
#include "engine/team.hpp"
#include "frontend/diagrun.hpp"
#include "frontend/runsetup.hpp"
#include "interruptible.hpp"
#include "params.hpp"
#include "snaparrays.hpp"
#include "snapio/checkpoint.hpp"

namespace cloudcollapse::py {

namespace pb = pybind11;

namespace {

// The run object: the record, the parameters and the context of one run, taken from one
// snapshot to the next. The record lives as long as the object; the cloud is made and started
// when the object is, or the record is a checkpoint's.
class simulation {
public:
  explicit simulation(const pyparams& p)
      : p_(p), record_(static_cast<std::size_t>(p.q.stars), listwidth(p.q)) {
    ctx_.crew = team(p.threads);
    interruptible([&](const stoprequest&) {
      run_.emplace(record_, p_.q, ctx_);
      samplehalfmass(record_, p_.q.rhsampling, rh_, rw_);
    });
  }

  // The run of a checkpoint, on `threads` threads (0: every CPU).
  simulation(const std::string& path, int threads) {
    std::string error;
    checkpoint c;
    if (!readcheckpoint(path, record_, c, error)) throw pb::value_error(error);
    p_.q = c.q;
    p_.threads = teamthreads(threads);
    ctx_.crew = team(p_.threads);
    marks_ = c;
    rh_ = {c.samples.next, c.samples.min, c.samples.mintime};
    count_ = {c.pendingblocks, c.pendingcorrections};
    run_.emplace(record_, p_.q, ctx_, resumed);
  }

  // The current snapshot state as arrays (copies: the run goes on in the record), with the work
  // done since the previous snapshot.
  pb::dict snapshot() const {
    if (marks_.between) {
      throw pb::value_error("the run stands between two snapshots: advance() goes on to the next");
    }
    snaparrays a(static_cast<std::size_t>(p_.q.stars));
    a.add(run_->state(), count_);
    return toarrays(std::move(a), true);
  }

  // Blocks up to the next snapshot; its state. A run interrupted by Ctrl-C stops between two
  // blocks, away from any snapshot; the next call goes on to that snapshot, as if the run had not
  // stopped.
  pb::dict advance() {
    interruptible([&](const stoprequest& stop) {
      const stoprequest sampled = sampledstop(record_, p_.q, rh_, rw_, stop);
      advanced a = marks_.between ? run_->rest(sampled) : run_->next(sampled);
      if (marks_.between) {
        a.count.blocks += count_.blocks;
        a.count.corrections += count_.corrections;
      }
      count_ = a.count;
      marks_.between = a.stopped;
      if (a.stopped) return;
      marks_.snapshots += 1;
      marks_.blocks += a.count.blocks;
      marks_.corrections += a.count.corrections;
    });
    return snapshot();
  }

  // The checkpoint of the run, in clouddiag's format (clouddiag --resume takes it, its table
  // measured from the first row it writes).
  void save(const std::string& path) const {
    checkpoint c = marks_;
    c.q = p_.q;
    c.samples = {rh_.next, rh_.min, rh_.mintime};
    // Between two snapshots the work since the last one; at a snapshot the work that led to it,
    // which the snapshot shows (a run going on from a snapshot counts anew).
    c.pendingblocks = count_.blocks;
    c.pendingcorrections = count_.corrections;
    std::string error;
    if (!writecheckpoint(path, record_, c, error)) throw std::runtime_error(error);
  }

  // The run from here to its end, every snapshot state (the current one first) in one set of
  // arrays with the work done before each: what run() returns. Ctrl-C raises KeyboardInterrupt
  // with the snapshots made so far as its `arrays`.
  pb::dict rest(const pb::dict& params) {
    snaparrays a(static_cast<std::size_t>(p_.q.stars));
    try {
      interruptible([&](const stoprequest& stop) {
        const stoprequest sampled = sampledstop(record_, p_.q, rh_, rw_, stop);
        a.add(run_->state(), count_);
        while (!run_->finished()) {
          const advanced next = run_->next(sampled);
          if (next.stopped) return;
          count_ = next.count;
          a.add(run_->state(), count_);
        }
      });
    } catch (pb::error_already_set& e) {
      if (e.matches(PyExc_KeyboardInterrupt)) {
        pb::dict d = toarrays(std::move(a), false);
        d["params"] = params;
        d["rh_sampled"] = sampled();
        e.value().attr("arrays") = d;
      }
      throw;
    }
    pb::dict d = toarrays(std::move(a), false);
    d["rh_sampled"] = sampled();
    return d;
  }

  // The smallest half-mass radius sampled so far, {"radius", "time", "step"}; None without
  // samples.
  pb::object sampled() const {
    if (!(p_.q.rhsampling > 0)) return pb::none();
    pb::dict d;
    d["radius"] = rh_.min;
    d["time"] = rh_.mintime;
    d["step"] = p_.q.rhsampling;
    return d;
  }

  double time() const { return run_->state().time; }
  bool finished() const { return run_->finished(); }
  bool interrupted() const { return marks_.between; }
  const pyparams& params() const { return p_; }

private:
  pyparams p_;
  runcontext ctx_;
  particles record_;
  std::optional<cloudrun> run_;
  runcount count_;
  checkpoint marks_; // the snapshots made and the work counted, for save()
  rhsamples rh_;     // the half-mass radius sampled at p_.q.rhsampling
  rhwork rw_;
};

// The whole run: a run object taken to its end.
pb::dict run(const pb::object& radius, const pb::object& tfinal, const pb::object& vmax,
             const pb::object& seed, const pb::kwargs& kwargs) {
  simulation s(makeparams(radius, tfinal, vmax, seed, kwargs));
  const pb::dict params = paramsdict(s.params());
  pb::dict d = s.rest(params);
  d["params"] = params;
  return d;
}

} // namespace

void bindruns(pb::module_& m) {
  m.def("run", &run, pb::arg("radius"), pb::arg("tfinal"), pb::arg("vmax"), pb::arg("seed"),
        "The whole run as a dict of arrays (see cloudcollapse.run).");
  pb::class_<simulation>(m, "Simulation", "A run as an object (see cloudcollapse.Simulation).")
      .def(pb::init([](const pb::object& radius, const pb::object& tfinal, const pb::object& vmax,
                       const pb::object& seed, const pb::kwargs& kwargs) {
             return std::make_unique<simulation>(makeparams(radius, tfinal, vmax, seed, kwargs));
           }),
           pb::arg("radius"), pb::arg("tfinal"), pb::arg("vmax"), pb::arg("seed"))
      .def(pb::init([](const pb::object& path, const pb::object& threads) {
             const int t = threads.is_none()
                               ? 0
                               : static_cast<int>(integerarg("threads", threads, 1, maxteam));
             return std::make_unique<simulation>(patharg("path", path), t);
           }),
           pb::arg("path"), pb::arg("threads"))
      .def("save",
           [](const simulation& s, const pb::object& path) { s.save(patharg("path", path)); })
      .def("snapshot", &simulation::snapshot)
      .def("advance", &simulation::advance)
      .def_property_readonly("time", &simulation::time)
      .def_property_readonly("finished", &simulation::finished)
      .def_property_readonly("interrupted", &simulation::interrupted)
      .def_property_readonly("rh_sampled", &simulation::sampled)
      .def_property_readonly("params", [](const simulation& s) { return paramsdict(s.params()); });
}

} // namespace cloudcollapse::py
