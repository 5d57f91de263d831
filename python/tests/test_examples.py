"""The example scripts run on small settings and each writes its figure."""

import os
import subprocess
import sys

import pytest

from conftest import EXAMPLES

pytest.importorskip("matplotlib")

# (script, small settings)
SCRIPTS = [
    ("lagrangian_radii.py", ["--stars", "60", "--tfinal", "1", "--interval", "0.25"]),
    ("ensemble_radii.py", ["--seeds", "3", "--stars", "40", "--tfinal", "1", "--interval", "0.25"]),
    ("halfmass_vs_n.py", ["--stars", "20", "40", "--seeds", "2", "--tfinal", "1", "--interval", "0.25"]),
    ("energy_error.py", ["--stars", "30", "--tfinal", "1", "--accuracy", "0.04", "0.02"]),
]


@pytest.mark.parametrize("script,args", SCRIPTS, ids=[s for s, _ in SCRIPTS])
def test_the_example_writes_its_figure(tmp_path, script, args):
    out = tmp_path / "figure.png"
    done = subprocess.run([sys.executable, str(EXAMPLES / script), *args, "--out", str(out)],
                          capture_output=True, text=True, cwd=tmp_path, env=os.environ)
    assert done.returncode == 0, done.stderr
    data = out.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 10000
