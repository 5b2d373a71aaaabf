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
it (each row the per-channel median across the box, hottest at the top, the
rows before a break at either end trimmed by the same rule), and each worker
builds the table of a bar the first time it sees it. The table is exact: the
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


def trim(rows):
    """thermal-grid's trim: cut at every step above max(16, 4 x the median
    step); at each end drop the pieces before the first cut while they hold
    at most a tenth of the rows (at least 1)."""
    steps = np.sqrt(((rows[1:].astype(np.int64) - rows[:-1]) ** 2).sum(axis=1))
    large = max(16.0, 4 * np.sort(steps)[(len(steps) - 1) // 2])
    limit = max(1, len(rows) // 10)

    def front(steps):
        cut = 0
        for index, step in enumerate(steps):
            if step <= large:
                continue
            if index + 1 > limit:
                break
            cut = index + 1
        return cut

    hot, cold = front(steps), front(steps[::-1])
    return rows[hot:len(rows) - cold]


def cut_bar(pixels, box):
    x, y, width, height = box
    strip = pixels[y:y + height, x:x + width].astype(np.int64)
    if width > height:  # horizontal: along the columns, hottest at the right
        strip = strip.transpose(1, 0, 2)[::-1]
    # the lower middle of an even count, as thermal-grid takes it
    across = np.sort(strip, axis=1)[:, (strip.shape[1] - 1) // 2, :]
    return trim(across)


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
