"""The documented recipe across machines, on two worker processes here: a bag
of file paths mapped by quel.fit_file, gathered into one DataFrame, equals the
summary file of quelfit --batch on the same folder, row for row."""

import csv
import subprocess

import pytest

import quel
from conftest import QUELFIT, assert_summary_rows

distributed = pytest.importorskip("distributed")
import dask.bag  # noqa: E402


def test_a_bag_of_files_on_a_local_cluster_gives_the_summary_files_rows(folder):
    paths = sorted(p.name for p in folder.glob("*.txt"))
    subprocess.run([QUELFIT, "--batch", "--quiet", "--summary", "s.csv", *paths], check=True, capture_output=True)
    with open("s.csv", newline="") as file:
        expected = list(csv.DictReader(file))

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster):
        results = dask.bag.from_sequence([str(folder / p) for p in paths], npartitions=2) \
            .map(quel.fit_file, pattern="line").compute()
    frame = quel.summary_frame(results)
    frame["file"] = [p.rsplit("/", 1)[-1] for p in frame["file"]]
    assert_summary_rows(frame, expected)
