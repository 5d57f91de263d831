#!/usr/bin/python3
"""The neighbour scheme's figures from one run of its benchmarks, as JSON.

    ./build/bench/cloudbench --benchmark_filter='BM_plummer|BM_collapse' \\
        --benchmark_counters_tabular=true --benchmark_out=bench/scheme.json \\
        --benchmark_out_format=json
    /usr/bin/python3 bench/plot_scheme.py bench/scheme.json bench/scheme16.json bench/scheme.png

(several runs' files are read as one; a later file that runs again a benchmark of the earlier
ones replaces every earlier run of that kind and N, so that each N's figures come from one run.)

Prints the tables of bench/README.md: for the Plummer spheres every run with its pair terms,
wall time and largest |dE/E|, and the neighbour scheme at the direct scheme's energy error (the
largest eta of the runs whose |dE/E| is at or below the direct one's) with its speed-up; for the
cold collapses the observables of every seed, and how far the neighbour runs lie from the direct
run of their seed against the spread of the direct scheme's seeds.
Draws the wall times against N and the energy error against the wall time in a PNG.
"""
import json
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def load(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    out = []
    for b in runs:
        m = re.match(r"BM_(plummer|collapse)<forcescheme::(\w+)>/N:(\d+)/(eta|seed):(\d+)", b["name"])
        if m:
            out.append({"kind": m.group(1), "scheme": m.group(2), "n": int(m.group(3)),
                        "arg": int(m.group(5)), "wall": b["real_time"], "pairs": b["pairs"],
                        "de": b["|dE/E|"], "rhmin": b["rhmin"], "trh": b["t(rhmin)"],
                        "bound": b["bound"]})
    return out


def matched(runs, n):
    """The direct run and the neighbour run at its energy error for N = n, or None."""
    direct = [r for r in runs if r["kind"] == "plummer" and r["scheme"] == "direct" and r["n"] == n]
    nb = [r for r in runs if r["kind"] == "plummer" and r["scheme"] == "neighbours" and r["n"] == n]
    if not direct or not nb:
        return None
    d = direct[0]
    within = [r for r in nb if r["de"] <= d["de"]]
    if not within:
        return None
    return d, max(within, key=lambda r: r["arg"])


def plummertable(runs):
    print("| N | scheme | eta | pair terms | wall time | largest \\|dE/E\\| |")
    print("|---|---|---|---|---|---|")
    for r in sorted((r for r in runs if r["kind"] == "plummer"),
                    key=lambda r: (r["n"], r["scheme"], r["arg"])):
        print(f"| {r['n']:,} | {r['scheme']} | {r['arg'] / 1000:g} | {r['pairs']:.3e} | "
              f"{r['wall']:.1f} s | {r['de']:.1e} |")
    print()
    print("| N | neighbours' eta at the direct \\|dE/E\\| | fewer pair terms | faster (wall) |")
    print("|---|---|---|---|")
    for n in sorted({r["n"] for r in runs if r["kind"] == "plummer"}):
        m = matched(runs, n)
        if m:
            d, r = m
            print(f"| {n:,} | {r['arg'] / 1000:g} ({r['de']:.1e} against {d['de']:.1e}) | "
                  f"{d['pairs'] / r['pairs']:.2f} x | {d['wall'] / r['wall']:.2f} x |")


def collapsetable(runs):
    print("| N | scheme | seed | smallest r_h | its time | final bound | \\|dE/E\\| | pair terms | "
          "wall time |")
    print("|---|---|---|---|---|---|---|---|---|")
    cold = sorted((r for r in runs if r["kind"] == "collapse"),
                  key=lambda r: (r["n"], r["scheme"], r["arg"]))
    for r in cold:
        print(f"| {r['n']:,} | {r['scheme']} | {r['arg']} | {r['rhmin']:.4f} | {r['trh']:g} | "
              f"{r['bound']:.4f} | {r['de']:.1e} | {r['pairs']:.3e} | {r['wall']:.1f} s |")
    print()
    for n in sorted({r["n"] for r in cold}):
        direct = [r for r in cold if r["n"] == n and r["scheme"] == "direct"]
        nb = [r for r in cold if r["n"] == n and r["scheme"] == "neighbours"]
        if len(direct) < 2 or not nb:
            continue
        byseed = {r["arg"]: r for r in direct}
        for key, name in (("rhmin", "smallest r_h"), ("trh", "its time"), ("bound", "bound")):
            spread = max(r[key] for r in direct) - min(r[key] for r in direct)
            apart = max(abs(r[key] - byseed[r["arg"]][key]) for r in nb if r["arg"] in byseed)
            print(f"N = {n}: {name}: the neighbour runs differ from the direct run of their seed "
                  f"by at most {apart:.3g}; the direct seeds' spread is {spread:.3g}")
        print(f"N = {n}: |dE/E| neighbours / direct, seed by seed: " + ", ".join(
            f"{b['de'] / a['de']:.2f}" for a, b in zip(direct, nb)))


def plot(runs, out):
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.5))
    ns = sorted({r["n"] for r in runs if r["kind"] == "plummer"})
    direct = [r for r in runs if r["kind"] == "plummer" and r["scheme"] == "direct"]
    left.loglog([r["n"] for r in direct], [r["wall"] for r in direct], "o-", label="direct, eta 0.02")
    pts = [(n, m[1]) for n in ns if (m := matched(runs, n))]
    left.loglog([n for n, _ in pts], [r["wall"] for _, r in pts], "s-",
                label="neighbours at the direct |dE/E|")
    left.set_xlabel("N")
    left.set_ylabel("wall time to t = 1 (s)")
    left.set_title("Plummer sphere, Henon units, all cores")
    left.legend()
    for n in ns:
        nb = sorted((r for r in runs if r["kind"] == "plummer" and r["scheme"] == "neighbours"
                     and r["n"] == n), key=lambda r: r["arg"])
        line, = right.loglog([r["wall"] for r in nb], [r["de"] for r in nb], "s-",
                             label=f"neighbours, N = {n:,}")
        for d in (r for r in direct if r["n"] == n):
            right.loglog([d["wall"]], [d["de"]], "o", color=line.get_color(),
                         label=f"direct, N = {n:,}")
    right.set_xlabel("wall time (s)")
    right.set_ylabel("largest |dE/E|")
    right.set_title("eta 0.02 (direct); 0.02-0.10 (neighbours)")
    right.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(out, dpi=120)


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: plot_scheme.py BENCHMARK.json [MORE.json ...] OUT.png")
    runs = []
    for path in argv[1:-1]:
        new = load(path)
        have = {(r["kind"], r["scheme"], r["n"], r["arg"]) for r in runs}
        again = {(r["kind"], r["n"]) for r in new
                 if (r["kind"], r["scheme"], r["n"], r["arg"]) in have}
        runs = [r for r in runs if (r["kind"], r["n"]) not in again] + new
    plummertable(runs)
    print()
    collapsetable(runs)
    plot(runs, argv[-1])


if __name__ == "__main__":
    main(sys.argv)
