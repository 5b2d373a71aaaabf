"""The temperature grid of a picture as a Python user writes it with numpy
and scipy: read the picture and the colour map with Pillow, match every pixel
to its nearest bar row with a k-d tree, map rows onto the range and save the
grid as CSV with two decimals.

  grid_numpy.py PICTURE COLORMAP OUT.csv|OUT.npy [--top 37] [--bottom 24]
                [--unique | --bincount]

--unique matches each distinct colour once (numpy.unique of the colours
packed into integers, with its inverse) instead of every pixel: what a user
who knows the picture has few colours writes. --bincount finds the distinct
colours with numpy.bincount over all 2^24 and puts the bar's colours in the
tree once each, at their lowest row (a long bar repeats its colours), then
reads every pixel through a 2^24-entry table: what a user with a long bar
writes. An OUT ending in .npy is saved with numpy.save and synced to the
disk, as thermal-grid syncs its files. Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy,
python3-pil).
"""

import argparse
import os

import numpy as np
from PIL import Image
from scipy.spatial import cKDTree


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("picture")
    parser.add_argument("colormap")
    parser.add_argument("out")
    parser.add_argument("--top", type=float, default=37.0)
    parser.add_argument("--bottom", type=float, default=24.0)
    parser.add_argument("--unique", action="store_true")
    parser.add_argument("--bincount", action="store_true")
    arguments = parser.parse_args()

    pixels = np.asarray(Image.open(arguments.picture).convert("RGB"))
    bar = np.asarray(Image.open(arguments.colormap).convert("RGB"))[:, 1, :]  # column 1, hottest first
    flat = pixels.reshape(-1, 3)
    step = (arguments.top - arguments.bottom) / (len(bar) - 1)
    if arguments.bincount:
        packed_bar = bar.astype(np.uint32)
        _, first = np.unique(packed_bar[:, 0] << 16 | packed_bar[:, 1] << 8 | packed_bar[:, 2], return_index=True)
        lowest = np.sort(first)
        keys = flat[:, 0].astype(np.uint32) << 16 | flat[:, 1].astype(np.uint32) << 8 | flat[:, 2]
        present = np.flatnonzero(np.bincount(keys, minlength=1 << 24))
        colours = np.stack([present >> 16, present >> 8 & 0xFF, present & 0xFF], axis=1)
        table = np.zeros(1 << 24, dtype=np.float32)
        # ties to the lowest row, as thermal-grid: of the nearest few, the
        # lowest row among those as near as the nearest (squared distances
        # are integers, so equal ones have equal roots)
        distances, nearest = cKDTree(bar[lowest]).query(colours, k=min(16, len(lowest)))
        rows = np.where(distances == distances[:, :1], lowest[nearest], len(bar)).min(axis=1)
        table[present] = arguments.top - rows * step
        grid = table[keys].reshape(pixels.shape[:2])
        save(arguments.out, grid)
        return
    tree = cKDTree(bar)
    if arguments.unique:
        keys = flat[:, 0].astype(np.uint32) << 16 | flat[:, 1].astype(np.uint32) << 8 | flat[:, 2]
        packed, inverse = np.unique(keys, return_inverse=True)
        colours = np.stack([packed >> 16, packed >> 8 & 0xFF, packed & 0xFF], axis=1)
        rows = tree.query(colours)[1][inverse]
    else:
        rows = tree.query(flat)[1]
    grid = (arguments.top - rows * step).reshape(pixels.shape[:2])
    save(arguments.out, grid)


def save(out, grid):
    if out.endswith(".npy"):
        # synced as thermal-grid syncs its files: the same bytes, the same durability
        with open(out, "wb") as file:
            np.save(file, grid.astype(np.float32))
            file.flush()
            os.fsync(file.fileno())
    else:
        np.savetxt(out, grid, fmt="%.2f", delimiter=",")


if __name__ == "__main__":
    main()
