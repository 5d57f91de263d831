"""What the example scripts share: their command line, the look of a figure for a lecture hall and
its writing (PNG, PDF or SVG, the file's name printed when it is written)."""

import argparse
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import FuncFormatter, NullLocator  # noqa: E402

FORMATS = ("png", "pdf", "svg")

# Lines and letters that read from the back of a room: at 200 dpi a 6.4 x 4.2 inch figure is
# 1280 x 840 pixels, a projector's width.
STYLE = {
    "font.size": 12,
    "axes.titlesize": 13,
    "axes.labelsize": 13,
    "legend.fontsize": 11,
    "lines.linewidth": 1.8,
}


class HelpFormat(argparse.RawDescriptionHelpFormatter):
    """The description as written, and each option's default after its help (when it has one)."""

    def _get_help_string(self, action):
        text = action.help or ""
        default = action.default
        if action.option_strings and default not in (None, False, argparse.SUPPRESS) and "(default" not in text:
            shown = " ".join(map(str, default)) if isinstance(default, (list, tuple)) else default
            text += f" (default: {shown})"
        return text


def parser(doc):
    """An argument parser whose description is the script's whole docstring."""
    return argparse.ArgumentParser(description=doc.strip(), formatter_class=HelpFormat)


def add_output(ap, name):
    """--out, --format and --dpi; `name` is the file's name without its extension."""
    ap.add_argument("--out", help=f"the figure's file (default: {name}.FORMAT)")
    ap.add_argument("--format", choices=FORMATS,
                    help="the figure's format (default: the extension of --out, else png)")
    ap.add_argument("--dpi", type=float, default=200,
                    help="resolution of a PNG in dots per inch, by default for a projector")
    ap.set_defaults(figure_name=name)


def figure(columns=1):
    """A new figure and its axes, in the lecture style; with columns > 1, that many panels side
    by side sharing their vertical axis, in the same size."""
    plt.rcParams.update(STYLE)
    if columns == 1:
        return plt.subplots(figsize=(6.4, 4.2))
    return plt.subplots(1, columns, figsize=(6.4, 4.2), sharey=True)


def plain_numbers(axis, ticks=None):
    """Label a logarithmic axis with plain numbers (0.05, 1000), at `ticks` if given."""
    if ticks is not None:
        axis.set_ticks(ticks)
        axis.set_minor_locator(NullLocator())
    axis.set_major_formatter(FuncFormatter(lambda x, _: f"{x:g}"))


def output(args):
    """The file and the format the options ask for."""
    extension = os.path.splitext(args.out)[1][1:].lower() if args.out else ""
    form = args.format or (extension if extension in FORMATS else "png")
    return args.out or f"{args.figure_name}.{form}", form


def save(fig, args):
    """Write the figure as the options ask and say where."""
    out, form = output(args)
    fig.tight_layout()
    fig.savefig(out, format=form, dpi=args.dpi)
    plt.close(fig)
    print(f"wrote {out}")
    return out
