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


def assert_summary_rows(frame, expected):
    """The frame's rows against a summary file's (csv.DictReader rows), all but the seconds."""
    import math
    assert list(frame.columns) == list(expected[0].keys())
    assert len(frame) == len(expected)
    for row, want in zip(frame.to_dict("records"), expected):
        for column, text in want.items():
            if column == "seconds":
                continue
            value = row[column]
            if text == "":
                assert value is None or (isinstance(value, float) and math.isnan(value)), column
            elif isinstance(value, float):
                assert value == float(text), column
            else:
                assert str(value).lower() == text.lower(), column
