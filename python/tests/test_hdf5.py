"""HDF5 snapshots from clouddiag --hdf5 and write_hdf5, read back with h5py: the GADGET layout,
and the state export's values bit for bit."""

import errno
import fcntl
import os
import subprocess
import sys

import numpy as np
import pytest

import cloudcollapse as cc
from conftest import (
    CLOUDDIAG,
    HAS_HDF5,
    TESTDATA,
    clouddiag,
    diagargs,
    read_state,
    read_table,
    same_bits,
    synchronised,
)

h5py = pytest.importorskip("h5py")
pytestmark = pytest.mark.skipif(not HAS_HDF5, reason="built without HDF5")

CASES = [
    ((1.0, 1.0, 0.1, 12345), {}),
    ((1.0, 0.5, 0.3, 8), {"stars": 7, "virial": 0.5, "softening": 0.2}),
    ((1.0, 0.5, 0.3, 8), {"stars": 7, "steps": "aarseth", "startup": 0.02}),
]
IDS = ["example", "parameters", "field-rules"]


def check_files(names, values, params):
    """The files against the state export of the same run."""
    times, state = read_state(clouddiag("--state", *diagargs(values, params)))
    pos, vel, step = synchronised(times, state)
    r = cc.run(*values, **params)
    assert len(names) == len(times)
    n = state.shape[1]
    for k, name in enumerate(names):
        with h5py.File(name, "r") as f:
            h = f["Header"].attrs
            assert h["Time"] == times[k]
            assert list(h["NumPart_ThisFile"]) == list(h["NumPart_Total"]) == [0, n, 0, 0, 0, 0]
            assert list(h["NumPart_Total_HighWord"]) == [0] * 6
            assert list(h["MassTable"]) == [0.0] * 6
            assert (h["NumFilesPerSnapshot"], h["BoxSize"], h["Redshift"]) == (1, 0.0, 0.0)
            stars = f["PartType1"]
            assert same_bits(stars["Coordinates"][()], pos[k])
            assert same_bits(stars["Velocities"][()], vel[k])
            assert same_bits(stars["TimeStep"][()], step[k])
            assert same_bits(stars["Masses"][()], r.state_mass)
            assert list(stars["ParticleIDs"][()]) == list(range(1, n + 1))
            p = dict(f["Parameters"].attrs)
            assert p["seed"] == values[3] and p["stars"] == n and p["radius"] == values[0]
            assert p["eps2"] == r.params["eps2"] and p["eta"] == r.params["eta"]
            assert p.get("virial") == params.get("virial")
            # the step rules, recorded when they are not the program's
            steps = p.get("steps", b"program")
            assert (steps.decode() if isinstance(steps, bytes) else steps) == params.get("steps", "program")
            assert p.get("etas") == params.get("startup")


@pytest.mark.parametrize("values,params", CASES, ids=IDS)
def test_clouddiag_writes_the_state(tmp_path, values, params):
    clouddiag("--hdf5", str(tmp_path / "snap"), *diagargs(values, params))
    names = sorted(str(p) for p in tmp_path.iterdir())
    assert names[0].endswith("snap_000.hdf5") and all(n.endswith(".hdf5") for n in names)
    check_files(names, values, params)


def test_with_structure_the_files_carry_the_centre_and_radii(tmp_path):
    """With --structure each file has a /Structure group holding the table's density centre,
    core and radii of its snapshot, bit for bit; the rest of the file is the same state. Without
    it there is no such group."""
    values, params = (1.0, 1.5, 1.0, 7), {"stars": 300, "virial": 0.5, "interval": 0.5}
    lagrange = ["--lagrange", "0.1,0.5,0.9"]
    text = clouddiag("--structure", *lagrange, "--hdf5", str(tmp_path / "s"), *diagargs(values, params))
    table = read_table(text)
    names = sorted(str(p) for p in tmp_path.glob("s_*.hdf5"))
    check_files(names, values, params)
    assert len(names) == len(table["time"]) == 5
    for k, name in enumerate(names):
        with h5py.File(name, "r") as f:
            a = dict(f["Structure"].attrs)
        assert same_bits(a["DensityCentre"], [table[c][k] for c in ("xd", "yd", "zd")])
        for attr, column in (
            ("DensityRadius", "rd"),
            ("CoreRadius", "rc"),
            ("CoreDensity", "rhoc"),
            ("CoreMass", "mc"),
            ("HalfMassRadius", "rhd"),
            ("HalfMassRadiusCM", "rhcm"),
        ):
            assert same_bits(a[attr], table[column][k]), attr
        assert a["CoreCount"] == table["nc"][k]
        assert list(a["LagrangianFractions"]) == [0.1, 0.5, 0.9]
        assert same_bits(a["LagrangianRadii"], [table[c][k] for c in ("rlag10", "rlag50", "rlag90")])
    # The module writes the same group for the same run (with the default fractions).
    mine = tmp_path / "module"
    mine.mkdir()
    clouddiag("--structure", "--hdf5", str(tmp_path / "d"), *diagargs(values, params))
    written = cc.write_hdf5(cc.run(*values, **params), mine / "s", structure=True)
    for k, name in enumerate(written):
        with h5py.File(name, "r") as f, h5py.File(tmp_path / f"d_{k:03d}.hdf5", "r") as g:
            a, b = dict(f["Structure"].attrs), dict(g["Structure"].attrs)
        assert sorted(a) == sorted(b)
        for attr in a:
            assert same_bits(a[attr], b[attr]), attr
    plain = tmp_path / "plain"
    plain.mkdir()
    clouddiag("--hdf5", str(plain / "s"), *diagargs(values, params))
    with h5py.File(plain / "s_001.hdf5", "r") as f:
        assert "Structure" not in f
        assert sorted(f["PartType1"]) == ["Coordinates", "Masses", "ParticleIDs", "TimeStep", "Velocities"]


def test_with_structure_the_files_carry_each_stars_bound_state(tmp_path):
    """A cloud of 200 stars at rest, three of them given ten times the escape speed: those three
    are unbound from the first snapshot on (Bound 0, UnboundSince 0 in every file) and the others
    bound and NaN before the collapse; the flags weigh the table's bound fraction; the files are
    the same bytes on one thread and on three, and the module writes the same datasets."""
    rng = np.random.default_rng(5)
    n = 200
    r = rng.uniform(size=n) ** (1 / 3)
    d = rng.normal(size=(n, 3))
    pos = d / np.linalg.norm(d, axis=1)[:, None] * r[:, None]
    vel = np.zeros((n, 3))
    fast = [5, 50, 150]
    vel[fast] = rng.normal(size=(3, 3))
    vel[fast] *= 15 / np.linalg.norm(vel[fast], axis=1)[:, None]
    mass = np.full(n, 1 / n)
    state = tmp_path / "cloud.txt"
    np.savetxt(state, np.column_stack([pos, vel, mass]), fmt="%.17g")
    args = ["--structure", "--from", str(state), "1", "0.5", "0", "1"]
    for threads in ("1", "3"):
        text = clouddiag(*args, "--threads", threads, "--hdf5", str(tmp_path / f"t{threads}"))
    table = read_table(text)
    names = sorted(tmp_path.glob("t1_*.hdf5"))
    assert len(names) == len(table["time"]) >= 3
    for k, name in enumerate(names):
        assert name.read_bytes() == (tmp_path / f"t3_{k:03d}.hdf5").read_bytes(), name
        with h5py.File(name, "r") as f:
            stars = f["PartType1"]
            flags, since = stars["Bound"][()], stars["UnboundSince"][()]
            m = stars["Masses"][()]
        assert flags.dtype == np.uint8 and since.dtype == np.float64
        assert sorted(np.flatnonzero(flags == 0)) == fast, k
        assert list(since[fast]) == [0.0, 0.0, 0.0]
        assert np.all(np.isnan(np.delete(since, fast)))
        assert np.isclose(np.sum(m * flags) / np.sum(m), table["bound"][k], rtol=1e-14)
    # The module's files of the same run carry the same datasets.
    run = cc.run(1.0, 0.5, 0.0, 1, pos=pos, vel=vel, mass=mass)
    written = cc.write_hdf5(run, tmp_path / "m", structure=True)
    assert len(written) == len(names)
    for k, name in enumerate(written):
        with h5py.File(name, "r") as f, h5py.File(names[k], "r") as g:
            for key in ("Bound", "UnboundSince"):
                assert same_bits(f["PartType1"][key][()], g["PartType1"][key][()]), key


@pytest.mark.parametrize("values,params", CASES, ids=IDS)
def test_write_hdf5_writes_the_state(tmp_path, values, params):
    names = cc.write_hdf5(cc.run(*values, **params), tmp_path / "snap")
    assert names == [str(tmp_path / f"snap_{k:03d}.hdf5") for k in range(len(names))]
    assert sorted(str(p) for p in tmp_path.iterdir()) == names  # no temporary file left
    check_files(names, values, params)


def test_a_file_that_cannot_be_written(tmp_path):
    prefix = tmp_path / "missing" / "snap"
    done = subprocess.run([CLOUDDIAG, "--hdf5", str(prefix), "1", "1", "0.1", "1"],
                          capture_output=True, text=True)
    assert done.returncode == 1
    assert done.stdout == ""  # refused before any work
    assert done.stderr == f"clouddiag: cannot create {prefix}_000.hdf5: No such file or directory\n"
    with pytest.raises(FileNotFoundError, match="cannot create") as raised:
        cc.write_hdf5(cc.run(1.0, 0.25, 0.1, 1), prefix)
    assert raised.value.errno == errno.ENOENT
    with pytest.raises(ValueError, match="full-precision state"):
        cc.write_hdf5(cc.read_sal(TESTDATA / "example-run.sal"), tmp_path / "x")
    assert not list(tmp_path.iterdir())


def test_a_full_disk_raises_and_the_interpreter_lives_on(tmp_path):
    """After the library failed to write a file, the interpreter must not die at its exit: the
    write is tried in a child interpreter under a file-size limit (`ulimit -f`)."""
    script = (
        "import errno, resource, sys, cloudcollapse as cc\n"
        "r = cc.run(1.0, 0.25, 0.1, 1)\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))\n"
        "try:\n"
        "    cc.write_hdf5(r, sys.argv[1])\n"
        "except OSError as e:\n"
        "    print(e.errno == errno.EFBIG, e)\n"
        "print('alive')\n")
    done = subprocess.run([sys.executable, "-c", script, str(tmp_path / "snap")],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"True [Errno 27] cannot write {tmp_path / 'snap'}_000.hdf5: File too large\nalive\n"
    assert not list(tmp_path.iterdir())  # no temporary, no lock file left


def test_a_series_another_run_writes_is_refused(tmp_path):
    prefix = tmp_path / "snap"
    with open(f"{prefix}.lock", "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        with pytest.raises(BlockingIOError, match=f"being written by another run \\(process {os.getpid()}\\)"):
            cc.write_hdf5(cc.run(1.0, 0.25, 0.1, 1), prefix)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["snap.lock"]
