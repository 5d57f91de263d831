"""Checkpoints of the run object: a run saved, loaded on another number of threads and taken on
is the run made at once, bit for bit, also when Ctrl-C stopped it between two snapshots; an
interrupted run() hands up the snapshots it made; a file that is not a checkpoint is refused."""

import faulthandler
import os
import signal
import threading

import pytest

import cloudcollapse as cc
from conftest import same_bits

VALUES = (1.0, 2.0, 0.1, 321)


@pytest.fixture(autouse=True)
def watchdog():
    """A run that ignores Ctrl-C would go on for hours: end the test process after two minutes."""
    faulthandler.dump_traceback_later(120, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


def same_snapshot(a, b):
    return (a.state_time == b.state_time and same_bits(a.state_pos, b.state_pos)
            and same_bits(a.state_vel, b.state_vel) and same_bits(a.state_step, b.state_step)
            and (a.blocks, a.steps) == (b.blocks, b.steps))


# Exact-time snapshots, and the half-mass radius sampled between them, go on from a checkpoint too.
EXACT = {"snapshots": "exact", "interval": 0.3, "rh_sampling": 1 / 64}


@pytest.mark.parametrize("at,threads,params",
                         [(0, (1, 3), {}), (3, (3, 1), {}), (8, (2, 7), {}), (2, (1, 2), EXACT)])
def test_a_loaded_run_goes_on_as_the_run_made_at_once(tmp_path, at, threads, params):
    whole = cc.run(*VALUES, stars=60, steps="aarseth", threads=1, **params)
    sim = cc.Simulation(*VALUES, stars=60, steps="aarseth", threads=threads[0], **params)
    for _ in range(at):
        sim.advance()
    sim.save(tmp_path / "run.ckpt")
    loaded = cc.Simulation.load(tmp_path / "run.ckpt", threads=threads[1])
    assert dict(loaded.params, threads=0) == dict(sim.params, threads=0)
    assert loaded.params["threads"] == threads[1]
    assert same_snapshot(loaded.snapshot, sim.snapshot)
    k = at
    while not loaded.finished:
        k += 1
        s = loaded.advance()
        assert same_bits(s.state_pos, whole.state_pos[k]), k
        assert (s.blocks, s.steps) == (whole.blocks[k], whole.steps[k]), k
    assert k == len(whole) - 1
    assert loaded.rh_sampled == whole.rh_sampled


@pytest.mark.parametrize("snapshots", ["blocks", "exact"])
def test_a_run_stopped_between_two_snapshots_goes_on_from_its_checkpoint(tmp_path, snapshots):
    params = dict(stars=1000, threads=2, interval=1.3 if snapshots == "exact" else 2.0,
                  snapshots=snapshots)
    sim = cc.Simulation(1.0, 1e9, 0.1, 5, **params)
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        while True:
            sim.advance()
    timer.join()
    assert sim.interrupted
    sim.save(tmp_path / "stopped.ckpt")
    loaded = cc.Simulation.load(tmp_path / "stopped.ckpt", threads=3)
    assert loaded.interrupted
    going_on = loaded.advance()
    assert same_snapshot(going_on, sim.advance())
    at_once = cc.Simulation(1.0, 1e9, 0.1, 5, **params)
    assert same_snapshot(going_on, at_once.integrate(going_on.state_time))


def test_an_interrupted_run_hands_up_its_snapshots():
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt) as caught:
        cc.run(1.0, 1e9, 0.1, 5, stars=300, threads=2)
    timer.join()
    made = caught.value.run
    assert len(made) >= 1
    whole = cc.run(1.0, float(made.time[-1]), 0.1, 5, stars=300, threads=2)
    assert same_bits(made.state_pos, whole.state_pos[: len(made)])


def test_what_is_not_a_checkpoint_is_refused(tmp_path):
    (tmp_path / "table.txt").write_text("0.5\n")
    with pytest.raises(ValueError, match="table.txt: it is not a checkpoint"):
        cc.Simulation.load(tmp_path / "table.txt")
    with pytest.raises(ValueError, match="No such file"):
        cc.Simulation.load(tmp_path / "none.ckpt")
