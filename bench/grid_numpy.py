"""The temperature grid of a picture as a Python user writes it with numpy
and scipy: read the picture and the colour map with Pillow, match every pixel
to its nearest bar row with a k-d tree, map rows onto the range and save the
grid as CSV with two decimals.

  grid_numpy.py PICTURE COLORMAP OUT.csv [--top 37] [--bottom 24] [--unique]

--unique matches each distinct colour once (numpy.unique of the colours
packed into integers, with its inverse) instead of every pixel: what a user
who knows the picture has few colours writes. Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy,
python3-pil).
"""

import argparse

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
    arguments = parser.parse_args()

    pixels = np.asarray(Image.open(arguments.picture).convert("RGB"))
    bar = np.asarray(Image.open(arguments.colormap).convert("RGB"))[:, 1, :]  # column 1, hottest first
    tree = cKDTree(bar)
    flat = pixels.reshape(-1, 3)
    if arguments.unique:
        keys = flat[:, 0].astype(np.uint32) << 16 | flat[:, 1].astype(np.uint32) << 8 | flat[:, 2]
        packed, inverse = np.unique(keys, return_inverse=True)
        colours = np.stack([packed >> 16, packed >> 8 & 0xFF, packed & 0xFF], axis=1)
        rows = tree.query(colours)[1][inverse]
    else:
        rows = tree.query(flat)[1]
    step = (arguments.top - arguments.bottom) / (len(bar) - 1)
    grid = (arguments.top - rows * step).reshape(pixels.shape[:2])
    np.savetxt(arguments.out, grid, fmt="%.2f", delimiter=",")


if __name__ == "__main__":
    main()
