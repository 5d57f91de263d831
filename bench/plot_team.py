#!/usr/bin/python3
"""The team's figures from one run of the benchmarks, as JSON.

    ./build/bench/cloudbench --benchmark_filter='BM_teamfork|BM_fullblock|BM_coldcollapse' \\
        --benchmark_format=json --benchmark_out=team.json
    /usr/bin/python3 bench/plot_team.py team.json bench/team.png

Prints the table of bench/README.md (pair terms per second of a block of every star, the speed-up
over one thread against the target of 0.85 per core, the cold collapse against its bound) and
draws the speed-ups in a PNG.
"""
import json
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = [b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    return data["context"], runs


def fullblocks(runs):
    """{n: {threads: pairs per second}} of BM_fullblock."""
    rates = {}
    for b in runs:
        m = re.match(r"BM_fullblock/n:(\d+)/threads:(\d+)", b["name"])
        if m:
            n = int(m.group(1))
            rates.setdefault(n, {})[int(b["threads"])] = b["pairs/s"]
    return rates


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: plot_team.py BENCHMARK.json OUT.png")
    context, runs = load(argv[1])
    cores = max(int(b.get("cores", 0)) for b in runs) or context.get("num_cpus", 1)
    rates = fullblocks(runs)

    print("| N | " + " | ".join(f"{t} thr" for t in sorted(next(iter(rates.values())))) + " |")
    for n in sorted(rates):
        row = rates[n]
        one = row[1]
        cells = [f"{row[t] / 1e6:.0f} M/s ({row[t] / one:.2f}x)" for t in sorted(row)]
        print(f"| {n} | " + " | ".join(cells) + " |")
    for n in sorted(rates):
        t = max(rates[n])
        print(f"N = {n}: {t} threads give {rates[n][t] / rates[n][1]:.2f} x one thread, "
              f"target {0.85 * t:.2f}")
    if 100 in rates and 16000 in rates:
        print(f"one thread, per pair: N = 16000 at {rates[16000][1] / rates[100][1]:.3f} "
              "x the rate of N = 100")

    for b in runs:
        if b["name"].startswith("BM_teamfork"):
            print(f"fork and join of {int(b['threads'])} threads: {b['real_time']:.0f} "
                  f"{b['time_unit']}")
    collapse = {int(b["threads"]): b for b in runs if b["name"].startswith("BM_coldcollapse")}
    if 1 in collapse and len(collapse) > 1:
        one = collapse[1]
        many = collapse[max(collapse)]
        bound = one["bound_s"]
        print(f"cold collapse: 1 thread {one['real_time']:.2f} s, {int(many['threads'])} threads "
              f"{many['real_time']:.2f} s ({one['real_time'] / many['real_time']:.2f} x); bound "
              f"{bound:.2f} s; measured / bound {many['real_time'] / bound:.2f}; "
              f"{int(one['blocks'])} blocks; share of pair terms in blocks with fewer groups of "
              f"four than cores {one['small']:.3f}")

    fig, ax = plt.subplots(figsize=(6, 4.2), dpi=120)
    for n in sorted(rates):
        ts = sorted(rates[n])
        ax.plot(ts, [rates[n][t] / rates[n][1] for t in ts], marker="o", label=f"N = {n}")
    ts = sorted(next(iter(rates.values())))
    ax.plot(ts, ts, color="0.6", linestyle=":", label="ideal")
    ax.plot(ts, [0.85 * t for t in ts], color="0.4", linestyle="--", label="0.85 per thread")
    ax.set_xlabel("threads")
    ax.set_ylabel("speed-up of a block of every star")
    ax.set_title(f"pair terms per second over one thread ({cores} CPUs)")
    ax.legend(loc="upper left", fontsize="small")
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(argv[2])


if __name__ == "__main__":
    main(sys.argv)
