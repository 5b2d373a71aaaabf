"""Makes of each camera picture what an outside tester would (saved again
as JPEG at quality 95, 75 and 50 and as PNG; scaled 0.5, 0.75, 1.5 and 2
times; cut free of its bar on each side where a bar-sized piece is left,
just beyond the bar's frame and 16 pixels further; the bar alone; the band
that holds the bar, its labels cut off) with ImageMagick's convert, and runs
thermal-grid on each with --bar auto and no range, with the range typed
(--top and --bottom as the manifest gives them), and with --range auto:

  right    exit 0, the range the manifest's, and the bar found where it
           was measured: across as measured and each end within the
           tolerance (2 pixels, scaled with the picture, plus one for
           resampling's blur)
  ends off exit 0 and the range right, the bar found across as measured and
           over most of its length, but an end further off: the readings
           near that end are off by up to that many rows of the bar, which
           the line gives in degrees
  refused  exit 1 with a message that says what to give (--bar, --top and
           --bottom, --printed-unit)
  WRONG    exit 0 and a wrong range, a bar where the picture has none or a
           strip elsewhere; or a refusal that names nothing to give

Each line also gives the largest difference, at a grid of points, from the
readings against every row of the measured box (points far from every row
or near two rows apart left out); where the cut differs by a row, JPEG's
noise moves some scene colours to another row, so that figure is a guide,
not the verdict.

  variant_sweep.py THERMAL_GRID PICTURES_FOLDER [--keep FOLDER] [--jobs N]

PICTURES_FOLDER holds the pictures and their manifest.tsv. Prints a line per
run and a table of counts; exits 1 when any run was WRONG.
"""

import argparse
import concurrent.futures
import csv
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

MODES = {"auto": [], "typed": None, "range auto": ["--range", "auto"]}
GIVES = ("give --bar", "give --top and --bottom", "give --printed-unit")


def number(text):
    return float(re.search(r"-?\d+(\.\d+)?", text).group())


def size(path):
    out = subprocess.run(["identify", "-format", "%w %h\n", str(path)], capture_output=True, text=True).stdout
    width, height = out.split()[:2]
    return int(width), int(height)


def convert(source, target, *args):
    if not target.exists():
        # The UNI-T bitmaps carry the camera's data after their pixels: convert
        # says so and fails, yet writes the picture.
        subprocess.run(["convert", str(source), *args, str(target)], stderr=subprocess.DEVNULL)
    if not target.exists():
        sys.exit(f"convert wrote no {target}")
    return target


def variants(row, source, folder):
    """(name, file, bar box on it or None, scale)."""
    width, height = size(source)
    x, y, w, h = (int(v) for v in row["bar_inner_box_x_y_w_h"].split(","))
    stem = source.stem
    made = [("original", source, (x, y, w, h), 1.0)]

    def make(name, box, scale, *args):
        suffix = ".jpg" if name.startswith("JPEG") else ".png"
        target = folder / f"{stem}-{name.replace(' ', '-')}{suffix}"
        made.append((name, convert(source, target, *args), box, scale))

    for quality in (95, 75, 50):
        make(f"JPEG {quality}", (x, y, w, h), 1.0, "-quality", str(quality))
    make("PNG", (x, y, w, h), 1.0)
    for scale in (0.5, 0.75, 1.5, 2.0):
        make(f"scaled {scale:g}", tuple(round(v * scale) for v in (x, y, w, h)), scale, "-resize", f"{scale * 100:g}%")
    for beyond in (3, 16):
        pieces = {
            "left of": (x - beyond, height, 0, 0),
            "right of": (width - x - w - beyond, height, x + w + beyond, 0),
            "above": (width, y - beyond, 0, 0),
            "below": (width, height - y - h - beyond, 0, y + h + beyond),
        }
        for side, (cw, ch, cx, cy) in pieces.items():
            if min(cw, ch) >= 48:
                make(f"no bar {side} {beyond}", None, 1.0, "-crop", f"{cw}x{ch}+{cx}+{cy}", "+repage")
    left, top = max(0, x - 3), max(0, y - 3)
    alone_w, alone_h = min(width, x + w + 3) - left, min(height, y + h + 3) - top
    make("bar alone", (x - left, y - top, w, h), 1.0, "-crop", f"{alone_w}x{alone_h}+{left}+{top}", "+repage")
    if w < h:
        make("no labels", (x, y - top, w, h), 1.0, "-crop", f"{width}x{alone_h}+0+{top}", "+repage")
    else:
        make("no labels", (x - left, y, w, h), 1.0, "-crop", f"{alone_w}x{height}+{left}+0", "+repage")
    return made


def run(program, *args):
    environment = dict(os.environ, OMP_THREAD_LIMIT="1")
    return subprocess.run([program, "--jobs", "1", *args], capture_output=True, text=True, env=environment)


def points(path):
    width, height = size(path)
    return [f"{width * i // 6},{height * j // 6}" for i in range(1, 6) for j in range(1, 6)]


def readings(result):
    """Each point's temperature; None where its colour is far from every bar
    row (text, a marker), which no bar reads right, or near two rows apart,
    which a cut a row longer may read either way."""
    return [None if point["far"] or point["no_reading"] or point["ambiguous"] else point["temperature"]
            for point in json.loads(result.stdout)["pictures"][0]["points"]]


def judge(program, row, variant):
    name, path, box, scale = variant
    hot, cold = number(row["end_value_hot"]), number(row["end_value_cold"])
    fahrenheit = ["--fahrenheit"] if "F" in row["unit"] or "°F" in row["end_value_hot"] else []
    at = [arg for point in points(path) for arg in ("--at", point)]
    reference = None
    if box is not None:
        box_text = ",".join(str(v) for v in box)
        # Every row of the measured box, not trimmed by the analysis under test.
        given = run(program, "--bar", box_text, "--bar-unchecked", "--top", str(hot), "--bottom", str(cold),
                    *fahrenheit, *at, "--json", str(path))
        reference = readings(given)
    outcomes = []
    for mode, extra in MODES.items():
        extra = ["--top", str(hot), "--bottom", str(cold)] if extra is None else extra
        result = run(program, "--bar", "auto", *extra, *fahrenheit, *at, "--json", str(path))
        if result.returncode != 0:
            message = result.stderr.strip().splitlines()[-1] if result.stderr.strip() else ""
            message = message.split(": ", 2)[-1]
            verdict = "refused" if result.returncode == 1 and any(g in message for g in GIVES) else "WRONG"
            outcomes.append((mode, verdict, message))
            continue
        picture = json.loads(result.stdout)["pictures"][0]
        found = picture["bar"]["box"]
        top, bottom = picture["range"]["top"], picture["range"]["bottom"]
        if reference is None:
            outcomes.append((mode, "WRONG", f"bar {found} on a picture without one"))
            continue
        if abs(top - hot) > 0.051 or abs(bottom - cold) > 0.051:
            outcomes.append((mode, "WRONG", f"range {top} .. {bottom}"))
            continue
        worst = max((abs(a - b) for a, b in zip(readings(result), reference) if a is not None and b is not None),
                    default=0.0)
        tolerance = 2 * scale + (1 if scale != 1.0 else 0)
        along = 0 if box[2] > box[3] else 1
        across = 1 - along
        ends = (found[along] - box[along], found[along] + found[along + 2] - box[along] - box[along + 2])
        sides = (found[across] - box[across], found[across] + found[across + 2] - box[across] - box[across + 2])
        shared = min(found[along] + found[along + 2], box[along] + box[along + 2]) - max(found[along], box[along])
        detail = f"bar {found}, ends off by {ends[0]:+d} and {ends[1]:+d} rows"
        if any(abs(v) > tolerance for v in sides) or 2 * shared < box[along + 2]:
            outcomes.append((mode, "WRONG", detail + " (not the bar)"))
        elif any(abs(v) > tolerance for v in ends):
            off = max(abs(v) for v in ends) * abs(hot - cold) / box[along + 2]
            outcomes.append((mode, "ends off", f"{detail}: up to {off:.2f} degrees; points within {worst:.2f}"))
        else:
            outcomes.append((mode, "right", f"{detail}; points within {worst:.2f}"))
    return row["file"], name, outcomes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("pictures", type=pathlib.Path)
    parser.add_argument("--keep", type=pathlib.Path)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    with open(args.pictures / "manifest.tsv", newline="", encoding="utf-8") as manifest:
        rows = list(csv.DictReader(manifest, delimiter="\t"))
    with tempfile.TemporaryDirectory() as temporary:
        folder = args.keep or pathlib.Path(temporary)
        folder.mkdir(parents=True, exist_ok=True)
        work = [(row, v) for row in rows for v in variants(row, args.pictures / row["file"], folder)]
        counts = {}
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for file, name, outcomes in pool.map(lambda job: judge(args.program, *job), work):
                for mode, verdict, detail in outcomes:
                    print(f"{file:36} {name:18} {mode:10} {verdict:9} {detail}")
                    kind = "no bar" if name.startswith("no bar") else name
                    counts.setdefault(kind, {}).setdefault(verdict, 0)
                    counts[kind][verdict] += 1
    print()
    print(f"{'variant':18} {'right':>6} {'ends off':>9} {'refused':>8} {'WRONG':>6}")
    wrong = 0
    for kind, tally in counts.items():
        wrong += tally.get("WRONG", 0)
        print(f"{kind:18} {tally.get('right', 0):6} {tally.get('ends off', 0):9} {tally.get('refused', 0):8} "
              f"{tally.get('WRONG', 0):6}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
