"""The example scripts run on small settings, each writes its figure in the format and at the
resolution asked and says where, and their help tells the whole of what they do."""

import importlib
import os
import struct
import subprocess
import sys

import pytest

from conftest import EXAMPLES

pytest.importorskip("matplotlib")

# (script, small settings)
SCRIPTS = [
    ("lagrangian_radii.py", ["--stars", "60", "--tfinal", "1", "--interval", "0.25"]),
    ("density_radii.py", ["--stars", "60", "--tfinal", "1", "--interval", "0.25"]),
    ("ensemble_radii.py", ["--seeds", "3", "--stars", "40", "--tfinal", "1", "--interval", "0.25"]),
    ("halfmass_vs_n.py", ["--stars", "20", "40", "--seeds", "2", "--tfinal", "1", "--interval", "0.25"]),
    ("energy_error.py", ["--stars", "30", "--tfinal", "1", "--accuracy", "0.04", "0.02"]),
]
IDS = [s for s, _ in SCRIPTS]


def run(script, *args, cwd):
    done = subprocess.run([sys.executable, str(EXAMPLES / script), *args], capture_output=True,
                          text=True, cwd=cwd, env=os.environ)
    assert done.returncode == 0, done.stderr
    return done.stdout


def png_size(data):
    assert data.startswith(b"\x89PNG\r\n\x1a\n")
    return struct.unpack(">II", data[16:24])


@pytest.mark.parametrize("script,args", SCRIPTS, ids=IDS)
def test_the_example_writes_its_figure(tmp_path, script, args):
    out = tmp_path / "figure.png"
    assert run(script, *args, "--out", str(out), "--dpi", "100", cwd=tmp_path) == f"wrote {out}\n"
    data = out.read_bytes()
    assert len(data) > 10000
    assert png_size(data) == (640, 420)  # 6.4 x 4.2 inches at 100 dpi


# (options, the file written, how it starts)
OUTPUTS = [
    ([], "energy.png", b"\x89PNG"),
    (["--format", "pdf"], "energy.pdf", b"%PDF"),
    (["--format", "svg"], "energy.svg", b"<?xml"),
    (["--out", "talk.svg"], "talk.svg", b"<?xml"),
    (["--out", "talk.pdf"], "talk.pdf", b"%PDF"),
    (["--out", "talk", "--format", "pdf"], "talk", b"%PDF"),
]


@pytest.mark.parametrize("options,name,magic", OUTPUTS, ids=[o[1] + "-" + "".join(o[0]) for o in OUTPUTS])
def test_the_format_follows_the_options(tmp_path, options, name, magic):
    small = ["--stars", "10", "--tfinal", "0.25", "--accuracy", "0.04"]
    assert run("energy_error.py", *small, *options, cwd=tmp_path) == f"wrote {name}\n"
    assert os.listdir(tmp_path) == [name]
    assert (tmp_path / name).read_bytes().startswith(magic)


def test_the_default_resolution_suits_a_projector(tmp_path):
    run("energy_error.py", "--stars", "10", "--tfinal", "0.25", "--accuracy", "0.04", cwd=tmp_path)
    width, height = png_size((tmp_path / "energy.png").read_bytes())
    assert width >= 1024 and height >= 700


@pytest.mark.parametrize("script", IDS)
def test_the_help_gives_the_whole_description_and_the_defaults(tmp_path, monkeypatch, script):
    words = " ".join(run(script, "--help", cwd=tmp_path).split())
    doc = (EXAMPLES / script).read_text().split('"""')[1]
    assert " ".join(doc.split()) in words
    assert "--format {png,pdf,svg}" in words and "(default: 200)" in words
    monkeypatch.syspath_prepend(str(EXAMPLES))
    defaults = vars(importlib.import_module(script[:-3]).options([]))
    for name, value in defaults.items():
        if value is not None and name != "figure_name":
            shown = " ".join(map(str, value)) if isinstance(value, list) else str(value)
            assert f"(default: {shown})" in words, name


def test_the_n_axis_labels_every_n_run(monkeypatch):
    """A log axis alone labels only powers of ten: 10^3 and nothing else for 250 ... 4000."""
    monkeypatch.syspath_prepend(str(EXAMPLES))
    halfmass = importlib.import_module("halfmass_vs_n")
    a = halfmass.options(["--stars", "20", "40", "100", "--seeds", "1", "--tfinal", "1", "--interval", "0.25"])
    fig = halfmass.draw(a)
    fig.canvas.draw()
    ax = fig.axes[0]
    assert [t.get_text() for t in ax.get_xticklabels()] == ["20", "40", "100"]
    assert all(t.get_text() == "" for t in ax.get_xticklabels(minor=True))


def test_the_density_radii_shrink_in_the_collapse_and_hold_in_the_plummer_sphere(monkeypatch):
    """The panels show what the runs do: the cold cloud's radii about its density centre fall by
    a large factor at the collapse and its core radius with them, while the Plummer sphere, in
    equilibrium, keeps its half-mass radius within a small factor of where it began."""
    monkeypatch.syspath_prepend(str(EXAMPLES))
    density = importlib.import_module("density_radii")
    a = density.options(["--stars", "200", "--tfinal", "1.5", "--interval", "0.125"])
    fig = density.draw(a)
    cold, plummer = fig.axes
    assert [ax.get_title() for ax in fig.axes] == ["Cold collapse", "Plummer sphere"]
    for ax in fig.axes:
        names = [line.get_label() for line in ax.get_lines() if not line.get_label().startswith("_")]
        assert names == ["1 %", "10 %", "30 %", "50 %", "90 %", "core rc"]
    half = {ax: ax.get_lines()[3].get_ydata() for ax in fig.axes}
    core = {ax: ax.get_lines()[5].get_ydata() for ax in fig.axes}
    assert min(half[cold]) < 0.3 * half[cold][0]
    assert min(core[cold]) < 0.3 * core[cold][0]
    assert max(half[plummer]) < 1.3 * min(half[plummer])
