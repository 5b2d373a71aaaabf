"""Pillow's BMP reader on the load benchmark's files, from the bytes in memory:
Image.open(BytesIO(bytes)).load().

  pillow_load.py time FOLDER REPETITIONS   median seconds per case, as JSON
  pillow_load.py once FILE                 one load, for its peak memory
  pillow_load.py none FILE                 only the file read, the baseline
"""

import io
import json
import pathlib
import statistics
import sys
import time

from PIL import Image

# Bytes per pixel of Pillow's own storage: three-channel pictures take four.
PIXEL_BYTES = {"1": 1, "L": 1, "P": 1, "RGB": 4, "RGBA": 4, "RGBX": 4}


def load(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    return image


def seconds_per_load(data, at_least=0.2):
    """The mean of as many loads as fill at_least seconds (one at the least)."""
    loads, start = 0, time.perf_counter()
    while True:
        load(data)
        loads += 1
        spent = time.perf_counter() - start
        if spent >= at_least:
            return spent / loads


def time_folder(folder, repetitions):
    medians = {}
    for path in sorted(pathlib.Path(folder).glob("*.bmp")):
        data = path.read_bytes()
        load(data)  # the first load imports and sets up what the others reuse
        runs = [seconds_per_load(data) for _ in range(repetitions)]
        medians[path.stem] = statistics.median(runs)
    print(json.dumps(medians))


def main(arguments):
    mode = arguments[1]
    if mode == "time":
        time_folder(arguments[2], int(arguments[3]))
        return
    data = pathlib.Path(arguments[2]).read_bytes()
    picture = 0
    if mode == "once":
        image = load(data)
        picture = image.width * image.height * PIXEL_BYTES.get(image.mode, 4)
    print(json.dumps({"file_bytes": len(data), "picture_bytes": picture}))


if __name__ == "__main__":
    main(sys.argv)
