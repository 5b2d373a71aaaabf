"""The Python face over the batch of 500 camera JPEGs (report.py --parts dask):

- thermal-grid --jobs 1 writing each grid as NPY beside a loop of tg.read and
  np.save on one thread (python_bench.py's batch script), the same bar box and
  range, the grids written to memory where the system has it (/dev/shm);
- thermalgrid.dask.read_many over the same pictures, each summary with the
  whole picture's statistics (as thermal-grid gives them without a region),
  computed on a LocalCluster of one worker process and of four, one
  thread each, in its default partitions (5 pictures each). The clock starts
  once the cluster is up and its workers have imported the module, and stops
  when the summaries are back in the client; each round on a cluster of its
  own, whose workers meet the bar's colours afresh, as a survey's do. The
  two clusters take turns, round after round, so that a machine whose speed
  drifts (a shared one's does, by a third within minutes) slows both alike.
"""

import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import python_bench

HERE = pathlib.Path(__file__).resolve().parent
PYTHON = python_bench.PYTHON
BOX = python_bench.BOX
PICTURES = 500
ROUNDS = 5
CLUSTER_ROUNDS = 5
WORKERS = (1, 4)
RANGE = {"top": 37, "bottom": 24}


def cluster_seconds(folder, workers):
    """Seconds of read_many's computation on a LocalCluster of that many workers (run with the module).

    A cluster of its own each time: a survey is computed once, and a
    collection computed again at once on the same cluster may find its
    results still held there."""
    from distributed import Client, LocalCluster

    import thermalgrid.dask as tgd

    paths = sorted(str(path) for path in pathlib.Path(folder).glob("*.jpg"))
    bar = tuple(int(part) for part in BOX.split(","))
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.run(lambda: __import__("thermalgrid.dask"))
        survey = tgd.read_many(paths, bar=bar, **RANGE)
        start = time.perf_counter()
        summaries = survey.compute()
        seconds = time.perf_counter() - start
        assert len(summaries) == len(paths) and all(summary["ok"] for summary in summaries)
    return seconds


def measure(build, scratch):
    bench = build / "bench" / "grid_bench"
    tool = build / "cli" / "thermal-grid"
    env = python_bench.environment(build)
    jpegs = scratch / "dask-jpegs"
    jpegs.mkdir()
    subprocess.run([str(bench), "--write-jpegs", str(jpegs), str(PICTURES)], check=True)
    pictures = sorted(str(path) for path in jpegs.iterdir())
    box = [int(part) for part in BOX.split(",")]
    found = {"load": os.getloadavg()[0]}
    memory = pathlib.Path("/dev/shm")
    say(f"dask: a batch of {PICTURES} JPEGs on one thread, thermal-grid and a loop of tg.read, {ROUNDS} rounds each")
    batch = {"cli": [], "python": []}
    with tempfile.TemporaryDirectory(dir=memory if memory.is_dir() else scratch) as out:
        for _ in range(ROUNDS):
            batch["cli"].append(python_bench.median_seconds(
                [str(tool), "--bar", BOX, "--top", "37", "--bottom", "24", "--jobs", "1", "--grid", out,
                 "--grid-format", "npy", *pictures], 1, env))
            batch["python"].append(python_bench.median_seconds(
                [PYTHON, "-c", python_bench.BATCH, out, json.dumps({"bar": box, **RANGE}), *pictures], 1, env,
                printed=True))
    found["batch"] = {key: statistics.median(values) for key, values in batch.items()}
    say(f"dask: read_many over {PICTURES} JPEGs on LocalClusters of {' and '.join(map(str, WORKERS))} workers, "
        f"taking turns, {CLUSTER_ROUNDS} rounds")
    clusters = {workers: [] for workers in WORKERS}
    for _ in range(CLUSTER_ROUNDS):
        for workers in WORKERS:
            done = subprocess.run([PYTHON, str(HERE / "dask_bench.py"), str(jpegs), str(workers)], check=True,
                                  capture_output=True, text=True, env=env)
            clusters[workers].append(float(done.stdout))
    for workers, seconds in clusters.items():
        found[f"workers{workers}"] = statistics.median(seconds)
    found["load_end"] = os.getloadavg()[0]
    return found


def rows(found):
    duration, verdict = python_bench.duration, python_bench.verdict
    what = f"Python, a batch of {PICTURES} JPEGs 640 x 480"
    cli, python = found["batch"]["cli"], found["batch"]["python"]
    one, four = found["workers1"], found["workers4"]
    return [
        [what, "thermal-grid --jobs 1, grids to NPY", duration(cli), f"{PICTURES / cli:.0f} pictures/s", "", "", ""],
        [what, "a loop of tg.read + np.save, 1 thread", duration(python), f"{python / cli:.2f}x thermal-grid", "", "",
         f"{verdict(python <= 1.10 * cli)}: <= 1.10x"],
        [what, "thermalgrid.dask.read_many, LocalCluster of 1 worker", duration(one),
         f"{PICTURES / one:.0f} pictures/s", "", "", ""],
        [what, "thermalgrid.dask.read_many, LocalCluster of 4 workers", duration(four), f"{one / four:.2f}x 1 worker",
         f"load average {found['load']:.1f} .. {found['load_end']:.1f}", "", f"{verdict(one >= 3 * four)}: >= 3x"],
    ]


def say(text):
    print(text, file=sys.stderr, flush=True)


if __name__ == "__main__":
    print(cluster_seconds(sys.argv[1], int(sys.argv[2])))
