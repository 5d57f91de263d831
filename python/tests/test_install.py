"""The installed package works from a fresh interpreter that has only the prefix on its path."""

import os
import subprocess
import sys

import cloudcollapse as cc

CMAKE = os.environ.get("CC_CMAKE", "cmake")
BUILD = os.environ.get("CC_BUILDDIR")


def test_the_installed_package_runs(tmp_path):
    prefix = tmp_path / "prefix"
    done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(prefix)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    found = sorted(prefix.glob("lib/python3*/*-packages/cloudcollapse"))
    assert len(found) == 1
    package = found[0]
    assert {p.name for p in package.iterdir()} >= {"__init__.py", "__init__.pyi", "py.typed"}

    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(package.parent)
    script = (
        "import cloudcollapse as cc, sys\n"
        "r = cc.run(1.0, 0.5, 0.1, 12345)\n"
        "print(cc.__file__)\n"
        "print(repr(cc.diagnostics(r)['E'][-1]))\n"
    )
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    where, energy = out.stdout.split()
    assert where.startswith(str(package))
    here = cc.diagnostics(cc.run(1.0, 0.5, 0.1, 12345))["E"][-1]
    assert float(energy) == here


def test_the_stub_and_the_help_cover_the_interface():
    import ast
    from pathlib import Path

    stub = ast.parse((Path(cc.__file__).parent / "__init__.pyi").read_text())
    names = {n.name for n in stub.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    names |= {t.target.id for t in stub.body if isinstance(t, ast.AnnAssign)}
    assert set(cc.__all__) <= names
    for name in cc.__all__:
        if callable(getattr(cc, name)):
            assert getattr(cc, name).__doc__, name
