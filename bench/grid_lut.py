"""The batch as a good Python user writes it: Pillow to decode, a full
2^24-entry colour -> bar row table in numpy built once per bar, a process
pool, each grid saved as NPY and synced to the disk as thermal-grid syncs its
files (the same bytes, the same durability).

  grid_lut.py FOLDER OUT --colormap MAP.bmp [--jobs N] [--top 37 --bottom 24]
  grid_lut.py FOLDER OUT --bar X,Y,W,H [--jobs N] [--top 37 --bottom 24]

Prints {"table_seconds": S}: the time the colour map's table took (0 with
--bar, whose tables the workers build).

With --colormap the table is built once, before the pool starts, and the
workers share it. With --bar each picture's bar is cut as thermal-grid cuts
a given box: freed of its frame by the same rules as barfind's check of a
given box (the side columns not of the bar, the rows past a jump at either
end), then each row the per-channel median across the strip, hottest at the
top; each worker builds the table of a bar the first time it sees it. The table is exact: the
squared distances are integers below 2^24, which float32 holds exactly, and
argmin takes the lowest of equal rows, as thermal-grid does. Run with
Debian's /usr/bin/python3 (python3-numpy, python3-pil).
"""

import argparse
import json
import multiprocessing
import os
import pathlib
import time

import numpy as np
from PIL import Image

DISTANCES = 1 << 23  # distances held at once while the table is built (32 MB)


def build_table(bar, temperatures):
    """float32 temperature of every 0xRRGGBB colour's nearest bar row."""
    # each colour of the bar once, at its lowest row, in row order
    packed = bar.astype(np.uint32)
    _, first = np.unique(packed[:, 0] << 16 | packed[:, 1] << 8 | packed[:, 2], return_index=True)
    lowest = np.sort(first)
    rows = bar[lowest].astype(np.float32)  # (n, 3)
    row_norms = (rows * rows).sum(axis=1)
    table = np.empty(1 << 24, dtype=np.float32)
    chunk = 1 << max(10, (DISTANCES // len(rows)).bit_length() - 1)
    codes = np.arange(chunk, dtype=np.uint32)
    for start in range(0, 1 << 24, chunk):
        keys = codes + start
        colours = np.stack([keys >> 16, keys >> 8 & 0xFF, keys & 0xFF], axis=1).astype(np.float32)
        distances = (colours * colours).sum(axis=1)[:, None] - 2 * colours @ rows.T + row_norms[None, :]
        table[start:start + chunk] = temperatures[lowest[np.argmin(distances, axis=1)]]
    return table


def row_temperatures(count, top, bottom):
    return (top - np.arange(count, dtype=np.float64) * (top - bottom) / (count - 1)).astype(np.float32)


# The finder's constants that the check of a given box uses (barfind/BarFinder.cpp).
ACROSS_NOISE = 28  # two pixels of one bar row differ by no more in any channel
END_REACH = 4      # steps looked at at each end
JUMP_FACTOR = 4    # a jump: this many median steps, ...
EDGE_FACTOR = 2    # ... this many times the step beside it, ...
MIN_JUMP = 3 * 8   # ... and at least this


def channel_distance(a, b):
    """The largest difference of any channel, of (..., 3) int arrays."""
    return np.abs(a - b).max(axis=-1)


def row_colours(part, left, right, first, last):
    """The finder's row colours: per channel the upper middle of at most 16
    columns spread across the strip."""
    across = right - left + 1
    step = (across + 15) // 16
    picked = part[first:last + 1, left:right + 1:step]
    return np.sort(picked, axis=1)[:, picked.shape[1] // 2, :]


def of_the_bar(part, colours, first, last, column):
    near = int((channel_distance(colours, part[first:last + 1, column]) <= ACROSS_NOISE).sum())
    return 2 * near >= last - first + 1


def is_edge(size, beside, median):
    return size >= max(MIN_JUMP, JUMP_FACTOR * median) and size >= EDGE_FACTOR * beside


def end_edge(steps, step, outward, median):
    inner = step - outward
    if inner < 0 or inner >= len(steps) or not is_edge(steps[step], steps[inner], median):
        return False
    jump = max(MIN_JUMP, JUMP_FACTOR * median)
    run, index = 0, step
    while 0 <= index < len(steps) and steps[index] >= jump:
        run += steps[index]
        index += outward
    return index < 0 or index >= len(steps) or run >= EDGE_FACTOR * steps[index]


def goes_on(colours, step, outward):
    """Whether the colours past the jump go on the way the bar was going (a
    palette's steep end), which keeps its rows."""
    inner = step + (1 if outward < 0 else 0)
    outer = inner + outward
    before, beyond = inner - 4 * outward, outer + 2 * outward
    if not (0 <= before < len(colours) and 0 <= beyond < len(colours)):
        return False
    jumped = False
    for channel in range(3):
        jump = colours[outer][channel] - colours[inner][channel]
        if abs(jump) <= 16:
            continue
        along = colours[inner][channel] - colours[before][channel]
        on = colours[beyond][channel] - colours[outer][channel]
        if (along > 0) != (jump > 0) or along == 0 or (on > 0) != (jump > 0) or abs(on) <= 16:
            return False
        jumped = True
    return jumped


def cut_ends(colours):
    """The rows to drop at the start and at the end of the strip."""
    steps = channel_distance(colours[1:], colours[:-1]).tolist()
    if len(steps) < 2:
        return 0, 0
    median = sorted(steps)[len(steps) // 2]
    reach = min(END_REACH, len(steps) // 4)
    start = end = 0
    for step in range(reach - 1, -1, -1):
        if end_edge(steps, step, -1, median) and not goes_on(colours.tolist(), step, -1):
            start = step + 1
            break
    for step in range(len(steps) - reach, len(steps)):
        if end_edge(steps, step, 1, median) and not goes_on(colours.tolist(), step, 1):
            end = len(steps) - step
            break
    return start, end


def settle(part):
    """The strip of a given box without its frame, as barfind's check of a
    given box settles it: the side columns that are not the bar's, then the
    rows cut at either end, until nothing is left to take. part holds the
    box's pixels with the bar's rows down it."""
    left, right, first, last = 0, part.shape[1] - 1, 0, part.shape[0] - 1
    while True:
        colours = row_colours(part, left, right, first, last)
        cut = False
        while right > left and not of_the_bar(part, colours, first, last, left):
            left, cut = left + 1, True
        while right > left and not of_the_bar(part, colours, first, last, right):
            right, cut = right - 1, True
        if cut:
            continue
        start, end = cut_ends(colours)
        if start + end == 0:
            return left, right, first, last
        first, last = first + start, last - end


def cut_bar(pixels, box):
    """The bar in a given box as thermal-grid cuts it: the strip the check
    settles, then each row the per-channel median across all of it (the
    lower middle of an even count), hottest at the top of a vertical bar and
    at the right of a horizontal one."""
    x, y, width, height = box
    part = pixels[y:y + height, x:x + width].astype(np.int64)
    if width > height:  # horizontal: its rows along the columns, the left first
        part = part.transpose(1, 0, 2)
    left, right, first, last = settle(part)
    strip = part[first:last + 1, left:right + 1]
    across = np.sort(strip, axis=1)[:, (strip.shape[1] - 1) // 2, :]
    return across[::-1] if width > height else across


STATE = {}


def work(task):
    source, target = task
    pixels = np.asarray(Image.open(source).convert("RGB"))
    if STATE["box"] is None:
        table = STATE["table"]
    else:
        bar = cut_bar(pixels, STATE["box"])
        key = bar.tobytes()
        if key not in STATE["tables"]:
            STATE["tables"][key] = build_table(bar, row_temperatures(len(bar), STATE["top"], STATE["bottom"]))
        table = STATE["tables"][key]
    packed = pixels.astype(np.uint32)
    keys = packed[:, :, 0] << 16 | packed[:, :, 1] << 8 | packed[:, :, 2]
    grid = table[keys]
    with open(target, "wb") as out:
        np.save(out, grid)
        out.flush()
        os.fsync(out.fileno())
    return target


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--colormap")
    parser.add_argument("--bar")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--top", type=float, default=37.0)
    parser.add_argument("--bottom", type=float, default=24.0)
    arguments = parser.parse_args()
    STATE.update(top=arguments.top, bottom=arguments.bottom, tables={}, box=None, table=None)
    built = time.perf_counter()
    if arguments.colormap:
        bar = np.asarray(Image.open(arguments.colormap).convert("RGB"))[:, 1, :]  # column 1, hottest first
        STATE["table"] = build_table(bar, row_temperatures(len(bar), arguments.top, arguments.bottom))
    else:
        STATE["box"] = tuple(int(v) for v in arguments.bar.split(","))
    built = time.perf_counter() - built
    arguments.out.mkdir(parents=True, exist_ok=True)
    tasks = [(str(path), str(arguments.out / (path.stem + ".npy")))
             for path in sorted(arguments.folder.iterdir()) if path.suffix.lower() in (".jpg", ".jpeg")]
    # fork: the workers inherit the table built above without a copy
    with multiprocessing.get_context("fork").Pool(arguments.jobs) as pool:
        for _ in pool.imap_unordered(work, tasks, chunksize=4):
            pass
    # the seconds the colour map's table took before the pool started
    print(json.dumps({"table_seconds": built}))


if __name__ == "__main__":
    main()
