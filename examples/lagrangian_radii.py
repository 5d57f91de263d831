"""Lagrangian radii of one cold collapse: the radii holding 10, 30, 50, 70 and 90 % of the mass
against time, with the cloud's free-fall time marked.

    python3 lagrangian_radii.py --stars 1000 --out lagrangian.png
"""

import argparse
import math

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import cloudcollapse as cc  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--stars", type=int, default=1000)
    ap.add_argument("--tfinal", type=float, default=4.0)
    ap.add_argument("--interval", type=float, default=0.03125)
    ap.add_argument("--softening", type=float, default=0.01)
    ap.add_argument("--seed", type=int, default=12345)
    ap.add_argument("--threads", type=int, default=None, help="threads of the run (all CPUs)")
    ap.add_argument("--out", default="lagrangian.png")
    a = ap.parse_args()

    r = cc.run(1.0, a.tfinal, 0.1, a.seed, stars=a.stars, softening=a.softening, virial=0.0,
               interval=a.interval, threads=a.threads)
    d = cc.diagnostics(r)
    mass = float(r.state_mass.sum())
    tff = math.pi / 2 * math.sqrt(1.0 / (2 * mass))

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    for name in ("r10", "r30", "r50", "r70", "r90"):
        ax.plot(d["time"], d[name], label=f"{name[1:]} %")
    ax.axvline(tff, color="grey", ls=":", lw=1)
    ax.text(tff, ax.get_ylim()[1] * 0.95, " free fall", color="grey", va="top")
    ax.set_yscale("log")
    ax.set_xlabel("time")
    ax.set_ylabel("Lagrangian radius")
    ax.set_title(f"Cold collapse of {a.stars} stars (R = 1, eps = {a.softening})")
    ax.legend(title="mass", fontsize="small")
    fig.tight_layout()
    fig.savefig(a.out, dpi=120)


if __name__ == "__main__":
    main()
