"""The gravitational collapse of a cloud of stars, from Python.

The engine is the one the ``cloudcollapse`` program and ``clouddiag`` run (fourth-order Hermite
integrator, block time steps, G = 1): with the default parameters a run here is that program's
run, bit for bit. Every array is a numpy array of binary64 values.

    >>> import cloudcollapse as cc
    >>> r = cc.run(1.0, 6.0, 0.1, 12345)          # radius, final time, maximum speed, seed
    >>> r.pos.shape                                # (snapshots, stars, 3)
    (26, 100, 3)
    >>> d = cc.diagnostics(r)                      # clouddiag's table as arrays
    >>> print(d["dE/E"][-1])                       # the relative energy error at the end
    -1.427046309147617e-06

The keyword parameters, each defaulting to the program's constant:

    stars      number of stars N (100); each star's mass is 1/N in single precision
    softening  softening length eps, eps2 = eps*eps (None: the program's eps2 0.05000000074505806)
    accuracy   accuracy eta of the step criterion (0.019999999552965164)
    interval   simulated time between two snapshots (0.25)
    smax       largest step, a power of two (64); the program's rules may start a star above it
    virial     None, or the initial virial ratio Q = 2K/|W| the drawn velocities are scaled to
               (0: a cold start)
    threads    threads of a run (None: every CPU this process may use; 1 in an ensemble); the
               results are the same, bit for bit, for any number
    steps      the step rules: "program" (the default, the program's) or "aarseth" (the
               field's: the start-up step from the acceleration's derivatives, smax a hard cap,
               a step that falls in one go); use "aarseth" for science runs, see below
    startup    the start-up step's coefficient eta_s under steps="aarseth" (0.01)
    scheme     how the force is summed: "direct" (the default) or "neighbours" (the
               Ahmad-Cohen scheme: an irregular part from each star's neighbours at every
               step, a regular part from the others at a longer step; always the field's step
               rules, steps="program" is refused with it)
    neighbours the neighbour scheme's target number of neighbours (round(sqrt N) within 8
               and 100)
    snapshots  "blocks" (the default: each snapshot at the first block time that reaches the
               next multiple of interval, the program's) or "exact": at exactly k x interval,
               every star predicted to that time with the integrator's Hermite predictor, on the
               same blocks (clouddiag --exact)
    rh_sampling
               None or 0 (the default), or a step H: the run searches its smallest half-mass
               radius at every k x H, every star predicted to that time as by "exact" snapshots
               and the blocks left as they are, so the minimum does not depend on the interval
               (clouddiag --rh-sampling); a run's ``rh_sampled`` holds it. A power of two such as
               1/128 falls on block times. Not in an ensemble

The initial state (clouddiag's options of the same names, see clouddiag(1)):

    model      "uniform" (the default: the program's cloud, bit for bit), "plummer", "king",
               "powerlaw" or "fractal": the field's models, drawn from the seed in their own
               units (mass 1, G = 1; radius and vmax shape the uniform cloud only), which start
               with steps="aarseth" unless steps is given
    w0         king's central potential W0, 1 to 12 (6)
    alpha      powerlaw's exponent, density as r^-alpha, 0 <= alpha < 3 (2)
    dimension  fractal's dimension D, 1.6 to 3 (2.6)
    cutoff     plummer's cut-off radius in scale radii (None: cut at 99.9 % of the mass)
    masses     "equal" (the default), "salpeter" or "kroupa", drawn between mmin and mmax
               (0.1 and 100) and normalised to a total of 1
    units      "model" (the model's own, the default) or "henon": M = 1, E = -1/4, G = 1 after
               the virial ratio (virial, or the state's own) is applied
    com        True or False: move the state to its centre-of-mass frame (None: True for every
               model but "uniform", which stays as the program draws it)
    pos, vel, mass
               a state of your own instead of a model: numpy arrays (or array-likes) of shapes
               (N, 3), (N, 3) and (N,), of any float dtype and memory order, copied as binary64;
               its stars run as given (radius, vmax, seed and stars are not used), and the same
               state run here or made inside gives the same bits. A value that is not finite, a
               mass not above 0, no star, two stars at one place with softening 0 or arrays of
               other shapes raise ValueError naming the array (and the star); another dtype
               TypeError. Not with model or masses, nor in an ensemble.

Every parameter is taken by one rule: an integer (seed, stars, threads, workers) is an int or a
numpy integer, a real number also a float or a numpy real, a name a str, a switch a bool,
a path a str, bytes or os.PathLike.
A value of another type (a bool, a string, a list) raises TypeError naming the parameter and the
type it takes; a value the engine cannot use, or a path with a NUL byte, raises ValueError naming
the parameter. A run this process has not the memory for (its cloud, or the stacks of its team's
threads) raises MemoryError naming stars or threads, before any work. A run can be interrupted with Ctrl-C (KeyboardInterrupt); the interpreter lock is
released while it runs.

Which step rules: the program's suit its own 100-star cloud (their error falls as a
fourth-order method's must) and stay the default so that a default run is the program's. On
other clouds their start-up costs more energy than the whole rest of the run: 1,000 stars with
softening 0.01 at Q = 0.5 lose 7.4e-3 of the energy by t = 3 (3.0e-4 with half the accuracy),
cold ones (virial=0) 2.3e-3 to 4.7e-3; with steps="aarseth" the same runs keep |dE/E| below
3e-7 and 1e-5, for up to 4 % more work.
"""

from __future__ import annotations

import os as _os
import sys as _sys
import typing as _typing
import warnings as _warnings

from . import _engine

if _typing.TYPE_CHECKING:  # names for the annotations only: the module's namespace is its API
    from typing import Any, Callable, Dict, Iterator, Optional, Sequence

    import numpy as np

__all__ = [
    "Run",
    "Snapshot",
    "Simulation",
    "run",
    "simulate",
    "diagnostics",
    "ensemble",
    "read_sal",
    "write_sal",
    "write_hdf5",
    "COLUMNS",
]

#: The columns of clouddiag's table, in its order: the keys of diagnostics() and ensemble().
COLUMNS: tuple = tuple(_engine.columns())

_STATE = ("state_time", "state_pos", "state_vel", "state_step", "state_mass", "blocks", "steps")


class Run:
    """A run's snapshots as arrays (S snapshots of N stars).

    What the snapshot file holds, its fixed-point values read back as doubles exactly as a reader
    of the file gets them:

        time (S,)  pos, vel (S, N, 3)  step (S, N)  mass (N,)

    and, for a run made here, the synchronised full-precision state at each snapshot time beside
    them (the corrected values of the stars whose step ended then, the predictions of the others),
    with the work done since the previous snapshot:

        state_time (S,)  state_pos, state_vel (S, N, 3)  state_step (S, N)  state_mass (N,)
        blocks, steps (S,)  (integers: blocks and star steps since the previous snapshot)

    ``params`` holds the run's values and parameters (radius, tfinal, vmax, seed, stars, eps2,
    eta, interval, smax, virial, steps, etas, threads; snapshots and rh_sampling when given).
    ``rh_sampled`` is, for a run made with rh_sampling, its smallest half-mass radius sampled at
    that step, {"radius": r, "time": t, "step": H} (the summary line of clouddiag
    --rh-sampling H), and None otherwise. A run read from a snapshot file has no state: those
    attributes and ``params`` are None.
    """

    __slots__ = ("time", "pos", "vel", "step", "mass") + _STATE + ("params", "rh_sampled")

    def __init__(self, arrays: Dict[str, Any]):
        for name in self.__slots__:
            setattr(self, name, arrays.get(name))

    @property
    def stars(self) -> int:
        """The number of stars N."""
        return int(self.mass.shape[0])

    @property
    def has_state(self) -> bool:
        """Whether the run carries its full-precision state (a run made here does)."""
        return self.state_pos is not None

    def __len__(self) -> int:
        return int(self.time.shape[0])

    def __repr__(self) -> str:
        return f"<cloudcollapse.Run: {len(self)} snapshots of {self.stars} stars>"


class Snapshot:
    """One snapshot of a stream (see simulate): the fields of a Run without the snapshot axis.

    time and state_time are floats, pos, vel, state_pos, state_vel (N, 3), step, state_step,
    mass, state_mass (N,), blocks and steps ints.
    """

    __slots__ = ("time", "pos", "vel", "step", "mass") + _STATE

    def __init__(self, arrays: Dict[str, Any]):
        for name in self.__slots__:
            value = arrays[name]
            if name in ("time", "state_time"):
                value = float(value)
            elif name in ("blocks", "steps"):
                value = int(value)
            setattr(self, name, value)

    def __repr__(self) -> str:
        return f"<cloudcollapse.Snapshot at time {self.state_time!r}: {self.pos.shape[0]} stars>"


def run(radius: float, tfinal: float, vmax: float, seed: int, **params: Any) -> Run:
    """Run the collapse of a cloud and return all its snapshots as a Run.

    radius, tfinal, vmax and seed are the program's four values: the cloud's radius, the time
    after which the run ends (at the first snapshot later than it), the largest initial speed and
    the seed of the random stream (s and -s give the same cloud). The keyword parameters, each
    defaulting to the program's constant (None is the default too):

        stars      number of stars N (100); each star's mass is 1/N in single precision
        softening  softening length eps, eps2 = eps*eps (the program's eps2 0.05000000074505806)
        accuracy   accuracy eta of the step criterion (0.019999999552965164)
        interval   simulated time between two snapshots (0.25)
        smax       largest step, a power of two (64); the program's rules may start a star above it
        virial     the initial virial ratio Q = 2K/|W| the drawn velocities are scaled to
                   (0: a cold start); by default they are not scaled
        threads    threads of the run (every CPU this process may use); the same bits for any
                   number of threads
        steps      the step rules, "program" (the default) or "aarseth" (for science runs:
                   see the module's docstring)
        startup    the start-up step's coefficient under steps="aarseth" (0.01)
        snapshots  "blocks" (the default) or "exact": snapshots at exactly k x interval, every
                   star predicted to that time (clouddiag --exact)
        rh_sampling
                   a step H at which the smallest half-mass radius is searched (the Run's
                   rh_sampled); None: none
        model, w0, alpha, dimension, cutoff, masses, mmin, mmax, units, com, pos, vel, mass
                   the initial state, as the module's docstring says

    With the defaults, time/pos/vel/step/mass equal, bit for bit, what a reader of the program's
    snapshot file gets for the same four values, and the state arrays are clouddiag --state's.

    A value the engine cannot use raises ValueError naming the parameter, before any work (a run
    too large for this process's memory MemoryError); a value of the wrong type (the module's doc says which each takes) or an unknown keyword raises
    TypeError. The run releases the interpreter lock; Ctrl-C stops it after its current block
    with KeyboardInterrupt, and the exception's ``run`` attribute holds a Run of the snapshots
    made before it (for a run that can go on after an interrupt, use a Simulation and save()).
    """
    try:
        arrays = _engine.run(radius, tfinal, vmax, seed, **params)
    except KeyboardInterrupt as e:
        made = getattr(e, "arrays", None)
        if made is not None:
            e.run = Run(made)  # type: ignore[attr-defined]
            del e.arrays  # type: ignore[attr-defined]
        raise
    return Run(arrays)


class Simulation:
    """A run as an object: made from the run's values and parameters (those of run()), the cloud
    built and started at once, then taken from one snapshot to the next.

        sim = Simulation(1.0, 6.0, 0.1, 12345, stars=1000)
        while not sim.finished:
            snap = sim.advance()
        sim.integrate(10.0)  # on past tfinal, snapshot by snapshot

    ``snapshot`` is the current Snapshot, and ``pos``, ``vel``, ``mass``, ``step`` its
    synchronised full-precision state (state_pos, ...): copies, taken at the snapshot, that stay as
    they are while the run goes on. ``time`` is the current snapshot's time, ``finished`` whether it
    is past tfinal (where run() and simulate() end), ``params`` the run's values and parameters,
    ``rh_sampled`` the smallest half-mass radius sampled so far with rh_sampling (as in a Run).

    progress: True for a bar on standard error, or a function progress(time, tfinal), called at
    every snapshot. advance() releases the interpreter lock; Ctrl-C stops it after its current
    block with KeyboardInterrupt, the run standing between two snapshots (``interrupted``): the
    next advance() or integrate() goes on to the next snapshot, bit for bit as if it had not
    stopped, and save() keeps it there.

    save(path) writes the run's checkpoint (clouddiag's format, docs/checkpoint.md), at a
    snapshot or between two; Simulation.load(path, threads=None) makes the run of a checkpoint
    (clouddiag's too) on any number of threads, going on bit for bit as the run it was saved
    from. A file that is not a whole checkpoint raises ValueError saying what is wrong.
    """

    def __init__(self, radius: float, tfinal: float, vmax: float, seed: int, progress: Any = False,
                 **params: Any):
        report = _reporter(progress, lambda: _Bar("time", float(tfinal)))
        self._run = _engine.Simulation(radius, tfinal, vmax, seed, **params)  # checks them now
        self._report = report
        self._snap = Snapshot(self._run.snapshot())
        self._tell()

    @classmethod
    def load(cls, path: Any, threads: Any = None, progress: Any = False) -> "Simulation":
        """The run of the checkpoint `path`, on `threads` threads (every CPU by default)."""
        sim = cls.__new__(cls)
        sim._run = _engine.Simulation(path, threads)
        tfinal = float(sim._run.params["tfinal"])
        sim._report = _reporter(progress, lambda: _Bar("time", tfinal))
        sim._snap = None if sim._run.interrupted else Snapshot(sim._run.snapshot())
        return sim

    def save(self, path: Any) -> None:
        """Write the run's checkpoint as `path` (whole, replacing the previous one only once
        written)."""
        self._run.save(path)

    def _tell(self) -> None:
        if self._report is not None:
            self._report(self._snap.state_time, float(self._run.params["tfinal"]))

    def advance(self) -> "Snapshot":
        """Run to the next snapshot and return it."""
        self._snap = Snapshot(self._run.advance())
        self._tell()
        return self._snap

    def integrate(self, t: float) -> "Snapshot":
        """Advance snapshot by snapshot until the time reaches t; return the snapshot there (the
        current one when it is already at t or later)."""
        while self._snap is None or self._snap.state_time < t:
            self.advance()
        return self._snap

    @property
    def snapshot(self) -> "Snapshot":
        return self._snap

    @property
    def time(self) -> float:
        if self._snap is None:  # a checkpoint saved between two snapshots, just loaded
            return float(self._run.time)
        return self._snap.state_time

    @property
    def finished(self) -> bool:
        return bool(self._run.finished)

    @property
    def interrupted(self) -> bool:
        return bool(self._run.interrupted)

    @property
    def params(self) -> Dict[str, Any]:
        return self._run.params

    @property
    def rh_sampled(self) -> Optional[Dict[str, float]]:
        return self._run.rh_sampled

    @property
    def pos(self) -> np.ndarray:
        return self._snap.state_pos

    @property
    def vel(self) -> np.ndarray:
        return self._snap.state_vel

    @property
    def mass(self) -> np.ndarray:
        return self._snap.state_mass

    @property
    def step(self) -> np.ndarray:
        return self._snap.state_step

    def __repr__(self) -> str:
        return f"<cloudcollapse.Simulation at time {self.time!r}: {self.pos.shape[0]} stars>"


def simulate(radius: float, tfinal: float, vmax: float, seed: int, **params: Any) -> Iterator[Snapshot]:
    """The run of run(), one Snapshot at a time: only the current one is held, for big clouds.

    The parameters are checked when this is called, before the first snapshot is asked for. It
    is a Simulation taken to its end:

        for snap in simulate(1.0, 6.0, 0.1, 12345, stars=10000):
            print(snap.state_time, snap.state_pos.std())
    """
    sim = Simulation(radius, tfinal, vmax, seed, **params)

    def snapshots() -> Iterator[Snapshot]:
        yield sim.snapshot
        while not sim.finished:
            yield sim.advance()

    return snapshots()


def _threads(run: Run) -> int:
    threads = run.params.get("threads") if run.params else None
    return int(threads) if threads else (len(_os.sched_getaffinity(0)) or 1)


def diagnostics(
    run: Run,
    structure: bool = False,
    lagrange: Optional[Sequence[float]] = None,
    density_neighbours: int = 6,
    segregation_stars: int = 10,
    segregation_sets: int = 50,
) -> Dict[str, np.ndarray]:
    """clouddiag's table of a run as arrays, one entry per snapshot, the same numbers bit for bit.

    The keys are the table's column names (COLUMNS): time, K, W, E, dE/E, 2K/|W|, r10, r30, r50,
    r70, r90, cmoffset, cmspeed, dL/L, blocks, steps, stepmin, stepmax, bound, Kunbound. They are
    measured from the run's full-precision state, so a run read from a snapshot file has none.

    With structure=True the columns of ``clouddiag --structure`` follow (see clouddiag(1)): the
    density centre xd, yd, zd, the radii rd and rc, the core's rhoc, mc and nc, the Lagrangian
    radii rlagP about the density centre, rhd and rhcm, the escapers nesc and mesc, and sigP and
    betaP per shell, and the mass segregation ratio msr with its uncertainty dmsr; lagrange gives
    the mass fractions (clouddiag's --lagrange; None: 0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.75,
    0.9), density_neighbours the K of the densities (--density-neighbours), segregation_stars and
    segregation_sets the massive stars of msr and its random sets (--segregation-stars,
    --segregation-sets). msr and dmsr are NaN where the masses do not pick the massive stars (equal
    masses, a tie of mass at the set's edge, or no more stars than segregation_stars).
    """
    if not run.has_state:
        raise ValueError("diagnostics need the full-precision state of a run made by run()")
    return _engine.diagnose(
        run.state_time,
        run.state_pos,
        run.state_vel,
        run.state_mass,
        run.state_step,
        run.blocks,
        run.steps,
        float(run.params["eps2"]),
        _threads(run),
        bool(structure),
        [float(f) for f in lagrange] if lagrange is not None else None,
        int(density_neighbours),
        int(segregation_stars),
        int(segregation_sets),
    )


class _Bar:
    """A progress bar on standard error: how far of all, rewritten in place on a terminal. To
    anything else (a log, a pipe) it writes a line at each tenth of the way instead, so that the
    file holds lines and not one line of carriage returns."""

    def __init__(self, what: str, total: float, stream=None):
        self.what = what
        self.stream = stream if stream is not None else _sys.stderr
        self.shown = None
        self.total = total
        try:
            self.live = self.stream.isatty()
        except (AttributeError, ValueError):
            self.live = False

    def __call__(self, done: float, total: float) -> None:
        width = 40
        share = min(max(done / total, 0.0), 1.0) if total > 0 else 1.0
        mark = int(width * share) if self.live else int(10 * share)
        if mark == self.shown:
            return
        self.shown = mark
        count = f"{done}/{total} seeds" if self.what == "seeds" else f"time {done:g} of {total:g}"
        if self.live:
            filled = int(width * share)
            self.stream.write(f"\r{'ensemble' if self.what == 'seeds' else 'run'} "
                              f"[{'#' * filled}{'.' * (width - filled)}] {count}")
            if share >= 1.0:
                self.stream.write("\n")
        else:
            self.stream.write(f"{'ensemble' if self.what == 'seeds' else 'run'}: {count}\n")
        self.stream.flush()


def _reporter(progress: Any, bar: Callable[[], Any]) -> Optional[Callable[..., None]]:
    """The progress report a progress argument asks for: None, a bar, or the caller's function."""
    if progress is True:
        return bar()
    if progress is False or progress is None:
        return None
    if callable(progress):
        return progress
    raise TypeError(f"progress {progress!r}: must be True, False, None or a function, "
                    f"not {type(progress).__name__}")


def ensemble(
    seeds: Sequence[int],
    workers: Optional[int] = None,
    progress: Any = False,
    *,
    radius: float,
    tfinal: float,
    vmax: float,
    **params: Any,
) -> Dict[str, np.ndarray]:
    """Run one cloud per seed, several at once on threads, and stack their diagnostics.

    radius, tfinal and vmax are the values of every run; the other keyword parameters are run()'s.

    Returns the columns of diagnostics() (COLUMNS) as arrays of shape (seeds, snapshots), row k
    equal bit for bit to diagnostics(run(radius, tfinal, vmax, seeds[k], **params)); "seeds" and
    "lengths" (the snapshots of each run, should runs differ: the rest of a shorter run's row is
    NaN, or 0 for blocks and steps) beside them.

    workers: runs at once (None: every CPU divided by the threads of one run). threads defaults to
    1 here. progress: True for a bar on standard error, or a function progress(done, total).
    """
    try:
        seeds = list(seeds)
    except TypeError:
        raise TypeError(f"seeds {seeds!r}: must be a sequence of integers, not {type(seeds).__name__}") from None
    report = _reporter(progress, lambda: _Bar("seeds", len(seeds)))
    return _engine.ensemble(seeds, radius, tfinal, vmax, workers, report, **params)


def read_sal(path: "os.PathLike[str] | str | bytes", stars: Optional[int] = None) -> Run:
    """Read a snapshot file (the program's evol.sal) into a Run without state.

    Reading is as strict as the viewer's: a line that is not a 75-character record, a snapshot
    with another star count than the first, a star's mass other than its mass in the first
    snapshot, or a time going backwards raises ValueError naming the file and the line
    ("evol.sal:123: ..."). A file that ends inside a snapshot (an
    interrupted run) is read up to its last whole snapshot, with a warning. A field of asterisks
    (a value too wide for it) reads as NaN. The stars per snapshot are those of the first time in
    the file; give `stars` when snapshots are closer together than the time field shows, so that
    the first time holds several (an integer, 1 or more). The file is read twice, and never held
    whole in memory.
    """
    arrays = _engine.read_sal(path, stars)
    notice = arrays.pop("notice")
    if notice:
        _warnings.warn(notice, stacklevel=2)
    return Run(arrays)


def write_sal(run: Run, path: "os.PathLike[str] | str | bytes") -> None:
    """Write a run's snapshots as the program's snapshot file: for a run made with the defaults,
    the program's file byte for byte; for a run read with read_sal, the file it was read from."""
    _engine.write_sal(run.time, run.mass, run.pos, run.vel, run.step, path)


def write_hdf5(run: Run, prefix: "os.PathLike[str] | str | bytes", structure: bool = False) -> list:
    """Write every snapshot's full-precision state as PREFIX_000.hdf5, PREFIX_001.hdf5, ... in
    the layout of a GADGET HDF5 snapshot (Header, PartType1 with Coordinates, Velocities,
    ParticleIDs, Masses and TimeStep, the run's parameters in Parameters), each file under a
    temporary name first. Returns the file names.

    The folder and the files it would replace are checked first, and the series is written
    under the lock of PREFIX.lock, as clouddiag --hdf5 writes it. A fault of the system raises
    OSError with its errno (FileNotFoundError for a missing folder, BlockingIOError when another
    run writes the series, errno.EFBIG or errno.ENOSPC when a file does not fit), MemoryError
    when memory runs out.

    With structure=True each file also has a Structure group whose attributes are the snapshot's
    density centre and radii, as ``clouddiag --structure --hdf5`` writes them: DensityCentre,
    DensityRadius, CoreRadius, CoreDensity, CoreMass, CoreCount, LagrangianFractions,
    LagrangianRadii, HalfMassRadius, HalfMassRadiusCM, SegregationRatio, SegregationUncertainty,
    SegregationStars, SegregationSets (the default fractions, neighbours, massive stars and random
    sets); and PartType1 has each star's Bound flag (1 bound, 0 unbound: its energy
    |v - v_cm|^2 / 2 + phi below 0) and UnboundSince, the time since which it has been unbound at
    every snapshot (NaN while bound), from the potentials summed on the run's threads."""
    if not run.has_state:
        raise ValueError("HDF5 snapshots need the full-precision state of a run made by run()")
    return _engine.write_hdf5(
        run.state_time,
        run.state_pos,
        run.state_vel,
        run.state_mass,
        run.state_step,
        run.params,
        prefix,
        bool(structure),
        _threads(run),
    )


del annotations  # bound by the __future__ import, which has done its work
