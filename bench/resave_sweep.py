"""Re-saves camera pictures as a user's own pipeline does (ImageMagick's
convert: scaled 1x and 1.5x, JPEG quality 60, 70, 80 and 90) and counts what
thermal-grid's detect makes of each against the pictures' measured bars:

  right    the bar found within the tolerance of the measured box (2 pixels,
           scaled with the picture, plus one for the resampling's blur)
  refused  no bar found
  ends off the bar found across as measured, but one of its ends more
           than the tolerance off (rows lost, or run on into what is beside);
           "with a range" when its printed numbers were read too
  wrong    a strip found elsewhere; "with a range" when its printed numbers
           were read too, which must never happen

  resave_sweep.py THERMAL_GRID PICTURES_FOLDER [--keep FOLDER]

PICTURES_FOLDER holds the pictures and their manifest.tsv (file, ...,
bar_inner_box_x_y_w_h, ...). Nothing is written outside a temporary folder
unless --keep names one.
"""

import argparse
import csv
import json
import pathlib
import subprocess
import sys
import tempfile

QUALITIES = (60, 70, 80, 90)
SCALES = (1.0, 1.5)


def measured_boxes(folder):
    with open(folder / "manifest.tsv", newline="", encoding="utf-8") as manifest:
        rows = csv.DictReader(manifest, delimiter="\t")
        return {row["file"]: [int(v) for v in row["bar_inner_box_x_y_w_h"].split(",")] for row in rows}


def resave(source, target, quality, scale):
    resize = [] if scale == 1.0 else ["-resize", f"{scale * 100:g}%"]
    # The UNI-T bitmaps carry the camera's data after their pixels: convert
    # says so and fails, yet writes the picture.
    subprocess.run(["convert", str(source), *resize, "-quality", str(quality), str(target)],
                   stderr=subprocess.DEVNULL)
    if not target.exists():
        sys.exit(f"convert wrote no {target}")


def near(found, measured, scale):
    tolerance = 2 * scale + (1 if scale != 1.0 else 0)
    x, y, w, h = (v * scale for v in measured)
    fx, fy, fw, fh = found
    return (abs(fx - x) <= tolerance and abs(fy - y) <= tolerance and abs(fx + fw - x - w) <= tolerance
            and abs(fy + fh - y - h) <= tolerance)


def along_the_bar(found, measured, scale):
    """Lies across as the measured bar does and covers half of its length."""
    tolerance = 2 * scale + (1 if scale != 1.0 else 0)
    x, y, w, h = (v * scale for v in measured)
    fx, fy, fw, fh = found
    if w > h:  # horizontal
        across = abs(fy - y) <= tolerance and abs(fy + fh - y - h) <= tolerance
        shared = min(fx + fw, x + w) - max(fx, x)
        return across and 2 * shared >= w
    across = abs(fx - x) <= tolerance and abs(fx + fw - x - w) <= tolerance
    shared = min(fy + fh, y + h) - max(fy, y)
    return across and 2 * shared >= h


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("pictures", type=pathlib.Path)
    parser.add_argument("--keep", type=pathlib.Path)
    args = parser.parse_args()
    boxes = measured_boxes(args.pictures)
    with tempfile.TemporaryDirectory() as temporary:
        folder = args.keep or pathlib.Path(temporary)
        folder.mkdir(parents=True, exist_ok=True)
        made = []  # (file, quality, scale, measured box)
        for name, box in sorted(boxes.items()):
            for quality in QUALITIES:
                for scale in SCALES:
                    target = folder / f"{pathlib.Path(name).stem}-q{quality}-x{scale:g}.jpg"
                    resave(args.pictures / name, target, quality, scale)
                    made.append((target, quality, scale, box))
        result = subprocess.run([args.program, "detect", "--json", *(str(m[0]) for m in made)],
                                capture_output=True, text=True)
        pictures = {p["file"]: p for p in json.loads(result.stdout)["pictures"]}
    counts = {}
    total = {"right": 0, "refused": 0, "ends off": 0, "ends off with a range": 0, "wrong": 0, "wrong with a range": 0,
             "ranges read": 0}
    for target, quality, scale, box in made:
        found = pictures[str(target)]
        key = (quality, scale)
        row = counts.setdefault(key, dict.fromkeys(total, 0))
        bar = found.get("bar")
        if bar is None:
            kind = "refused"
        elif near(bar["box"], box, scale):
            kind = "right"
        elif along_the_bar(bar["box"], box, scale):
            kind = "ends off"
            if found.get("range"):
                row["ends off with a range"] += 1
                total["ends off with a range"] += 1
            print(f"ends off: {target.name} {bar['box']} (measured {box} x{scale:g})", file=sys.stderr)
        else:
            kind = "wrong"
            if found.get("range"):
                row["wrong with a range"] += 1
                total["wrong with a range"] += 1
            print(f"wrong: {target.name} {bar['box']} (measured {box} x{scale:g})", file=sys.stderr)
        if found.get("range"):
            row["ranges read"] += 1
            total["ranges read"] += 1
        row[kind] += 1
        total[kind] += 1
    columns = list(total)
    print(f"{'quality':>7}  {'scale':>5}  " + "  ".join(columns))
    for (quality, scale), row in sorted(counts.items()):
        print(f"{quality:>7}  {scale:>5g}  " + "  ".join(f"{row[c]:>{len(c)}}" for c in columns))
    print(f"{'all':>7}  {'':>5}  " + "  ".join(f"{total[c]:>{len(c)}}" for c in columns) + f"  of {len(made)}")
    return 1 if total["wrong with a range"] else 0


if __name__ == "__main__":
    sys.exit(main())
