"""Temperatures read off false-colour thermal pictures, as thermal-grid reads them.

A thermal camera paints each temperature in a colour and prints a colour bar
beside the picture. This module finds that bar, reads the range printed beside
it, and reads every pixel's temperature by matching its colour to the bar's
rows: the same numbers as the thermal-grid program, as numpy arrays.

>>> import thermalgrid as tg
>>> found = tg.detect("pic.jpg")          # the bar and the range printed beside it
>>> pixels = tg.load("pic.jpg")           # (H, W, 3) uint8, red first
"""

from __future__ import annotations

import os
from typing import NamedTuple, Optional, Union

from . import _thermalgrid
from ._thermalgrid import PictureError, __version__

__all__ = [
    "Attempt",
    "Box",
    "Detection",
    "EndSearch",
    "FoundBar",
    "PictureError",
    "PrintedRange",
    "PrintedValue",
    "__version__",
    "detect",
    "load",
]

Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Box(NamedTuple):
    """A box of picture pixels: its top-left pixel and its size, as thermal-grid's X,Y,W,H."""

    x: int
    y: int
    width: int
    height: int


class PrintedValue(NamedTuple):
    """A number printed on the picture, as read: its value, its text, where, and its unit ("°C", "°F" or "")."""

    value: float
    text: str
    box: Box
    unit: str


class Attempt(NamedTuple):
    """A line of text tried as an end's number, and what became of it ("read", "not a number", ...)."""

    text: str
    box: Box
    verdict: str


class EndSearch(NamedTuple):
    """Every line tried as the number of one end of the bar ("top", "bottom", "left", "right"), nearest first."""

    end: str
    attempts: list[Attempt]


class FoundBar(NamedTuple):
    """The colour bar found on a picture, as thermal-grid detect shows it."""

    box: Box
    horizontal: bool
    hot_end: str  # "top", "bottom", "left" or "right"
    rows: int  # bar rows kept
    rows_cut: int  # bar rows across the box, before the trim of its frame
    trimmed_hot: int
    trimmed_cold: int
    trim_reason: str  # "" when nothing was trimmed


class PrintedRange(NamedTuple):
    """The numbers printed beside the bar's hot and cold ends, and their unit ("" when none is printed)."""

    hot: PrintedValue
    cold: PrintedValue
    unit: str


class Detection(NamedTuple):
    """What detect() finds on a picture. error says where the search stopped, None when bar and range were found."""

    width: int
    height: int
    bar: Optional[FoundBar]
    range: Optional[PrintedRange]
    attempts: list[EndSearch]
    error: Optional[str]

    @property
    def ok(self) -> bool:
        """Whether both the bar and its range were found."""
        return self.error is None


def _path(path: Path, parameter: str = "path") -> bytes:
    try:
        return os.fsencode(path)
    except TypeError:
        raise TypeError(
            f"{parameter}: expected a file name (str, bytes or os.PathLike), got {type(path).__name__}"
        ) from None


def _printed(value: dict) -> PrintedValue:
    return PrintedValue(value["value"], value["text"], Box(*value["box"]), value["unit"])


def load(path: Path):
    """The picture's pixels as our readers decode them: a (H, W, 3) uint8 array, red first.

    path: a BMP, JPEG, PNG or TIFF file, e.g. ``tg.load("pic.jpg")``. A JPEG or
    TIFF stored turned is turned as its orientation tag says, as thermal-grid
    reads it. Raises PictureError, with thermal-grid's message, for a file that
    cannot be read.
    """
    return _thermalgrid.load(_path(path))


def detect(path: Path) -> Detection:
    """What ``thermal-grid detect`` finds on the picture: the colour bar and the range printed beside it.

    path: a BMP, JPEG, PNG or TIFF file, e.g. ``tg.detect("pic.jpg")``.

    Returns a Detection with the bar (None when none was found), the printed
    range (None when it could not be read), every line of text tried at each
    end with its verdict, and error, the message of where the search stopped
    (None when both were found). Raises PictureError for a file that cannot be
    read.

    >>> found = tg.detect("pic.jpg")
    >>> found.bar.box, found.range.hot.value, found.range.cold.value
    """
    raw = _thermalgrid.detect(_path(path))
    bar = raw["bar"]
    printed = raw["range"]
    return Detection(
        width=raw["width"],
        height=raw["height"],
        bar=None if bar is None else FoundBar(**{**bar, "box": Box(*bar["box"])}),
        range=None
        if printed is None
        else PrintedRange(_printed(printed["hot"]), _printed(printed["cold"]), printed["unit"]),
        attempts=[
            EndSearch(end, [Attempt(text, Box(*box), verdict) for text, box, verdict in attempts])
            for end, attempts in raw["attempts"]
        ],
        error=raw["error"],
    )
