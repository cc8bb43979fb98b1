#!/usr/bin/python3
"""What the Python module adds to a fit, and how fit_many scales with threads.

Run from the top of the repository after `make build`:

    PYTHONPATH=build/python /usr/bin/python3 bench/python_speed.py

Prints the median time of quel.fit on the values of examples/decay.txt (and
of quel.fit_file on the file); the core's own time for the same series, JSON
and summary row included, is `build/bench/quelbench --benchmark_filter=BatchSeries`.
Then the time of fit_many over 200 series with one and with two threads.
"""

import pathlib
import statistics
import sys
import time
import timeit

import numpy as np

import quel

EXAMPLES = pathlib.Path(__file__).resolve().parents[1] / "examples"


def median_seconds(call, number=200, repeat=7):
    return statistics.median(timeit.repeat(call, number=number, repeat=repeat)) / number


def main():
    values = [float(line.split()[1]) for line in (EXAMPLES / "decay.txt").read_text().splitlines()[1:] if line.strip()]
    array = np.array(values)
    path = str(EXAMPLES / "decay.txt")
    module = median_seconds(lambda: quel.fit(array, pattern="line"))
    whole = median_seconds(lambda: quel.fit_file(path, pattern="line"))
    print("quel.fit (decay.txt's values): %.3f ms" % (module * 1e3))
    print("quel.fit_file (decay.txt):      %.3f ms" % (whole * 1e3))

    rng = np.random.default_rng(1)
    series = [20 + 30 * np.exp(-np.arange(1, 101) / rng.uniform(5, 30)) + rng.normal(0, 0.3, 100) for _ in range(200)]
    times = {}
    for jobs in (1, 2):
        start = time.perf_counter()
        quel.fit_many(series, jobs=jobs, pattern="line")
        times[jobs] = time.perf_counter() - start
        print("fit_many, 200 series of 100 points, jobs=%d: %.2f s" % (jobs, times[jobs]))
    print("two threads against one: %.2fx" % (times[1] / times[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
