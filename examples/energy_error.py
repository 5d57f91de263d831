"""The relative energy error |dE/E| against time, for a few accuracies of the step criterion.

    python3 energy_error.py --stars 500 --out energy.png
"""

import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import cloudcollapse as cc  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--stars", type=int, default=500)
    ap.add_argument("--tfinal", type=float, default=6.0)
    ap.add_argument("--accuracy", type=float, nargs="+", default=[0.04, 0.02, 0.01])
    ap.add_argument("--softening", type=float, default=0.05)
    ap.add_argument("--seed", type=int, default=12345)
    ap.add_argument("--threads", type=int, default=None, help="threads of the run (all CPUs)")
    ap.add_argument("--out", default="energy.png")
    a = ap.parse_args()

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    for eta in a.accuracy:
        r = cc.run(1.0, a.tfinal, 0.1, a.seed, stars=a.stars, softening=a.softening, accuracy=eta,
                   threads=a.threads)
        d = cc.diagnostics(r)
        err = np.abs(d["dE/E"])
        ax.plot(d["time"][1:], err[1:], label=f"eta = {eta}")
    ax.set_yscale("log")
    ax.set_xlabel("time")
    ax.set_ylabel("|dE/E|")
    ax.set_title(f"Energy error of {a.stars} stars (eps = {a.softening})")
    ax.legend()
    fig.tight_layout()
    fig.savefig(a.out, dpi=120)


if __name__ == "__main__":
    main()
