"""The Python module's costs: run() against clouddiag for the same values, and an ensemble of
seeds on all cores against the same seeds one after another.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py \
        --clouddiag build/release/clouddiag

Each figure is the median of --repeat timings, the two sides of a comparison interleaved so that
a change of the machine's load hits both.
"""

import argparse
import os
import statistics
import subprocess
import time

import cloudcollapse as cc


def timed(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t


def interleaved(repeat, **work):
    times = {name: [] for name in work}
    for _ in range(repeat):
        for name, f in work.items():
            times[name].append(timed(f))
    return {name: statistics.median(t) for name, t in times.items()}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--clouddiag", default="build/release/clouddiag")
    ap.add_argument("--repeat", type=int, default=15)
    ap.add_argument("--seeds", type=int, default=256)
    ap.add_argument("--values", type=float, nargs=4, default=[1.0, 6.0, 0.1, 12345])
    a = ap.parse_args()
    radius, tfinal, vmax, seed = a.values
    seed = int(seed)
    args = [a.clouddiag] + [repr(v) for v in (radius, tfinal, vmax)] + [str(seed)]

    print(f"cores this process may use: {len(os.sched_getaffinity(0))}, load {os.getloadavg()[0]:.1f}")
    t = interleaved(
        a.repeat,
        clouddiag=lambda: subprocess.run(args, stdout=subprocess.DEVNULL, check=True),
        run=lambda: cc.run(radius, tfinal, vmax, seed),
        run_and_diagnostics=lambda: cc.diagnostics(cc.run(radius, tfinal, vmax, seed)),
    )
    print(f"\nrun({radius}, {tfinal}, {vmax}, {seed}) with the defaults, median of {a.repeat}:\n")
    print("| | seconds | / clouddiag |")
    print("|---|---|---|")
    for name, s in t.items():
        print(f"| {name} | {s:.4f} | {s / t['clouddiag']:.2f} |")

    seeds = range(1, a.seeds + 1)
    cores = len(os.sched_getaffinity(0))
    e = interleaved(
        max(1, a.repeat // 5),
        one_after_another=lambda: cc.ensemble(seeds, workers=1, radius=radius, tfinal=tfinal, vmax=vmax),
        all_cores=lambda: cc.ensemble(seeds, radius=radius, tfinal=tfinal, vmax=vmax),
    )
    gain = e["one_after_another"] / e["all_cores"]
    print(f"\nensemble of {a.seeds} seeds ({radius}, {tfinal}, {vmax}), median of {max(1, a.repeat // 5)}:\n")
    print("| | seconds |")
    print("|---|---|")
    for name, s in e.items():
        print(f"| {name} | {s:.3f} |")
    print(f"\nspeed-up {gain:.2f} on {cores} cores = {gain / cores:.2f} x cores")


if __name__ == "__main__":
    main()
