"""Runs the benchmarks of a Release build folder and prints one table of
medians and ratios: picture load beside the peers and the floors, with the
peak memory of each reader on the large files; the pointer move and its
parts beside a bare repaint of the same drawing; start-up to the first paint
beside a bare Qt window, and beside one that draws a single text (the least a
window showing text pays: Qt sets up its font database on the first text);
the command-line tool's grid of a large picture beside a numpy + scipy
script, its batches with one and with eight jobs, and its peak memory; a
batch of JPEGs to NPY grids beside the lookup-table script (grid_lut.py) and
beside decoding alone, with the colour table's size and the run's peak; the
large picture's grid as NPY, TIFF and CSV beside the floor of each; the
bar search and the range reading per picture; the Python module beside
thermal-grid (python_bench.py), and over the batch of 500 JPEGs in a loop and
on Dask's LocalClusters (dask_bench.py).

  report.py BUILD_FOLDER [--repetitions N] [--python-runs N] [--parts P,...]
"""

import argparse
import json
import os
import pathlib
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent
PYTHON = "/usr/bin/python3"  # Debian's, the one python3-pil installs into
TIME = "/usr/bin/time"

# name, what it is (the sizes are the benchmark's own), whether it is large
CASES = [
    ("rgb24", "8000 x 6000, 24-bit", True),
    ("rgb32", "8000 x 6000, 32-bit", True),
    ("pal8", "8000 x 6000, 8-bit palette", True),
    ("rle8", "8000 x 6000, 8-bit RLE", True),
    ("rle4", "8000 x 6000, 4-bit RLE", True),
    ("bf565", "8000 x 6000, 16-bit 5-6-5", True),
    ("small24", "320 x 240, 24-bit", False),
]
READERS = [
    ("memcpy", "floor: memcpy of the pixel bytes"),
    ("convert", "floor: plain loop to 32-bit"),
    ("ours", "ours: TBitmap::LoadFromBytes"),
    ("qt", "Qt: QImage::fromData"),
    ("stb", "stb_image: stbi_load_from_memory"),
    ("pillow", "Pillow: Image.open().load()"),
]
PEERS = ["qt", "stb", "pillow"]
UNIT_SECONDS = {"s": 1.0, "ms": 1e-3, "us": 1e-6, "ns": 1e-9}
OFFSCREEN = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def say(text):
    print(text, file=sys.stderr, flush=True)


def without_huge_pages():
    """In the child before it runs: no transparent huge pages for the process
    (PR_SET_THP_DISABLE, kept across exec)."""
    import ctypes
    ctypes.CDLL(None).prctl(41, 1, 0, 0, 0)


def google_benchmark(binary, repetitions, scratch, pattern=None, huge_pages=True, arguments=()):
    """Medians in seconds by run name, and the names that reported an error."""
    out = scratch / f"{binary.name}-{'huge' if huge_pages else 'small'}.json"
    command = [str(binary), *arguments, f"--benchmark_repetitions={repetitions}",
               "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2",
               # repetitions of all cases in random order, so that a change in the
               # machine's load shifts every case alike and the ratios hold
               "--benchmark_enable_random_interleaving=true",
               f"--benchmark_out={out}", "--benchmark_out_format=json"]
    if pattern:
        command.append(f"--benchmark_filter={pattern}")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=OFFSCREEN,
                   preexec_fn=None if huge_pages else without_huge_pages)
    medians, runs, refused = {}, {}, set()
    for run in json.loads(out.read_text())["benchmarks"]:
        name = run.get("run_name", run["name"]).removesuffix("/real_time")
        seconds = run["real_time"] * UNIT_SECONDS[run["time_unit"]]
        if run.get("error_occurred"):
            refused.add(name)
        elif run.get("run_type") != "aggregate":
            runs.setdefault(name, []).append(seconds)  # one repetition has no aggregates
        elif run.get("aggregate_name") == "median":
            medians[name] = seconds
    for name, values in runs.items():
        medians.setdefault(name, statistics.median(values))
    return medians, refused


def peak_of(command):
    """Maximum resident set size in bytes and the sizes the command printed."""
    done = subprocess.run([TIME, "-v", *command], check=True, capture_output=True, text=True)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1))
    sizes = json.loads(done.stdout.strip().splitlines()[-1])
    return rss * 1024, sizes


def peak_ratio(command, baseline):
    """Peak memory while loading over the final picture plus the file's bytes.
    The process's own share (code, libraries) is what the baseline command,
    which only makes or reads the file, holds beyond the file."""
    rss, sizes = peak_of(command)
    if sizes["picture_bytes"] == 0:
        return None
    base_rss, base_sizes = baseline
    own = base_rss - base_sizes["file_bytes"]
    return (rss - own) / (sizes["picture_bytes"] + sizes["file_bytes"])


def load_peaks(bench, folder):
    peaks = {}
    for case, _, large in CASES:
        if not large:
            continue
        say(f"  peak memory: {case}")
        baseline = peak_of([str(bench), "--load-once", "none", case])
        for reader, _ in READERS[:-1]:
            peaks[case, reader] = peak_ratio([str(bench), "--load-once", reader, case], baseline)
        file = str(folder / f"{case}.bmp")
        script = str(HERE / "pillow_load.py")
        baseline = peak_of([PYTHON, script, "none", file])
        peaks[case, "pillow"] = peak_ratio([PYTHON, script, "once", file], baseline)
    return peaks


def startup(probe, runs, scratch):
    """Median milliseconds from the process's start to its first paint, and to
    the entry of main, for the program and for a bare window."""
    folder = scratch / "start"
    folder.mkdir()
    shutil.copy(SOURCE / "assets" / "ColorMap.bmp", folder / "d:\\ColorMap.bmp")
    times = {"program": [], "bare": [], "text": []}
    for _ in range(runs):
        for kind, extra in (("program", []), ("bare", ["--bare"]), ("text", ["--text"])):
            start = time.monotonic_ns()
            done = subprocess.run([str(probe), *extra], cwd=folder, env=OFFSCREEN,
                                  capture_output=True, text=True, check=True)
            stamps = json.loads(done.stdout.strip().splitlines()[-1])
            times[kind].append(((stamps["painted"] - start) / 1e6, (stamps["main"] - start) / 1e6))
    return {kind: (statistics.median(p for p, _ in values), statistics.median(m for _, m in values))
            for kind, values in times.items()}


def duration(seconds):
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.2f} us"


def verdict(met):
    return "met" if met else "MISSED"


def load_rows(loads, refused, pillow, peaks, small_pages):
    rows = []
    for case, what, large in CASES:
        times = dict(pillow=pillow.get(case))
        for reader, _ in READERS[:-1]:
            name = f"load/{case}/{reader}"
            times[reader] = None if name in refused else loads.get(name)
        floor, qt = times["convert"], times["qt"]
        for reader, label in READERS:
            seconds = times[reader]
            peak = peaks.get((case, reader))
            row = [f"load {what}", label]
            if seconds is None:
                rows.append(row + ["refuses", "", "", "", ""])
                continue
            goal = ""
            if reader == "ours":
                faster = all(times[p] is None or seconds < times[p] for p in PEERS)
                bound = {"rgb24": 1.05, "rgb32": 1.05}.get(case)
                if case in ("pal8", "rle8", "rle4"):
                    bound = 0.25  # indices kept with the palette, as Qt's 8-bit path does
                met = faster and (bound is None or seconds / floor <= bound)
                if large and peak is not None:
                    met = met and peak <= 1.05
                goal = verdict(met)
            rows.append(row + [duration(seconds), f"{seconds / floor:.2f}x floor",
                               f"{seconds / qt:.2f}x Qt",
                               "" if peak is None else f"{peak:.3f}", goal])
            if reader == "ours" and f"load/{case}/ours" in small_pages:
                # the same two again in a process the system gives no huge pages
                mine = small_pages[f"load/{case}/ours"]
                floor_small = small_pages[f"load/{case}/convert"]
                rows.append([f"load {what}", "ours, no huge pages (own run)", duration(mine),
                             f"{mine / floor_small:.2f}x floor", "", "",
                             verdict(mine <= 1.05 * floor_small)])
    return rows


def move_rows(moves):
    rows = []
    for scale in (96, 3001):
        move, bare = moves[f"move/handler/{scale}"], moves[f"move/bare/{scale}"]
        scan = moves[f"move/scan/{scale}"]
        what = f"pointer move, {scale}-row scale"
        rows.append([what, "the move: SourceImageMouseMove", duration(move),
                     f"{move / bare:.2f}x bare", "", "", verdict(move <= 1.2 * bare)])
        rows.append([what, "part: the sample (pixel read)", duration(moves[f"move/sample/{scale}"]),
                     "", "", "", ""])
        rows.append([what, "part: FindNearestColor", duration(scan),
                     f"{100 * scan / move:.1f}% of move", "", "",
                     verdict(scan <= 0.05 * move) if scale == 3001 else ""])
        repaint = moves[f"move/repaint/{scale}"]
        rows.append([what, "part: InfoPaintBox->repaint()", duration(repaint),
                     f"{repaint / bare:.2f}x bare", "", "", ""])
        rows.append([what, "bare repaint of the same drawing", duration(bare), "", "", "", ""])
    return rows


def startup_rows(starts):
    program, bare, text = starts["program"], starts["bare"], starts["text"]
    what = "start-up to first paint"
    return [
        [what, f"the program (main() at {program[1]:.1f} ms)", f"{program[0]:.1f} ms",
         f"{program[0] / bare[0]:.2f}x bare", f"{program[0] / text[0]:.2f}x text window", "",
         verdict(program[0] <= 1.2 * bare[0])],
        [what, f"bare Qt window (main() at {bare[1]:.1f} ms)", f"{bare[0]:.1f} ms", "", "", "", ""],
        [what, f"bare window, one text (main() at {text[1]:.1f} ms)", f"{text[0]:.1f} ms",
         f"{text[0] / bare[0]:.2f}x bare", "", "", ""],
    ]


# ---- the command-line tool's grid ----

GRID_PIXELS = 8000 * 6000
BATCH_PICTURES = 500
BATCH_RUNS = 7


def wall_seconds(command, runs, cwd=None):
    """Median wall-clock seconds of a command run to its end, output dropped."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, cwd=cwd, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, OMP_THREAD_LIMIT="1"))
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def rss_of(command):
    done = subprocess.run([TIME, "-v", *command], check=True, capture_output=True, text=True,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1)) * 1024


def grid_measure(build, repetitions, python_runs, scratch):
    bench = build / "bench" / "grid_bench"
    tool = build / "cli" / "thermal-grid"
    files = scratch / "grid"
    files.mkdir()
    say("grid: decode, matching and CSV of an 8000 x 6000 picture")
    medians, _ = google_benchmark(bench, repetitions, scratch, arguments=[str(files)])
    picture, bar96 = files / "grid.bmp", files / "colormap-96.bmp"
    found = dict(medians=medians, tool=tool.exists())
    found["tool_grid"] = tool.exists() and "--grid" in subprocess.run(
        [str(tool), "--help"], capture_output=True, text=True).stdout
    say("grid: the numpy + scipy script")
    script = [PYTHON, str(HERE / "grid_numpy.py"), str(picture), str(bar96), str(files / "numpy.csv")]
    found["python"] = wall_seconds(script, python_runs)
    found["python_unique"] = wall_seconds(script + ["--unique"], python_runs)
    if not tool.exists():
        say("grid: no thermal-grid in the build; the in-process run stands in for it")
        baseline = rss_of([str(bench), "--grid-once", str(files), "0"])
        found["peak"] = (rss_of([str(bench), "--grid-once", str(files), "96"]) - baseline) / (
            2 * 4 * GRID_PIXELS)
        return found
    # the window's range, given: without it each run warns that it is the default
    read = [str(tool), "--colormap", str(bar96), "--top", "37", "--bottom", "24"]
    whole = read + ["--grid", str(files / "tool.csv")] if found["tool_grid"] else read
    if found["tool_grid"]:
        say("grid: the tool's whole run")
        found["whole"] = wall_seconds(whole + [str(picture)], max(3, repetitions // 3))
    say("grid: the 65536-row bar of 876 colours on a scene of about 50,000, to NPY")
    subprocess.run([str(bench), "--write-long", str(files)], check=True)
    long_read = [str(tool), "--colormap", str(files / "colormap-65536.bmp"), "--grid", str(files / "long.npy")]
    long_script = [PYTHON, str(HERE / "grid_numpy.py"), str(files / "long.bmp"), str(files / "colormap-65536.bmp"),
                   str(files / "long-numpy.npy"), "--bincount"]
    long_times = {1: [], 8: [], "script": []}
    for _ in range(max(3, repetitions // 3)):
        for jobs in (1, 8):
            long_times[jobs].append(wall_seconds(long_read + ["--jobs", str(jobs), str(files / "long.bmp")], 1))
        long_times["script"].append(wall_seconds(long_script, 1))
    found["long"] = {key: statistics.median(values) for key, values in long_times.items()}
    import numpy as np
    found["long_equal"] = np.array_equal(np.load(files / "long.npy").view(np.uint32),
                                         np.load(files / "long-numpy.npy").view(np.uint32))
    say(f"grid: {BATCH_PICTURES} JPEG pictures with --jobs 1 and --jobs 8")
    jpegs = scratch / "jpegs"
    jpegs.mkdir()
    subprocess.run([str(bench), "--write-jpegs", str(jpegs), str(BATCH_PICTURES)], check=True)
    # the CSVs written so far (numpy's is not synced) reach the disk now, not
    # on the system's threads while the batches run
    os.sync()
    found["load"] = os.getloadavg()[0]  # other work on the machine takes cores from the 8 jobs
    # one and eight jobs taking turns, so that a change in the machine's load
    # falls on both alike
    times = {1: [], 8: []}
    for _ in range(BATCH_RUNS):
        for jobs in times:
            times[jobs].append(wall_seconds(read + ["--jobs", str(jobs), str(jpegs)], 1))
    for jobs, values in times.items():
        found[f"jobs{jobs}"] = statistics.median(values)
    say("grid: peak memory")
    own = rss_of(read + [str(files / "tiny.bmp")])  # the process's own share
    found["peak"] = (rss_of(whole + ["--jobs", "1", str(picture)]) - own) / (2 * 4 * GRID_PIXELS)
    # over what eight jobs hold at once: their pictures and grids, their own
    # colour tables, and the bar's table they share
    found["peak_batch"] = (rss_of(read + ["--jobs", "8", str(jpegs)]) - own) / batch_bound(table_sizes(bench, jpegs))
    return found


GRID_THREADS = 8  # the benchmark's GridThreads


def grid_rows(found):
    m = found["medians"]
    decode = m["grid/decode"]
    what = "grid, 8000 x 6000 24-bit"
    rows = [[what, "decode: TBitmap::LoadFromBytes", duration(decode), "", "", "", ""]]
    for scale, bound in ((96, 1.0), (3001, 2.0)):
        for threads in (GRID_THREADS, 1):
            match = m[f"grid/match/{scale}/threads:{threads}"]
            label = f"matching, {scale}-row bar, {threads} thread{'s' if threads > 1 else ''}"
            # the tool reads one picture's grid on the threads its jobs leave idle
            goal = f"{verdict(match <= bound * decode)}: <= {bound:g}x decode" if threads > 1 else ""
            rows.append([what, label, duration(match), f"{match / decode:.2f}x decode", "", "", goal])
    rows.append([what, "CSV (288 MB, synced to the disk)", duration(m["grid/csv"]),
                 f"{m['grid/csv'] / decode:.2f}x decode", "", "", ""])
    python, unique = found["python"], found["python_unique"]
    if found["tool_grid"]:
        whole, label = found["whole"], "whole run: thermal-grid --grid x.csv"
    else:
        whole, label = m["grid/whole/96"], "whole run in process (no thermal-grid --grid)"
    rows.append([what, label, duration(whole), f"{python / whole:.1f}x faster than numpy",
                 f"{unique / whole:.1f}x numpy, unique", "",
                 f"{verdict(python >= 20 * whole)}: >= 20x numpy"])
    rows.append([what, "numpy + scipy cKDTree, every pixel", duration(python), "", "", "", ""])
    rows.append([what, "numpy + scipy cKDTree, unique colours", duration(unique), "", "", "", ""])
    if "long" in found:
        long, what_long = found["long"], "grid, 8000 x 6000, 65536-row bar"
        for jobs in (8, 1):
            seconds = long[jobs]
            goal = f"{verdict(long['script'] >= 3 * seconds)}: >= 3x script"
            if jobs == 8:
                goal += f"; {verdict(seconds < long[1])}: faster than --jobs 1"
            rows.append([what_long, f"thermal-grid --grid x.npy --jobs {jobs}", duration(seconds),
                         f"{long['script'] / seconds:.2f}x faster than numpy", "", "", goal])
        rows.append([what_long, "numpy bincount + scipy cKDTree, to NPY", duration(long["script"]),
                     "same grid" if found["long_equal"] else "GRIDS DIFFER", "", "", ""])
    if not found["tool"]:
        label = "peak memory, in-process run"
    elif found["tool_grid"]:
        label = "peak memory, thermal-grid --grid x.csv"
    else:
        label = "peak memory, thermal-grid (statistics)"
    rows.append([what, label, "", "", "", f"{found['peak']:.3f}",
                 f"{verdict(found['peak'] <= 1.10)}: <= 1.10"])
    if found["tool"]:
        one, eight = found["jobs1"], found["jobs8"]
        what = f"batch, {BATCH_PICTURES} JPEGs 640 x 480"
        rows.append([what, "thermal-grid --jobs 8", duration(eight), f"{one / eight:.2f}x --jobs 1",
                     f"load average {found['load']:.1f}", "",
                     f"{verdict(one >= 6 * eight)}: >= 6x --jobs 1"])
        rows.append([what, "thermal-grid --jobs 1", duration(one),
                     f"{BATCH_PICTURES / one:.0f} pictures/s", "", "", ""])
        rows.append([what, "peak memory, --jobs 8, over 8 jobs and the bar's table", "", "", "",
                     f"{found['peak_batch']:.3f}", f"{verdict(found['peak_batch'] <= 1.10)}: <= 1.10"])
    return rows


# ---- the batch beside the lookup-table script and the decoding floor ----

BATCH_BOX = "609,96,13,288"  # the bar inside each picture grid_bench draws
BATCH_CASES = [
    ("one colour map for all", "map"),
    ("bar cut from each picture", "bar"),
]
PEER_RUNS = 5


def same_grids(ours, theirs):
    """Whether every NPY grid in ours has the same bits in theirs."""
    import numpy as np
    names = sorted(path.name for path in ours.glob("*.npy"))
    if not names or names != sorted(path.name for path in theirs.glob("*.npy")):
        return False
    for name in names:
        mine, peer = np.load(ours / name), np.load(theirs / name)
        if mine.shape != peer.shape or not np.array_equal(mine.view(np.uint32), peer.view(np.uint32)):
            return False
    return True


def table_sizes(bench, jpegs):
    """The bar's colour table over the batch, and a job's in front of it."""
    return json.loads(subprocess.run([str(bench), "--tables", str(jpegs)], check=True,
                                     capture_output=True, text=True).stdout)


def batch_bound(tables, jobs=8):
    """What a batch's run holds at most: each job's picture, grid and own
    table, and the bar's table they share."""
    return jobs * (tables["picture_bytes"] + tables["grid_bytes"] + tables["front_bytes"]) + tables["table_bytes"]


def batch_measure(build, scratch):
    bench = build / "bench" / "grid_bench"
    tool = build / "cli" / "thermal-grid"
    files, jpegs = scratch / "batch-files", scratch / "batch-jpegs"
    files.mkdir()
    jpegs.mkdir()
    subprocess.run([str(bench), "--write-files", str(files)], check=True)
    say(f"batch: {BATCH_PICTURES} JPEG pictures with their bar")
    subprocess.run([str(bench), "--write-jpegs", str(jpegs), str(BATCH_PICTURES)], check=True)
    colormap = str(files / "colormap-96.bmp")
    ours = {"map": ["--colormap", colormap], "bar": ["--bar", BATCH_BOX, "--top", "37", "--bottom", "24"]}
    peer = {"map": ["--colormap", colormap], "bar": ["--bar", BATCH_BOX]}
    # one BLAS thread in each of the script's processes: its pool is its jobs
    single = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1", OMP_THREAD_LIMIT="1")

    def timed(command, out):
        """Seconds, and the last line the command printed."""
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir()
        start = time.perf_counter()
        done = subprocess.run(command, check=True, capture_output=True, text=True, env=single)
        return time.perf_counter() - start, (done.stdout.strip().splitlines() or [""])[-1]

    found = {"load": os.getloadavg()[0], "equal": {}}
    times = {}
    for run in range(PEER_RUNS):
        say(f"batch: round {run + 1} of {PEER_RUNS}: thermal-grid, the script, decoding alone")
        for _, case in BATCH_CASES:
            for jobs in (1, 8):
                mine, theirs = scratch / f"ours-{case}", scratch / f"peer-{case}"
                command = [str(tool), *ours[case], "--jobs", str(jobs), "--grid", str(mine),
                           "--grid-format", "npy", str(jpegs)]
                times.setdefault(("ours", case, jobs), []).append(timed(command, mine)[0])
                script = [PYTHON, str(HERE / "grid_lut.py"), str(jpegs), str(theirs), *peer[case],
                          "--jobs", str(jobs)]
                seconds, printed = timed(script, theirs)
                times.setdefault(("peer", case, jobs), []).append(seconds)
                table = json.loads(printed)["table_seconds"]
                times.setdefault(("peer-pictures", case, jobs), []).append(seconds - table)
                if run == 0 and jobs == 8:
                    found["equal"][case] = same_grids(mine, theirs)
        for jobs in (1, 8):
            start = time.perf_counter()
            subprocess.run([str(bench), "--decode", str(jpegs), str(jobs)], check=True, stdout=subprocess.DEVNULL)
            times.setdefault(("decode", "", jobs), []).append(time.perf_counter() - start)
    found["times"] = {key: statistics.median(values) for key, values in times.items()}
    say("batch: the colour table's size and the run's peak memory")
    found["tables"] = table_sizes(bench, jpegs)
    own = rss_of([str(tool), "--colormap", colormap, str(files / "tiny.bmp")])
    out = scratch / "ours-peak"
    out.mkdir()
    found["peak"] = rss_of([str(tool), *ours["map"], "--jobs", "8", "--grid", str(out), "--grid-format", "npy",
                            str(jpegs)]) - own
    return found


def batch_rows(found):
    t, tables = found["times"], found["tables"]
    rows = []
    for label, case in BATCH_CASES:
        what = f"batch to NPY, {label}"
        for jobs in (1, 8):
            ours, peer, decode = t[("ours", case, jobs)], t[("peer", case, jobs)], t[("decode", "", jobs)]
            rows.append([what, f"thermal-grid --jobs {jobs}", duration(ours),
                         f"{peer / ours:.2f}x faster than the script", f"{ours / decode:.2f}x decoding", "",
                         f"{verdict(peer >= 3 * ours)}: >= 3x script; "
                         f"{verdict(ours <= 1.5 * decode)}: <= 1.5x decoding"])
            equal = "same grids" if found["equal"].get(case) else "GRIDS DIFFER"
            processes = f"{jobs} process{'es' if jobs > 1 else ''}"
            rows.append([what, f"the lookup-table script, {processes}", duration(peer),
                         equal if jobs == 8 else "", "", "", ""])
            if case == "map":
                # the same with the table's build left out, as if it were loaded from a file
                pictures = t[("peer-pictures", case, jobs)]
                rows.append([what, f"the script less its table's build, {processes}", duration(pictures),
                             f"{pictures / ours:.2f}x thermal-grid", "", "", ""])
        one, eight = t[("ours", case, 1)], t[("ours", case, 8)]
        rows.append([what, "--jobs 8 against --jobs 1", "", f"{one / eight:.2f}x",
                     f"load average {found['load']:.1f}", "", f"{verdict(one >= 7 * eight)}: >= 7x"])
    for jobs in (1, 8):
        rows.append(["batch, 500 JPEGs 640 x 480", f"floor: read and decode alone, {jobs} thread{'s' if jobs > 1 else ''}",
                     duration(t[("decode", "", jobs)]), "", "", "", ""])
    mb = 1 << 20
    bound = batch_bound(tables)
    rows.append(["batch, 500 JPEGs 640 x 480", "colour table of the bar",
                 f"{tables['table_bytes'] / mb:.1f} MB", f"{tables['colors']} colours",
                 f"{tables['first_bytes'] / mb:.1f} MB after one picture", "", ""])
    rows.append(["batch, 500 JPEGs 640 x 480", "each job's table in front of it, at most",
                 f"{tables['front_bytes'] / mb:.1f} MB", "", "", "", ""])
    rows.append(["batch, 500 JPEGs 640 x 480", "peak memory, --jobs 8, less the tool's own", "",
                 f"{found['peak'] / mb:.1f} MB", "", f"{found['peak'] / bound:.3f}",
                 f"{verdict(found['peak'] <= 1.10 * bound)}: <= 1.10 of 8 x (picture + grid + job's table)"
                 " + colour table"])
    return rows


# ---- one large picture's grid file beside its floor ----

FLOOR_RUNS = 5
FLOOR_KINDS = [("npy", "npy"), ("tif", "npy"), ("csv", "csv")]  # the file, the floor it is held against


def floors_measure(build, scratch):
    """thermal-grid writing the 8000 x 6000 picture's grid as NPY, TIFF and
    CSV, each beside its floor (grid_bench --floor: read the file, decode,
    match on 8 threads, write the same bytes and sync them, nothing else),
    all taking turns. A TIFF holds the NPY's bytes and a few kilobytes of
    tags, so its floor is the NPY's."""
    bench = build / "bench" / "grid_bench"
    tool = build / "cli" / "thermal-grid"
    files = scratch / "floor-files"
    files.mkdir()
    subprocess.run([str(bench), "--write-files", str(files)], check=True)
    read = [str(tool), "--colormap", str(files / "colormap-96.bmp"), "--top", "37", "--bottom", "24"]
    found = {"load": os.getloadavg()[0]}
    times = {}

    def synced(command):
        # what the runs before wrote or removed reaches the disk first, so
        # that no run's sync waits for another's
        os.sync()
        return wall_seconds(command, 1)

    for run in range(FLOOR_RUNS):
        say(f"floors: round {run + 1} of {FLOOR_RUNS}")
        for kind in ("npy", "csv"):
            out = files / f"floor.{kind}"
            times.setdefault(("floor", kind), []).append(synced([str(bench), "--floor", str(files), kind, str(out)]))
            out.unlink()
        for kind, _ in FLOOR_KINDS:
            out = files / f"grid.{kind}"
            times.setdefault(("tool", kind), []).append(synced(read + ["--grid", str(out), str(files / "grid.bmp")]))
            out.unlink()
    found["times"] = {key: statistics.median(values) for key, values in times.items()}
    found["end_load"] = os.getloadavg()[0]
    return found


def floors_rows(found):
    t = found["times"]
    what = "grid file, 8000 x 6000, 96-row bar"
    rows = []
    for kind, floor in FLOOR_KINDS:
        ours, least = t[("tool", kind)], t[("floor", floor)]
        rows.append([what, f"thermal-grid --grid x.{kind}", duration(ours), f"{ours / least:.2f}x floor",
                     f"load average {found['load']:.1f} to {found['end_load']:.1f}", "",
                     f"{verdict(ours <= 1.5 * least)}: <= 1.5x floor"])
    rows.append([what, "floor: read, decode, match on 8 threads, write NPY, fsync", duration(t[("floor", "npy")]),
                 "", "", "", ""])
    rows.append([what, "floor: the same, CSV formatted on 8 threads", duration(t[("floor", "csv")]),
                 "", "", "", ""])
    return rows


VIDEO_FRAMES = 900  # 30 s at 30 frames a second
VIDEO_RUNS = 5
VIDEO_CORES = 8
VIDEO_REGION = "40,40,400,300"


def video_measure(build, scratch):
    """thermal-grid reading a 640 x 480 H.264 video with the bar found and a
    region, beside FFmpeg's own program decoding the same frames and
    dropping them; both held to the same eight cores. The peak memory of the
    read of the video and of one four times as long."""
    bench = build / "bench" / "video_bench"
    tool = build / "cli" / "thermal-grid"
    short, long = scratch / "video.mp4", scratch / "video-long.mp4"
    say(f"video: writing {VIDEO_FRAMES} and {4 * VIDEO_FRAMES} frames of 640 x 480 through libx264")
    subprocess.run([str(bench), str(short), str(VIDEO_FRAMES)], check=True)
    subprocess.run([str(bench), str(long), str(4 * VIDEO_FRAMES)], check=True)
    cores = sorted(os.sched_getaffinity(0))[:VIDEO_CORES]
    pin = ["taskset", "-c", ",".join(map(str, cores))]
    read = pin + [str(tool), "--bar", "auto", "--top", "37", "--bottom", "24", "--region", VIDEO_REGION,
                  "--jobs", str(len(cores))]
    decode = pin + ["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", str(short), "-f", "null", "-"]
    found = dict(cores=len(cores), load=os.getloadavg()[0])
    say("video: the read and the decode, taking turns")
    times = {"read": [], "decode": [], "read_cpu": [], "decode_cpu": []}

    def children_cpu():
        used = resource.getrusage(resource.RUSAGE_CHILDREN)
        return used.ru_utime + used.ru_stime

    # The processor time beside the wall time: other work on the machine
    # stretches the read's wall time more than the decode's, as the read
    # keeps more cores busy, but leaves the processor time near alone.
    for _ in range(VIDEO_RUNS):
        for name, command in (("read", read + [str(short)]), ("decode", decode)):
            before = children_cpu()
            times[name].append(wall_seconds(command, 1))
            times[name + "_cpu"].append(children_cpu() - before)
    found.update({name: statistics.median(values) for name, values in times.items()})
    found["load_end"] = os.getloadavg()[0]
    say("video: peak memory")
    found["rss"] = rss_of(read + [str(short)])
    found["rss_long"] = rss_of(read + [str(long)])
    return found


def video_rows(found):
    what = f"video, 640 x 480 H.264, {VIDEO_FRAMES} frames"
    read, decode = found["read"], found["decode"]
    rate = VIDEO_FRAMES / read
    rows = [[what, f"thermal-grid --bar auto --region, {found['cores']} cores", duration(read),
             f"{read / decode:.2f}x decode", f"{rate:.0f} frames/s", "",
             f"{verdict(read <= 1.3 * decode)}: <= 1.3x decode, {verdict(rate >= 300)}: >= 300 frames/s"],
            [what, f"ffmpeg -i v.mp4 -f null - (decode alone), {found['cores']} cores", duration(decode),
             f"load average {found['load']:.1f} .. {found['load_end']:.1f}", "", "", ""]]
    rows.append([what, "processor time (user + system), the read beside the decode", duration(found["read_cpu"]),
                 f"{found['read_cpu'] / found['decode_cpu']:.2f}x decode's {duration(found['decode_cpu'])}", "", "", ""])
    growth = found["rss_long"] / found["rss"]
    rows.append([what, "peak memory, 4x as long a video beside it", "",
                 f"{found['rss'] / 2**20:.0f} MB, {found['rss_long'] / 2**20:.0f} MB", f"{growth:.3f}x", "",
                 f"{verdict(growth <= 1.10)}: <= 1.10x (no growth)"])
    return rows


def barfind_rows(bars):
    """Per picture: the bar search alone, and the search with the range read."""
    rows = []
    for name, seconds in sorted(bars.items()):
        _, what, picture = name.split("/", 2)
        rows.append(["bar search" if what == "find" else "bar search + range read", picture,
                     duration(seconds), "", "", "", ""])
    return rows


def print_table(rows):
    header = ["benchmark", "reader or part", "median", "ratio", "ratio",
              "peak / (picture + file or grid)", "goal"]
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--startup-runs", type=int, default=21)
    parser.add_argument("--python-runs", type=int, default=1)
    parser.add_argument("--parts", default="load,move,startup,grid,batch,floors,bars,video,python,dask")
    arguments = parser.parse_args()
    parts = set(arguments.parts.split(","))
    load_before = os.getloadavg()[0]
    bench = arguments.build.resolve() / "bench"

    with tempfile.TemporaryDirectory(prefix="thermal-bench-") as name:
        scratch = pathlib.Path(name)
        files = scratch / "files"
        files.mkdir()
        rows = []
        if "load" in parts:
            say("picture load: our reader, Qt, stb_image and the floors")
            loads, refused = google_benchmark(bench / "load_bench", arguments.repetitions, scratch)
            say("picture load: ours and the conversion floor without huge pages")
            small_pages, _ = google_benchmark(bench / "load_bench", arguments.repetitions, scratch,
                                              "load/rgb(24|32)/(convert|ours)", huge_pages=False)
            subprocess.run([str(bench / "load_bench"), "--write-files", str(files)], check=True)
            say("picture load: Pillow")
            pillow = json.loads(subprocess.run(
                [PYTHON, str(HERE / "pillow_load.py"), "time", str(files),
                 str(max(3, arguments.repetitions // 2))],
                check=True, capture_output=True, text=True).stdout)
            say("picture load: peak memory, one process per load")
            peaks = load_peaks(bench / "load_bench", files)
            rows += load_rows(loads, refused, pillow, peaks, small_pages)
        if "move" in parts:
            say("pointer move")
            moves, _ = google_benchmark(bench / "move_bench", max(15, arguments.repetitions), scratch)
            rows += move_rows(moves)
        if "startup" in parts:
            say("start-up")
            rows += startup_rows(startup(bench / "startup_probe", arguments.startup_runs, scratch))
        if "grid" in parts:
            rows += grid_rows(grid_measure(arguments.build.resolve(), arguments.repetitions,
                                           arguments.python_runs, scratch))
        if "batch" in parts:
            rows += batch_rows(batch_measure(arguments.build.resolve(), scratch))
        if "floors" in parts:
            rows += floors_rows(floors_measure(arguments.build.resolve(), scratch))
        if "video" in parts:
            rows += video_rows(video_measure(arguments.build.resolve(), scratch))
        if "python" in parts:
            import python_bench
            rows += python_bench.rows(python_bench.measure(arguments.build.resolve(), scratch))
        if "dask" in parts:
            import dask_bench
            rows += dask_bench.rows(dask_bench.measure(arguments.build.resolve(), scratch))
        if "bars" in parts:
            say("bar search and range reading")
            bars, _ = google_benchmark(bench / "barfind_bench", max(5, arguments.repetitions), scratch)
            rows += barfind_rows(bars)

    print(machine_line(load_before))
    print()
    print_table(rows)


def machine_line(load_before):
    """The cores the figures were taken on and how busy the machine was: other
    work takes cores from the eight jobs and the matching's threads."""
    ours = len(os.sched_getaffinity(0))
    return (f"Machine: {os.cpu_count()} cores, this run on {ours} of them; "
            f"load average {load_before:.1f} at the start, {os.getloadavg()[0]:.1f} at the end.")


if __name__ == "__main__":
    main()
