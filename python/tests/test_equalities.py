"""The module's run is the program's run: its arrays equal the snapshot file, the state export
and the diagnostics table of the C++ programs for the same values, bit for bit."""

import numpy as np
import pytest

import cloudcollapse as cc
from conftest import (
    TESTDATA,
    clouddiag,
    cloudcollapse_file,
    diagargs,
    read_state,
    read_table,
    same_bits,
    same_values,
    synchronised,
)

# (four values, parameters): the program's example, and runs that use every parameter.
CASES = [
    ((1.0, 6.0, 0.1, 12345), {}),
    ((1.0, 2.0, 0.3, 99), {"stars": 7, "softening": 0.1}),
    ((1.0, 1.0, 0.1, 5), {"stars": 250, "virial": 0.0, "softening": 0.01, "threads": 3}),
    ((2.0, 1.0, 0.2, -42), {"interval": 0.1, "smax": 0.5, "accuracy": 0.01, "virial": 0.5}),
    ((1.0, 0.5, 0.1, 1), {"stars": 1}),
]
IDS = ["example", "seven-stars", "cold-250", "parameters", "one-star"]


CASE = pytest.mark.parametrize("k", range(len(CASES)), ids=IDS)


@pytest.fixture(scope="module")
def runs():
    return [cc.run(*values, **params) for values, params in CASES]


def test_the_example_run_is_the_reference_file(runs, tmp_path):
    r = runs[0]
    ref = cc.read_sal(TESTDATA / "example-run.sal")
    for name in ("time", "pos", "vel", "step", "mass"):
        assert same_bits(getattr(r, name), getattr(ref, name)), name
    cc.write_sal(r, tmp_path / "evol.sal")
    assert (tmp_path / "evol.sal").read_bytes() == (TESTDATA / "example-run.sal").read_bytes()


@pytest.mark.parametrize("values", [(1.0, 6.0, 0.1, 12345), (2.5, 3.0, 0.4, 777), (0.5, 1.0, -0.2, -3)])
def test_run_equals_the_program_file(values, tmp_path):
    file = cloudcollapse_file(values, tmp_path)
    r = cc.run(*values)
    ref = cc.read_sal(file)
    for name in ("time", "pos", "vel", "step", "mass"):
        assert same_bits(getattr(r, name), getattr(ref, name)), name
    cc.write_sal(r, tmp_path / "again.sal")
    assert (tmp_path / "again.sal").read_bytes() == file.read_bytes()


@CASE
def test_state_equals_the_state_export(runs, k):
    values, params = CASES[k]
    r = runs[k]
    times, state = read_state(clouddiag("--state", *diagargs(values, params)))
    pos, vel, step = synchronised(times, state)
    assert same_bits(r.state_time, times)
    assert same_bits(r.state_pos, pos)
    assert same_bits(r.state_vel, vel)
    assert same_bits(r.state_step, step)
    assert r.state_mass.shape == (state.shape[1],)
    assert r.pos.shape == r.state_pos.shape == (len(times), state.shape[1], 3)


@CASE
def test_diagnostics_equal_the_table(runs, k):
    values, params = CASES[k]
    d = cc.diagnostics(runs[k])
    table = read_table(clouddiag(*diagargs(values, params)))
    assert list(d) == list(table) == list(cc.COLUMNS)
    for name in table:
        assert same_values(d[name], table[name]), name


# Exact-time snapshots, and the half-mass radius sampled at a step of its own: the module's
# arrays and its minimum are clouddiag --exact's table and clouddiag --rh-sampling's summary line.
@pytest.mark.parametrize("k, interval, sampling", [(0, 0.3, 1 / 64), (2, 0.1, 0.01), (3, 0.25, 0.05)],
                         ids=["example", "cold-250", "parameters"])
def test_exact_snapshots_and_the_sampled_minimum_equal_clouddiags(k, interval, sampling):
    values, params = CASES[k]
    params = dict(params, interval=interval)
    r = cc.run(*values, snapshots="exact", rh_sampling=sampling, **params)
    assert r.params["snapshots"] == "exact" and r.params["rh_sampling"] == sampling
    text = clouddiag("--exact", "--rh-sampling", repr(sampling), *diagargs(values, params))
    table = read_table(text)
    assert np.all(table["time"] == interval * np.arange(len(table["time"])))
    d = cc.diagnostics(r)
    for name in table:
        assert same_values(d[name], table[name]), name
    line = [x for x in text.splitlines() if x.startswith("# smallest half-mass radius")][0]
    assert line == (f"# smallest half-mass radius {r.rh_sampled['radius']!r} at time "
                    f"{r.rh_sampled['time']!r}, sampled every {sampling!r}")
    assert r.rh_sampled["step"] == sampling
    assert cc.run(*values, **params).rh_sampled is None


# The structure columns of clouddiag --structure: the example, a cold collapse and a run with
# its own fractions and neighbour count.
STRUCTURE = [(0, {}), (2, {}), (3, {"lagrange": [0.005, 0.5, 1.0], "density_neighbours": 3})]


@pytest.mark.parametrize("k, options", STRUCTURE, ids=["example", "cold-250", "own-fractions"])
def test_structure_diagnostics_equal_the_table(runs, k, options):
    values, params = CASES[k]
    d = cc.diagnostics(runs[k], structure=True, **options)
    args = ["--structure"]
    if "lagrange" in options:
        args += ["--lagrange", ",".join(repr(f) for f in options["lagrange"])]
    if "density_neighbours" in options:
        args += ["--density-neighbours", str(options["density_neighbours"])]
    table = read_table(clouddiag(*args, *diagargs(values, params)))
    assert list(d) == list(table)
    assert list(d)[: len(cc.COLUMNS)] == list(cc.COLUMNS)
    for name in table:
        assert same_values(d[name], table[name]), name
    assert d["nc"].dtype == np.int64 and d["nesc"].dtype == np.int64
    if "lagrange" in options:
        assert "rlag0p5" in d and "beta100" in d


def test_segregation_diagnostics_equal_the_table():
    """A Plummer sphere with Salpeter masses: msr and dmsr are numbers, the table's bit for bit,
    with the table's options for the massive stars and the random sets; with equal masses they
    are NaN."""
    values, params = (1.0, 0.5, 0.0, 3), {"stars": 300, "model": "plummer", "masses": "salpeter"}
    r = cc.run(*values, **params)
    for options, args in (({}, []), ({"segregation_stars": 25, "segregation_sets": 80},
                                     ["--segregation-stars", "25", "--segregation-sets", "80"])):
        d = cc.diagnostics(r, structure=True, **options)
        model = ["--model", "plummer", "--masses", "salpeter"]
        table = read_table(clouddiag("--structure", *args, *model, *diagargs(values, {"stars": 300})))
        assert list(d)[-2:] == ["msr", "dmsr"]
        for name in ("msr", "dmsr"):
            assert np.all(np.isfinite(d[name])) and same_values(d[name], table[name]), name
    equal = cc.diagnostics(cc.run(1.0, 0.5, 0.0, 3, stars=300, model="plummer"), structure=True)
    assert np.all(np.isnan(equal["msr"])) and np.all(np.isnan(equal["dmsr"]))


def test_structure_options_are_checked(runs):
    for options, words in (
        ({"lagrange": [0.5, 0.2]}, "increasing"),
        ({"lagrange": []}, "at least one"),
        ({"density_neighbours": 1}, "at least 2"),
        ({"density_neighbours": 100}, "less than the 100 stars"),
        ({"segregation_stars": 1}, "segregation_stars: must be at least 2"),
        ({"segregation_sets": 1}, "segregation_sets: must be at least 2"),
    ):
        with pytest.raises(ValueError, match=words):
            cc.diagnostics(runs[0], structure=True, **options)


@CASE
def test_the_snapshot_file_of_clouddiag(runs, k, tmp_path):
    values, params = CASES[k]
    clouddiag("--sal", str(tmp_path / "d.sal"), *diagargs(values, params))
    cc.write_sal(runs[k], tmp_path / "m.sal")
    assert (tmp_path / "m.sal").read_bytes() == (tmp_path / "d.sal").read_bytes()


@CASE
def test_the_stream_gives_the_run(runs, k):
    values, params = CASES[k]
    r = runs[k]
    snaps = list(cc.simulate(*values, **params))
    assert len(snaps) == len(r)
    for k, s in enumerate(snaps):
        assert s.time == r.time[k] and s.state_time == r.state_time[k]
        for name in ("pos", "vel", "step", "state_pos", "state_vel", "state_step"):
            assert same_bits(getattr(s, name), getattr(r, name)[k]), (k, name)
        assert (s.blocks, s.steps) == (r.blocks[k], r.steps[k])
        assert same_bits(s.mass, r.mass) and same_bits(s.state_mass, r.state_mass)


def test_threads_give_the_same_bits():
    values = (1.0, 0.5, 0.1, 3)
    one = cc.run(*values, stars=600, threads=1)
    for threads in (2, 5):
        other = cc.run(*values, stars=600, threads=threads)
        for name in ("pos", "state_pos", "state_vel", "state_step", "blocks", "steps"):
            assert same_bits(getattr(one, name), getattr(other, name)), (threads, name)
    assert one.params["threads"] == 1


def test_defaults_are_the_programs():
    r = cc.run(1.0, 0.25, 0.1, 1)
    assert r.params == {
        "radius": 1.0, "tfinal": 0.25, "vmax": 0.1, "seed": 1, "stars": 100,
        "eps2": 0.05000000074505806, "eta": 0.019999999552965164, "interval": 0.25,
        "smax": 64.0, "virial": None, "steps": "program", "etas": 0.01,
        "model": "uniform", "w0": 6.0, "alpha": 2.0, "dimension": 2.6, "cutoff": 0.0,
        "masses": "equal", "mmin": 0.1, "mmax": 100.0, "units": "model", "com": False,
        "threads": r.params["threads"],
    }
    assert r.state_mass[0] == np.float64(np.float32(0.01))
    assert r.params["threads"] >= 1

