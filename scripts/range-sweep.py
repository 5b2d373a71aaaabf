#!/usr/bin/env python3
"""Re-saves camera pictures as a user's pipeline does and counts how the bar's
printed range reads on them.

Each picture of the folder that manifest.tsv lists is written again with
ImageMagick's `convert` as JPEG at quality 60, 70, 80 and 90, at its own size
and scaled 1.5 times, into a temporary folder (the copies are not kept), and
`thermal-grid detect --json` looks at each copy. A copy counts as

  right    the range read is the manifest's printed hot and cold values,
  refused  no range was read (the message names the end that failed),
  wrong    a range was read and it is not the manifest's,
  no bar   no bar was found, or one away from the manifest's box (scaled);
           its range does not count either way, but a wrong one is listed.

Usage: scripts/range-sweep.py THERMAL_GRID PICTURES_FOLDER [--verbose]
(PICTURES_FOLDER holds manifest.tsv). Prints one table; exit 1 if any copy
read wrong.
"""
import csv
import json
import os
import re
import subprocess
import sys
import tempfile

QUALITIES = (60, 70, 80, 90)
SCALES = (1.0, 1.5)


def printed_number(text):
    match = re.match(r"\s*(-?\d+(?:\.\d+)?)", text)
    return float(match.group(1)) if match else None


def bar_matches(found, expected, scale):
    # Within 2 pixels of the manifest's box at the picture's own size.
    tolerance = 2 * scale + 1
    x, y, w, h = (v * scale for v in expected)
    fx, fy, fw, fh = found
    return (abs(fx - x) <= tolerance and abs(fy - y) <= tolerance and
            abs(fx + fw - x - w) <= tolerance and abs(fy + fh - y - h) <= tolerance)


def classify(picture, row, scale):
    bar = picture.get("bar")
    expected_box = [int(v) for v in row["bar_inner_box_x_y_w_h"].split(",")]
    rng = picture.get("range")
    read = None
    if rng:
        read = (rng["hot"]["value"], rng["cold"]["value"])
    expected = (printed_number(row["end_value_hot"]), printed_number(row["end_value_cold"]))
    if not bar or not bar_matches(bar["box"], expected_box, scale):
        return "no bar", read, expected
    if read is None:
        return "refused", read, expected
    return ("right" if read == expected else "wrong"), read, expected


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, folder = sys.argv[1], sys.argv[2]
    verbose = "--verbose" in sys.argv[3:]
    with open(os.path.join(folder, "manifest.tsv"), newline="") as manifest:
        rows = list(csv.DictReader(manifest, delimiter="\t"))
    counts = {}
    wrong = []
    with tempfile.TemporaryDirectory() as temp:
        for scale in SCALES:
            for quality in QUALITIES:
                key = (quality, scale)
                counts[key] = {"right": 0, "refused": 0, "wrong": 0, "no bar": 0}
                for row in rows:
                    source = os.path.join(folder, row["file"])
                    copy = os.path.join(temp, "%s-q%d-x%g.jpg" % (os.path.splitext(row["file"])[0], quality, scale))
                    command = ["convert", source]
                    if scale != 1.0:
                        command += ["-resize", "%g%%" % (scale * 100)]
                    # ImageMagick reads the UNI-T bitmaps whole but complains
                    # that their stated file size is wrong, and exits 1.
                    subprocess.run(command + ["-quality", str(quality), copy], stderr=subprocess.DEVNULL)
                    if not os.path.exists(copy):
                        raise SystemExit("convert could not re-save " + source)
                    result = subprocess.run([program, "detect", "--json", copy], capture_output=True, text=True)
                    picture = json.loads(result.stdout)["pictures"][0]
                    verdict, read, expected = classify(picture, row, scale)
                    counts[key][verdict] += 1
                    if verdict == "wrong" or (verdict == "no bar" and read is not None and read != expected):
                        wrong.append((os.path.basename(copy), verdict, read, expected))
                    if verbose:
                        detail = read if read is not None else picture.get("error", "")
                        print("%-48s %-8s %s" % (os.path.basename(copy), verdict, detail))
    print("%-8s %-6s %6s %8s %6s %7s" % ("quality", "scale", "right", "refused", "wrong", "no bar"))
    for (quality, scale), count in counts.items():
        print("%-8d %-6g %6d %8d %6d %7d" % (quality, scale, count["right"], count["refused"], count["wrong"],
                                             count["no bar"]))
    for name, verdict, read, expected in wrong:
        print("wrong range (%s): %s read %s, printed %s" % (verdict, name, read, expected))
    return 1 if any(verdict == "wrong" for _, verdict, _, _ in wrong) else 0


if __name__ == "__main__":
    sys.exit(main())
