"""The Python face beside thermal-grid, in one run (report.py --parts python):

- one 640 x 480 camera JPEG, read cold: thermal-grid's whole run for it (its
  start-up included) beside tg.read in a fresh interpreter (the import not
  counted, the first read of its bar and the grid saved as NPY counted), the
  same picture, box, range and NPY grid;
- one 8000 x 6000 picture's grid the same way, against the window's colour
  map, on the machine's threads in both;
- the same picture's pixels read from memory (an (H, W, 3) uint8 array, as
  tg.load gives it, its load not counted): the seconds, and the most memory
  the process held above what it held before the read, which a copy of the
  pixels into a raster of their own would raise by 4 bytes a pixel;
- the same JPEG's cost within a batch of 200 such pictures of one bar (the
  colour table warm, start-up spread over the batch): thermal-grid --jobs 1
  writing each grid as NPY beside a loop of tg.read and np.save on one thread;
- eight Python threads calling tg.read on different pictures beside one
  thread reading the same pictures, one picture per call on one thread each.

Each face writes its grid to the same folder, in memory where the system has
one (/dev/shm), so that neither waits for a disk. The thread rounds take turns
with one and eight threads, so that a change in the machine's load falls on
both alike.
"""

import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"  # Debian's, which the module is built for
BOX = "609,96,13,288"  # the bar inside each picture grid_bench draws
THREAD_PICTURES = 200
THREAD_ROUNDS = 5

# Run in a fresh interpreter: the seconds of the first read of a picture and
# the save of its grid, as thermal-grid spends them on its one picture.
COLD_READ = r"""
import sys, time, json
import numpy as np
import thermalgrid as tg
picture, out, options = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
start = time.perf_counter()
r = tg.read(picture, planes=("celsius",), **options)
np.save(out, r.celsius)
print(time.perf_counter() - start)
"""

# The same in a fresh interpreter from pixels in memory: the seconds of the
# read and the save, and the peak resident memory they add (Linux's VmHWM,
# reset before the read; None where the system cannot reset it).
MEMORY_READ = r"""
import sys, time, json
import numpy as np
import thermalgrid as tg
picture, out, options = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
pixels = tg.load(picture)

def peak_kib():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))

try:
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    before = peak_kib()
except OSError:
    before = None
start = time.perf_counter()
r = tg.read(pixels, planes=("celsius",), **options)
np.save(out, r.celsius)
seconds = time.perf_counter() - start
print(json.dumps({"seconds": seconds, "peak_mib": None if before is None else (peak_kib() - before) / 1024}))
"""

# A batch on one thread, each grid saved as thermal-grid saves it.
BATCH = r"""
import sys, time, json, os
import numpy as np
import thermalgrid as tg
out, options, pictures = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3:]
start = time.perf_counter()
for path in pictures:
    r = tg.read(path, planes=("celsius",), threads=1, **options)
    np.save(os.path.join(out, os.path.basename(path) + ".npy"), r.celsius)
print(time.perf_counter() - start)
"""

# The same pictures on one thread and on eight, one picture per call.
THREADED = r"""
import sys, time, json
from concurrent.futures import ThreadPoolExecutor
import thermalgrid as tg
pictures, options, rounds = sys.argv[1:-2], json.loads(sys.argv[-2]), int(sys.argv[-1])
read = lambda path: tg.read(path, planes=("celsius",), threads=1, **options).region().count
for path in pictures:  # every colour of the batch met once before the rounds
    read(path)
times = {1: [], 8: []}
for _ in range(rounds):
    for threads in times:
        start = time.perf_counter()
        with ThreadPoolExecutor(threads) as pool:
            counted = sum(pool.map(read, pictures))
        times[threads].append(time.perf_counter() - start)
        assert counted == len(pictures) * 640 * 480
print(json.dumps(times))
"""


def say(text):
    print(text, file=sys.stderr, flush=True)


def environment(build):
    return dict(os.environ, PYTHONPATH=str(build / "python"), OMP_THREAD_LIMIT="1")


def median_seconds(command, runs, env, printed=False):
    """Median wall seconds of the command, or of the seconds it prints."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(command, check=True, capture_output=True, text=True, env=env)
        times.append(float(done.stdout) if printed else time.perf_counter() - start)
    return statistics.median(times)


def measure(build, scratch):
    import numpy as np  # Debian's, as the module's

    bench = build / "bench" / "grid_bench"
    tool = build / "cli" / "thermal-grid"
    env = environment(build)
    files, jpegs = scratch / "python-files", scratch / "python-jpegs"
    files.mkdir()
    jpegs.mkdir()
    subprocess.run([str(bench), "--write-files", str(files)], check=True)
    subprocess.run([str(bench), "--write-jpegs", str(jpegs), str(THREAD_PICTURES)], check=True)
    pictures = sorted(str(path) for path in jpegs.iterdir())
    memory = pathlib.Path("/dev/shm")
    found = {"load": os.getloadavg()[0]}
    with tempfile.TemporaryDirectory(dir=memory if memory.is_dir() else scratch) as out:
        grid_cli, grid_py = os.path.join(out, "cli.npy"), os.path.join(out, "python.npy")
        box = [int(part) for part in BOX.split(",")]
        cases = {
            # one thread in both: a small picture read on its own
            "jpeg": (pictures[0], ["--bar", BOX, "--top", "37", "--bottom", "24", "--jobs", "1"],
                     {"bar": box, "top": 37, "bottom": 24, "threads": 1}, 15),
            # the machine's threads in both, as each reads one picture by default
            "large": (str(files / "grid.bmp"), ["--colormap", str(files / "colormap-96.bmp"), "--top", "37",
                                                "--bottom", "24"],
                      {"colormap": str(files / "colormap-96.bmp"), "top": 37, "bottom": 24}, 5),
        }
        for name, (picture, options, keywords, runs) in cases.items():
            say(f"python: {name}: thermal-grid and tg.read, cold, {runs} runs each, taking turns")
            cli, python = [], []
            for _ in range(runs):
                cli.append(median_seconds([str(tool), *options, "--grid", grid_cli, picture], 1, env))
                python.append(median_seconds([PYTHON, "-c", COLD_READ, picture, grid_py, json.dumps(keywords)], 1,
                                             env, printed=True))
            found[name] = {"cli": statistics.median(cli), "python": statistics.median(python)}
            found[name]["equal"] = np.array_equal(np.load(grid_cli).view(np.uint32), np.load(grid_py).view(np.uint32))
        picture, _, keywords, runs = cases["large"]
        say(f"python: large, from pixels in memory, {runs} runs")
        memory_runs = []
        for _ in range(runs):
            done = subprocess.run([PYTHON, "-c", MEMORY_READ, picture, grid_py, json.dumps(keywords)], check=True,
                                  capture_output=True, text=True, env=env)
            memory_runs.append(json.loads(done.stdout))
        found["memory"] = {
            "seconds": statistics.median(run["seconds"] for run in memory_runs),
            "peak_mib": None if memory_runs[0]["peak_mib"] is None else
            statistics.median(run["peak_mib"] for run in memory_runs),
            "equal": np.array_equal(np.load(grid_cli).view(np.uint32), np.load(grid_py).view(np.uint32)),
        }
        say(f"python: a batch of {THREAD_PICTURES} JPEGs on one thread, {THREAD_ROUNDS} rounds each, taking turns")
        batch = {"cli": [], "python": []}
        for _ in range(THREAD_ROUNDS):
            batch["cli"].append(median_seconds([str(tool), "--bar", BOX, "--top", "37", "--bottom", "24", "--jobs",
                                                "1", "--grid", out, "--grid-format", "npy", *pictures], 1, env))
            batch["python"].append(median_seconds([PYTHON, "-c", BATCH, out, json.dumps({"bar": box, "top": 37,
                                                   "bottom": 24}), *pictures], 1, env, printed=True))
        found["batch"] = {key: statistics.median(values) / THREAD_PICTURES for key, values in batch.items()}
    say(f"python: {THREAD_PICTURES} JPEGs on one thread and on eight, {THREAD_ROUNDS} rounds")
    done = subprocess.run([PYTHON, "-c", THREADED, *pictures, json.dumps({"bar": box, "top": 37, "bottom": 24}),
                           str(THREAD_ROUNDS)], check=True, capture_output=True, text=True, env=env)
    times = json.loads(done.stdout)
    found["threads"] = {int(key): statistics.median(values) for key, values in times.items()}
    found["load_end"] = os.getloadavg()[0]
    return found


def duration(seconds):
    return f"{seconds * 1000:.2f} ms"


def verdict(met):
    return "met" if met else "MISSED"


def rows(found):
    out = []
    for name, what, bound in (("jpeg", "Python, one 640 x 480 JPEG", 1.10),
                              ("large", "Python, one 8000 x 6000 grid", 1.05)):
        case = found[name]
        ratio = case["python"] / case["cli"]
        same = "same grid" if case["equal"] else "GRIDS DIFFER"
        out.append([what, "thermal-grid, whole run, grid to NPY", duration(case["cli"]), "", "", "", ""])
        out.append([what, "tg.read + np.save, first read", duration(case["python"]),
                    f"{ratio:.2f}x thermal-grid", same, "", f"{verdict(ratio <= bound)}: <= {bound:.2f}x"])
    memory = found["memory"]
    ratio = memory["seconds"] / found["large"]["cli"]
    # No copy of the pixels: the read holds its grid and little more.
    grid_mib = 8000 * 6000 * 4 / 2**20
    peak, met = "", ""
    if memory["peak_mib"] is not None:
        peak = f"peak +{memory['peak_mib']:.0f} MiB"
        met = f"{verdict(memory['peak_mib'] <= 1.10 * grid_mib)}: peak <= 1.10x the grid ({grid_mib:.0f} MiB)"
    out.append(["Python, one 8000 x 6000 grid", "tg.read of the pixels in memory + np.save",
                duration(memory["seconds"]), f"{ratio:.2f}x thermal-grid",
                "same grid" if memory["equal"] else "GRIDS DIFFER", peak, met])
    batch = found["batch"]
    ratio = batch["python"] / batch["cli"]
    what = f"Python, a 640 x 480 JPEG in a batch of {THREAD_PICTURES}"
    out.append([what, "thermal-grid --jobs 1, grids to NPY, per picture", duration(batch["cli"]), "", "", "", ""])
    out.append([what, "tg.read + np.save, 1 thread, per picture", duration(batch["python"]),
                f"{ratio:.2f}x thermal-grid", "", "", f"{verdict(ratio <= 1.10)}: <= 1.10x"])
    one, eight = found["threads"][1], found["threads"][8]
    what = f"Python threads, {THREAD_PICTURES} JPEGs"
    out.append([what, "tg.read, 1 thread", duration(one), f"{THREAD_PICTURES / one:.0f} pictures/s", "", "", ""])
    out.append([what, "tg.read, 8 threads", duration(eight), f"{one / eight:.2f}x 1 thread",
                f"load average {found['load']:.1f} .. {found['load_end']:.1f}", "",
                f"{verdict(one / eight >= 6)}: >= 6x 1 thread"])
    return out


if __name__ == "__main__":
    sys.path.insert(0, str(HERE))
    from report import machine_line, print_table

    build = pathlib.Path(sys.argv[1]).resolve()
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory(prefix="thermal-bench-") as name:
        table = rows(measure(build, pathlib.Path(name)))
    print(machine_line(load_before))
    print()
    print_table(table)
