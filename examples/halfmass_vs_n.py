"""The smallest half-mass radius a cold collapse reaches, against the number of stars: a few
seeds per N, on a log-log plot with the N^-1/3 line through the mean at the smallest N.

    python3 halfmass_vs_n.py --stars 250 500 1000 2000 4000 --seeds 3 --out halfmass.png
"""

import argparse
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import cloudcollapse as cc  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--stars", type=int, nargs="+", default=[250, 500, 1000, 2000, 4000])
    ap.add_argument("--seeds", type=int, default=3)
    ap.add_argument("--tfinal", type=float, default=2.0)
    ap.add_argument("--interval", type=float, default=0.015625)
    ap.add_argument("--softening", type=float, default=0.01)
    ap.add_argument("--out", default="halfmass.png")
    a = ap.parse_args()

    smallest = []
    for n in a.stars:
        e = cc.ensemble(range(1, a.seeds + 1), radius=1.0, tfinal=a.tfinal, vmax=0.1, stars=n,
                        softening=a.softening, virial=0.0, interval=a.interval)
        smallest.append(np.nanmin(e["r50"], axis=1))  # one value per seed
        print(f"N = {n}: smallest half-mass radius {smallest[-1].mean():.4f}", file=sys.stderr)
    stars = np.array(a.stars, dtype=float)
    mean = np.array([s.mean() for s in smallest])

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    for n, s in zip(stars, smallest):
        ax.plot(np.full(len(s), n), s, "o", color="C0", alpha=0.4, ms=4)
    ax.plot(stars, mean, "s-", color="C0", label="mean over seeds")
    ax.plot(stars, mean[0] * (stars / stars[0]) ** (-1 / 3), "k--", lw=1, label=r"$\propto N^{-1/3}$")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("number of stars N")
    ax.set_ylabel("smallest half-mass radius")
    ax.set_title(f"Cold collapses, R = 1, eps = {a.softening}, {a.seeds} seeds each")
    ax.legend()
    fig.tight_layout()
    fig.savefig(a.out, dpi=120)


if __name__ == "__main__":
    main()
