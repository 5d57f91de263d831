"""Parameters the engine cannot use are refused before any work, naming the parameter, by the
rules of clouddiag's options (values of the wrong type: test_conversion.py)."""

import subprocess
import sys

import pytest

import cloudcollapse as cc

VALUES = (1.0, 1.0, 0.1, 7)

# (parameters, words the message starts with)
REFUSED = [
    ({"stars": 0}, "stars 0: must be a whole number"),
    ({"stars": 2**31}, "stars 2147483648: must be a whole number"),
    ({"softening": -0.1}, "softening -0.1: must be a finite number, 0 or more"),
    ({"softening": float("nan")}, "softening nan: must be a finite number"),
    ({"accuracy": 0.0}, "accuracy 0.0: must be a finite number above 0"),
    ({"accuracy": float("inf")}, "accuracy inf: must be a finite number above 0"),
    ({"interval": -0.25}, "interval -0.25: must be a finite number above 0"),
    ({"smax": 3}, "smax 3: must be a power of two"),
    ({"smax": 0.3}, "smax 0.3: must be a power of two"),
    ({"smax": 0}, "smax 0: must be a power of two"),
    ({"virial": -0.5}, "virial -0.5: must be a finite number, 0 or more"),
    ({"threads": 0}, "threads 0: must be a whole number from 1 to 4096"),
    ({"virial": 0.5, "stars": 1}, "virial above 0 needs at least 2 stars"),
    ({"steps": "field"}, "steps 'field': must be program or aarseth"),
    ({"startup": 0.0}, "startup 0.0: must be a finite number above 0"),
    ({"scheme": "tree"}, "scheme 'tree': must be direct or neighbours"),
    ({"scheme": "neighbours", "neighbours": 0}, "neighbours 0: must be a whole number from 1"),
    ({"scheme": "neighbours", "steps": "program"},
     "scheme neighbours chooses its steps by the field's rules: not with steps program"),
    ({"model": "Plummer"}, "model 'Plummer': must be uniform, plummer, king, powerlaw or fractal"),
    ({"w0": 13}, "w0 13: must be a number from 1 to 12"),
    ({"masses": "chabrier"}, "masses 'chabrier': must be equal, salpeter or kroupa"),
    ({"units": "nbody"}, "units 'nbody': must be model or henon"),
    ({"mmin": 2, "mmax": 1}, "mmin must be below mmax"),
    ({"units": "henon", "virial": 2}, "units henon needs a bound state: virial below 2"),
    ({"snapshots": "exactly"}, "snapshots 'exactly': must be blocks or exact"),
    ({"rh_sampling": -0.01},
     "rh_sampling -0.01: must be 0 (at the snapshots only) or a finite number above 0"),
]


@pytest.mark.parametrize("params,message", REFUSED, ids=[m.split(":")[0] for _, m in REFUSED])
@pytest.mark.parametrize("entry", [cc.run, cc.simulate], ids=["run", "simulate"])
def test_refused_parameters(entry, params, message):
    with pytest.raises(ValueError) as e:
        entry(*VALUES, **params)
    assert str(e.value).startswith(message)


@pytest.mark.parametrize(
    "values,message",
    [
        ((1.0, 1.0, 0.0, 7, {"virial": 1.0}), "virial above 0 needs velocities to scale: vmax must not be 0"),
        ((float("nan"), 1.0, 0.1, 7, {}), "radius nan: must be a finite number"),
        ((1.0, float("inf"), 0.1, 7, {}), "tfinal inf: must be a finite number"),
        ((1.0, 1.0, 0.1, 2**31, {}), "seed 2147483648: must be a whole number"),
    ],
    ids=["virial-vmax", "radius", "tfinal", "seed-range"],
)
def test_refused_values(values, message):
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(")):
        cc.run(*values[:4], **values[4])


def test_the_step_rules_are_a_name():
    with pytest.raises(TypeError, match="^steps 1: must be a str"):
        cc.run(*VALUES, steps=1)


def test_the_step_rules_are_recorded_and_change_the_run():
    program = cc.run(*VALUES, stars=50, steps="program")
    field = cc.run(*VALUES, stars=50, steps="aarseth", startup=0.02)
    assert program.params["steps"] == "program" and cc.run(*VALUES).params["steps"] == "program"
    assert field.params["steps"] == "aarseth" and field.params["etas"] == 0.02
    assert field.state_step.max() <= field.params["smax"]
    assert not (field.state_step == program.state_step).all()


def test_the_neighbour_scheme_is_recorded_and_takes_the_fields_steps():
    """With lists of every star the scheme is the direct one under the field's rules."""
    direct = cc.run(*VALUES, stars=50, steps="aarseth")
    nb = cc.run(*VALUES, stars=50, scheme="neighbours", neighbours=50)
    assert "scheme" not in direct.params
    assert nb.params["scheme"] == "neighbours" and nb.params["neighbours"] == 50
    assert nb.params["steps"] == "aarseth"
    assert abs(nb.state_pos - direct.state_pos).max() <= 1e-12
def test_the_initial_state_is_named_and_switched():
    with pytest.raises(TypeError, match="^model 1: must be a str, uniform, plummer"):
        cc.run(*VALUES, model=1)
    with pytest.raises(TypeError, match="^com 1: must be a bool"):
        cc.run(*VALUES, com=1)


def test_a_model_is_recorded_and_starts_on_the_fields_rules():
    sim = cc.Simulation(1.0, 0.5, 0.0, 7, stars=64, model="king", w0=3, masses="kroupa",
                        units="henon", virial=0.5)
    p = sim.params
    assert (p["model"], p["masses"], p["units"], p["com"], p["steps"]) == (
        "king", "kroupa", "henon", True, "aarseth")
    assert sim.mass.sum() == pytest.approx(1.0, abs=1e-14) and sim.mass.min() < sim.mass.max()
    assert cc.Simulation(*VALUES, model="plummer", steps="program").params["steps"] == "program"
    assert cc.run(*VALUES).params["com"] is False


def test_an_unknown_keyword_is_a_type_error():
    with pytest.raises(TypeError, match="eps2"):
        cc.run(*VALUES, eps2=0.1)
    with pytest.raises(TypeError, match="eps2"):
        cc.ensemble([1], radius=1.0, tfinal=1.0, vmax=0.1, eps2=0.1)


def test_accepted_edge_values():
    """The largest seed, numpy integers, None for a default and a zero softening are taken."""
    import numpy as np

    r = cc.run(1.0, 0.25, 0.1, np.int32(2**31 - 1), stars=np.int64(3), softening=0, smax=0.125,
               virial=None, threads=np.uint8(2))
    assert r.params["seed"] == 2**31 - 1 and r.params["stars"] == 3
    assert r.params["eps2"] == 0.0 and r.params["smax"] == 0.125 and r.params["threads"] == 2
    # eps2 = eps * eps, in binary64
    assert cc.run(1.0, 0.25, 0.1, 1, softening=0.1).params["eps2"] == 0.1 * 0.1


def test_a_cloud_too_large_is_refused_before_the_run():
    with pytest.raises(MemoryError, match=r"^stars 2147483647: a cloud of that many stars needs"):
        cc.run(*VALUES, stars=2**31 - 1)


# A child interpreter under an address-space limit 300 MB above what it holds (and a stack limit
# of its own, which sets the size of every new thread's stack), trying one run.
# (shell limits, parameters, words the MemoryError starts with)
UNDER_LIMITS = [
    ("", "stars=1000000, threads=1", "stars 1000000: a cloud of that many stars needs"),
    ("ulimit -s 1000000;", "stars=100, threads=4000", "threads 4000: "),
]


@pytest.mark.parametrize("limits,params,message", UNDER_LIMITS, ids=["stars", "threads"])
@pytest.mark.parametrize("entry", ["run", "Simulation"])
def test_a_run_without_the_memory_raises_memory_error(entry, limits, params, message):
    script = (
        "import resource, cloudcollapse as cc\n"
        "size = int(open('/proc/self/status').read().split('VmSize:')[1].split()[0]) * 1024\n"
        "resource.setrlimit(resource.RLIMIT_AS, (size + 300_000_000,) * 2)\n"
        "try:\n"
        f"    cc.{entry}(1.0, 0.25, 0.1, 1, {params})\n"
        "except MemoryError as e:\n"
        "    print('MemoryError', e)\n")
    done = subprocess.run(["sh", "-c", limits + 'exec "$0" -c "$1"', sys.executable, script],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("MemoryError " + message), done.stdout
