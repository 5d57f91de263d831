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
    """Median and least time of each piece of work, the pieces taken in turn."""
    times = {name: [] for name in work}
    for _ in range(repeat):
        for name, f in work.items():
            times[name].append(timed(f))
    return {name: (statistics.median(t), min(t)) for name, t in times.items()}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--clouddiag", default="build/release/clouddiag")
    ap.add_argument("--repeat", type=int, default=31)
    ap.add_argument("--seeds", type=int, default=256)
    ap.add_argument("--values", type=float, nargs=4, default=[1.0, 6.0, 0.1, 12345])
    a = ap.parse_args()
    radius, tfinal, vmax, seed = a.values
    seed = int(seed)
    values = [repr(v) for v in (radius, tfinal, vmax)] + [str(seed)]

    print(f"cores this process may use: {len(os.sched_getaffinity(0))}, load {os.getloadavg()[0]:.1f}")
    for threads in (None, 1):
        option = [] if threads is None else ["--threads", str(threads)]
        args = [a.clouddiag] + option + values
        t = interleaved(
            a.repeat,
            clouddiag=lambda: subprocess.run(args, stdout=subprocess.DEVNULL, check=True),
            run=lambda: cc.run(radius, tfinal, vmax, seed, threads=threads),
            run_and_diagnostics=lambda: cc.diagnostics(cc.run(radius, tfinal, vmax, seed, threads=threads)),
        )
        team = "every CPU (the default)" if threads is None else f"{threads} thread"
        print(f"\nrun({radius}, {tfinal}, {vmax}, {seed}), threads: {team}; {a.repeat} times:\n")
        print("| | median s | / clouddiag | least s | / clouddiag |")
        print("|---|---|---|---|---|")
        ref = t["clouddiag"]
        for name, (med, least) in t.items():
            print(f"| {name} | {med:.4f} | {med / ref[0]:.2f} | {least:.4f} | {least / ref[1]:.2f} |")

    seeds = range(1, a.seeds + 1)
    cores = len(os.sched_getaffinity(0))
    e = interleaved(
        max(1, a.repeat // 5),
        one_after_another=lambda: cc.ensemble(seeds, workers=1, radius=radius, tfinal=tfinal, vmax=vmax),
        all_cores=lambda: cc.ensemble(seeds, radius=radius, tfinal=tfinal, vmax=vmax),
    )
    gain = e["one_after_another"][0] / e["all_cores"][0]
    print(f"\nensemble of {a.seeds} seeds ({radius}, {tfinal}, {vmax}), {max(1, a.repeat // 5)} times:\n")
    print("| | median s | least s |")
    print("|---|---|---|")
    for name, (med, least) in e.items():
        print(f"| {name} | {med:.3f} | {least:.3f} |")
    print(f"\nspeed-up {gain:.2f} on {cores} cores = {gain / cores:.2f} x cores")


if __name__ == "__main__":
    main()
