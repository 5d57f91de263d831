"""Lagrangian radii about the density centre, with the core radius, against time: a cold collapse
(left) and a Plummer sphere in Henon units (right), N stars each. Measured about the density
centre (Casertano and Hut 1985), the radii follow the dense part of the cluster rather than its
centre of mass, which escapers carry away.

    python3 density_radii.py --stars 1000 --out density_radii.png
"""

import math

import cloudcollapse as cc
import figures

FRACTIONS = (0.01, 0.1, 0.3, 0.5, 0.9)


def options(argv=None):
    ap = figures.parser(__doc__)
    ap.add_argument("--stars", type=int, default=1000, help="stars of each cluster")
    ap.add_argument("--tfinal", type=float, default=4.0, help="the runs' final time")
    ap.add_argument("--interval", type=float, default=0.0625, help="time between two snapshots")
    ap.add_argument("--softening", type=float, default=0.01, help="softening length eps")
    ap.add_argument("--seed", type=int, default=12345, help="seed of both clusters")
    ap.add_argument("--threads", type=int, help="threads of the runs (default: every CPU)")
    figures.add_output(ap, "density_radii")
    return ap.parse_args(argv)


def label(f):
    return f"{100 * f:g} %"


def panel(ax, d, title):
    for f in FRACTIONS:
        ax.plot(d["time"], d["rlag" + f"{100 * f:g}".replace(".", "p")], label=label(f))
    ax.plot(d["time"], d["rc"], color="black", ls="--", label="core rc")
    ax.set_yscale("log")
    ax.set_xlabel("time")
    ax.set_title(title)


def draw(a):
    common = dict(stars=a.stars, softening=a.softening, interval=a.interval, threads=a.threads)
    cold = cc.run(1.0, a.tfinal, 0.1, a.seed, virial=0.0, **common)
    plummer = cc.run(1.0, a.tfinal, 0.1, a.seed, model="plummer", units="henon", **common)
    lagrange = list(FRACTIONS)
    fig, axes = figures.figure(columns=2)
    panel(axes[0], cc.diagnostics(cold, structure=True, lagrange=lagrange), "Cold collapse")
    mass = float(cold.state_mass.sum())
    tff = math.pi / 2 * math.sqrt(1.0 / (2 * mass))
    axes[0].axvline(tff, color="grey", ls=":", lw=1)
    panel(axes[1], cc.diagnostics(plummer, structure=True, lagrange=lagrange), "Plummer sphere")
    figures.plain_numbers(axes[0].yaxis)
    axes[0].text(tff, axes[0].get_ylim()[1] * 0.95, " free fall", color="grey", va="top")
    axes[0].set_ylabel("radius about the density centre")
    axes[1].legend(title="mass", fontsize="x-small", title_fontsize="small", loc="lower right")
    return fig


def main(argv=None):
    a = options(argv)
    figures.save(draw(a), a)


if __name__ == "__main__":
    main()
