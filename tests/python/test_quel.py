import csv
import json
import math
import os
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import quel
from conftest import QUELFIT, assert_summary_rows, decay_values, long_series


def batch_json(*args):
    run = subprocess.run([QUELFIT, "--batch", "--json", *args], capture_output=True, text=True)
    return [json.loads(line) for line in run.stdout.splitlines()]


def without_time(obj):
    """The object without the report's time line, which no two runs share."""
    obj = dict(obj)
    obj["report"] = obj["report"][:-1] if obj["report"] and obj["report"][-1].endswith(" sec") else obj["report"]
    return obj


def test_a_file_gives_the_batch_modes_object(folder):
    for args, kwargs in [(("--pattern", "auto"), {}), (("--pattern", "hole"), {"pattern": "hole"}),
                         (("--pattern", "line", "--fix", "b", "--b", "0"), {"fixed": {"b": 0.0}, "pattern": "line"})]:
        expected = batch_json(*args, "decay.txt")[0]
        got = quel.fit_file("decay.txt", **kwargs)
        assert isinstance(got, dict) and isinstance(got, quel.Result)
        assert without_time(got) == without_time(expected), kwargs


def test_values_in_memory_fit_as_their_file_does(folder):
    by_file = quel.fit_file("decay.txt", pattern="line")["result"]
    for values in (decay_values(), np.array(decay_values()), tuple(decay_values())):
        by_values = quel.fit(values, pattern="line")["result"]
        assert by_values["model"] == by_file["model"]
        assert by_values["least_squares"] == by_file["least_squares"]


def test_any_x_gets_the_least_squares_answer_and_the_reason_the_search_did_not_run():
    y = decay_values()
    x = [0.5 * i for i in range(len(y))]  # the same curve, x in other units
    result = quel.fit(y, x)["result"]
    assert result["model"] is None
    assert "the search needs x = 1" in result["reasons"]["model"]
    assert result["least_squares"]["time_constant"] == pytest.approx(6.16280632527454 / 2, rel=1e-9)
    missing = list(y)
    missing[3] = math.nan
    missing[7] = None
    assert quel.fit(missing)["result"]["points"] == len(y) - 2


def test_a_message_that_ends_a_run_is_in_the_result(folder):
    result = quel.fit_file("missing.txt")
    assert result["message"]["code"] == "F101"
    assert result["result"] is None
    assert quel.fit([1.0, 2.0])["result"]["least_squares"]["fitted"] is False


@pytest.mark.parametrize("call, error, words", [
    (lambda: quel.fit([1, 2, 3], pattern="up"), ValueError, "pattern"),
    (lambda: quel.fit([1, 2, 3], fixed={"e": 1.0}), ValueError, "fixed"),
    (lambda: quel.fit([1, 2, 3], fixed={"a": "1"}), TypeError, "fixed['a']"),
    (lambda: quel.fit([1, 2, 3], initial=[1]), TypeError, "initial"),
    (lambda: quel.fit([1, 2, 3], time_limit=-1), ValueError, "time_limit"),
    (lambda: quel.fit([1, 2, 3], time_limit=math.nan), ValueError, "time_limit"),
    (lambda: quel.fit([1, 2, 3], search="no"), TypeError, "search"),
    (lambda: quel.fit(np.zeros((3, 2))), ValueError, "1-D"),
    (lambda: quel.fit([1, "x", 3]), TypeError, "y[1]"),
    (lambda: quel.fit("123"), TypeError, "y"),
    (lambda: quel.fit([1, 2, 3], x=[1, 2]), ValueError, "one length"),
    (lambda: quel.fit([1, 2, 3], x=[1, math.inf, 3]), ValueError, "x"),
    (lambda: quel.fit_file(3), TypeError, "path"),
    (lambda: quel.fit_many([[1, 2, 3]], jobs=0), ValueError, "jobs"),
    (lambda: quel.fit_many([[1, 2, 3]], colour="red"), TypeError, "colour"),
])
def test_bad_arguments_are_named(call, error, words):
    with pytest.raises(error, match=words.replace("[", r"\[").replace("]", r"\]")):
        call()


def test_fit_many_equals_one_at_a_time_in_input_order(folder):
    rng = np.random.default_rng(3)
    items = ["decay.txt", "rise.txt"]
    items += [list(20 + 30 * np.exp(-np.arange(1, 41) / rng.uniform(3, 15)) + rng.normal(0, 0.2, 40))
              for _ in range(6)]
    items += [{"y": decay_values(), "x": [0.1 * i for i in range(30)], "name": "tenths"}]
    together = quel.fit_many(items, jobs=2, pattern="line")
    assert len(together) == len(items)
    for item, got in zip(items, together):
        if isinstance(item, str):
            alone = quel.fit_file(item, pattern="line")
            alone["file"] = item
        elif isinstance(item, dict):
            alone = quel.fit(item["y"], item["x"], pattern="line", name=item["name"])
        else:
            alone = quel.fit(item, pattern="line", name=got["series"])
        assert without_time(got) == without_time(alone)


def test_the_summary_frame_is_the_summary_files_rows(folder):
    subprocess.run([QUELFIT, "--batch", "--quiet", "--pattern", "auto", "--summary", "s.csv",
                    "decay.txt", "rise.txt", "straight.txt"], check=True, capture_output=True)
    with open("s.csv", newline="") as file:
        expected = list(csv.DictReader(file))
    frame = quel.summary_frame(quel.fit_many(["decay.txt", "rise.txt", "straight.txt"]))
    assert_summary_rows(frame, expected)


def test_summary_frame_without_pandas_says_so(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match="needs pandas"):
        quel.summary_frame([])


def test_a_time_limit_stops_the_fit_as_stop_does():
    result = quel.fit(long_series(), pattern="line", time_limit=0.2)
    assert result["stopped"] is True
    assert result["report"][-1].startswith("Stopped after")


CTRL_C_CHILD = """
import sys, quel
from conftest import decay_values, long_series
print("started", flush=True)
stopped = quel.fit(long_series(), pattern="line")
after = quel.fit(decay_values(), pattern="line")
print(stopped["stopped"], stopped["report"][-1].startswith("Stopped after"), after["result"]["winner"], flush=True)
"""


def test_ctrl_c_stops_the_fit_as_stop_does():
    # In a process of its own, interrupted once the long fit is under way; the
    # next fit runs as if nothing had happened.
    child = subprocess.Popen([sys.executable, "-c", CTRL_C_CHILD], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, cwd=os.path.dirname(__file__))
    assert child.stdout.readline().strip() == "started"
    time.sleep(0.5)
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=120)
    assert child.returncode == 0, err
    assert out.split() == ["True", "True", "model"]


def test_a_table_file_with_one_series_or_each_series(folder):
    (folder / "t.csv").write_text("time;temp;drift\n" + "".join(
        "%s;%s;%s\n" % (str(0.5 * i).replace(".", ","), str(20 + 30 * math.exp(-i / 6)).replace(".", ","),
                        str(-0.01 * i).replace(".", ",")) for i in range(40)))
    both = quel.fit_table("t.csv", x="time")
    assert [r["series"] for r in both] == ["t.csv:temp", "t.csv:drift"]
    one = quel.fit_file("t.csv", x="time", y="temp")
    assert one["result"]["least_squares"]["time_constant"] == pytest.approx(3.0, rel=1e-6)
    with pytest.raises(ValueError, match="2 series"):
        quel.fit_file("t.csv", x="time")
