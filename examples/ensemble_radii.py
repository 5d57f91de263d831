"""The mean and the spread of the Lagrangian radii over an ensemble of seeds: one cold collapse
per seed, run side by side on all cores.

    python3 ensemble_radii.py --seeds 32 --stars 500 --out ensemble.png
"""

import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import cloudcollapse as cc  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seeds", type=int, default=32)
    ap.add_argument("--stars", type=int, default=500)
    ap.add_argument("--tfinal", type=float, default=4.0)
    ap.add_argument("--interval", type=float, default=0.0625)
    ap.add_argument("--softening", type=float, default=0.01)
    ap.add_argument("--out", default="ensemble.png")
    a = ap.parse_args()

    e = cc.ensemble(range(1, a.seeds + 1), radius=1.0, tfinal=a.tfinal, vmax=0.1,
                    stars=a.stars, softening=a.softening, virial=0.0, interval=a.interval,
                    progress=True)
    n = int(e["lengths"].min())  # the snapshots every run has
    time = e["time"][0, :n]

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    for name in ("r10", "r50", "r90"):
        radii = e[name][:, :n]
        mean, spread = radii.mean(axis=0), radii.std(axis=0)
        line, = ax.plot(time, mean, label=f"{name[1:]} %")
        ax.fill_between(time, mean - spread, mean + spread, color=line.get_color(), alpha=0.25)
    ax.set_yscale("log")
    ax.set_xlabel("time")
    ax.set_ylabel("Lagrangian radius")
    ax.set_title(f"{a.seeds} cold collapses of {a.stars} stars: mean and standard deviation")
    ax.legend(title="mass", fontsize="small")
    fig.tight_layout()
    fig.savefig(a.out, dpi=120)


if __name__ == "__main__":
    main()
