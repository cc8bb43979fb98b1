"""The module under test is the build's (PYTHONPATH), the programs and the
example files are those ctest names in the environment."""

import os
import pathlib
import shutil

import pytest

EXAMPLES = pathlib.Path(os.environ.get("QUEL_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples"))
QUELFIT = os.environ.get("QUELFIT", "quelfit")


@pytest.fixture
def folder(tmp_path, monkeypatch):
    """A folder of its own, current while the test runs, holding the examples."""
    for name in ("decay.txt", "rise.txt", "straight.txt"):
        shutil.copy(EXAMPLES / name, tmp_path / name)
    monkeypatch.chdir(tmp_path)
    return tmp_path


def decay_values():
    lines = (EXAMPLES / "decay.txt").read_text().splitlines()[1:]
    return [float(line.split()[1]) for line in lines if line.strip()]


def long_series(n=500):
    """A quadratic that keeps the search creeping towards its loop limit."""
    return [1 + 0.01 * j + 2.8e-5 * j * j for j in range(1, n + 1)]
