"""Temperatures read off false-colour thermal pictures, as thermal-grid reads them.

A thermal camera paints each temperature in a colour and prints a colour bar
beside the picture. This module finds that bar, reads the range printed beside
it, and reads every pixel's temperature by matching its colour to the bar's
rows: the same numbers as the thermal-grid program, as numpy arrays.

>>> import thermalgrid as tg
>>> r = tg.read("pic.jpg")                # the bar found, the range read beside it
>>> r.celsius                             # float32 (H, W), NaN where there is no reading
>>> r.region(110, 70, 100, 70).mean       # the statistics thermal-grid prints
>>> found = tg.detect("pic.jpg")          # the bar and the range printed beside it
>>> pixels = tg.load("pic.jpg")           # (H, W, 3) uint8, red first
>>> for frame in tg.read_video("flight.mp4", every="0.5s"):   # a video's frames, each a Reading
...     print(frame.frame, frame.time, frame.region().mean)

The keyword arguments of read() are thermal-grid's options without their
dashes (--max-distance is max_distance=). A picture that cannot be read raises
PictureError with thermal-grid's message (a file that is no video, given to
read_video(), its subclass VideoError); an argument that is wrong whatever the
picture raises ValueError or TypeError naming it.
"""

from __future__ import annotations

import math
import numbers
import os
import threading
from typing import Iterable, NamedTuple, Optional, Sequence, Union

import numpy as np

from . import _thermalgrid
from ._thermalgrid import PictureError, VideoError, __version__

__all__ = [
    "FLAG_FAR",
    "FLAG_NOT_IN_FILE",
    "FLAG_NO_READING",
    "Attempt",
    "BarUsed",
    "Box",
    "Detection",
    "EndSearch",
    "FoundBar",
    "FrameReading",
    "LeftOutFrame",
    "PictureError",
    "PrintedRange",
    "PrintedValue",
    "RangeUsed",
    "Reading",
    "RegionStats",
    "UnitUsed",
    "Video",
    "VideoEnd",
    "VideoError",
    "VideoInfo",
    "__version__",
    "detect",
    "load",
    "read",
    "read_video",
]

# Bits of Reading.flags.
FLAG_NO_READING = 1  # farther than max_distance from every bar row: no temperature
FLAG_FAR = 2  # a reading, but far from every bar row (text, a marker, another map's colour)
FLAG_NOT_IN_FILE = 4  # a pixel the file did not hold (a file cut short)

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


# --- read ---------------------------------------------------------------------

class RegionStats(NamedTuple):
    """The statistics thermal-grid prints for a region (NaN where it holds no reading)."""

    count: int  # pixels
    no_reading: int  # of them without a reading
    far: int  # of the readings, far from every bar row
    min: float
    max: float
    mean: float
    median: float
    standard_deviation: float  # of the readings as the whole population


class BarUsed(NamedTuple):
    """The bar a picture was read with, and where it came from.

    source is "found" (bar="auto"), "given" (a box) or "colormap"; hot_end
    ("top", "bottom", "left", "right") and its source ("read": the printed
    numbers put it there, "given": bar_reversed, "default") are None for a
    colour map, whose first row is the hot end. colors: (rows, 3) uint8, hot
    end first.
    """

    source: str
    box: Optional[Box]
    horizontal: bool
    hot_end: Optional[str]
    hot_end_source: Optional[str]
    rows: int
    rows_cut: int
    trimmed_hot: int
    trimmed_cold: int
    trim_reason: str
    colors: np.ndarray

    def __repr__(self) -> str:
        fields = ", ".join(f"{name}={getattr(self, name)!r}" for name in self._fields if name != "colors")
        return f"BarUsed({fields}, colors=<{self.rows} x 3>)"


class UnitUsed(NamedTuple):
    """The unit of the numbers printed beside the bar: "°C", "°F" or "" (taken as printed).

    source is "read" or "given" (printed_unit=); where a read unit was
    printed ("bar": with the bar's numbers, "picture": elsewhere), its text and box.
    """

    unit: str
    source: str
    where: Optional[str]
    text: Optional[str]
    box: Optional[Box]


class RangeUsed(NamedTuple):
    """The range a picture was read with, in the reading's unit: its bar's hot (top) and cold (bottom) ends.

    source is "read" (printed beside the bar), "given" (top= and bottom=) or
    "default" (the window's, for a colour map alone). anchors: the
    row-to-temperature map's (row, temperature) points, hot end first.
    """

    top: float
    bottom: float
    source: str
    top_printed: Optional[PrintedValue]
    bottom_printed: Optional[PrintedValue]
    printed_unit: Optional[UnitUsed]
    anchors: list[tuple[int, float]]


class Reading:
    """One picture's reading: its planes as numpy arrays and what they rest on.

    celsius   float32 (H, W), the temperature (in °F with fahrenheit=True), NaN where there is no reading
    distance  float32 (H, W), RGB units from each pixel to its bar row's colour
    row       int32 (H, W), that row, 0 at the hot end
    flags     uint8 (H, W), FLAG_NO_READING | FLAG_FAR | FLAG_NOT_IN_FILE
    bar       BarUsed; range: RangeUsed; unit: "°C" or "°F"; warnings: list of str
    A plane left out of read(planes=...) is None. Each array owns its memory.
    """

    __slots__ = ("file", "width", "height", "celsius", "distance", "row", "flags", "bar", "range", "unit",
                 "warnings", "_whole")

    def __init__(self, raw: dict, file: Optional[str], unit: str, warnings: list[str]):
        self.file = file
        self.width: int = raw["width"]
        self.height: int = raw["height"]
        self.celsius: Optional[np.ndarray] = raw["celsius"]
        self.distance: Optional[np.ndarray] = raw["distance"]
        self.row: Optional[np.ndarray] = raw["row"]
        self.flags: Optional[np.ndarray] = raw["flags"]
        bar = raw["bar"]
        self.bar = BarUsed(**{**bar, "box": None if bar["box"] is None else Box(*bar["box"])})
        used = raw["range"]
        unit_used = used["printed_unit"]
        self.range = RangeUsed(
            top=used["top"],
            bottom=used["bottom"],
            source=used["source"],
            top_printed=None if used["top_printed"] is None else _printed(used["top_printed"]),
            bottom_printed=None if used["bottom_printed"] is None else _printed(used["bottom_printed"]),
            printed_unit=None
            if unit_used is None
            else UnitUsed(**{**unit_used, "box": None if unit_used["box"] is None else Box(*unit_used["box"])}),
            anchors=[tuple(anchor) for anchor in used["anchors"]],
        )
        self.unit = unit
        self.warnings: list[str] = warnings + raw["warnings"]
        self._whole = RegionStats(**raw["whole"])

    def region(self, x: int = 0, y: int = 0, width: Optional[int] = None, height: Optional[int] = None) -> RegionStats:
        """The statistics of a box of the picture, as thermal-grid --region X,Y,W,H prints them.

        Without arguments, the whole picture (thermal-grid's region "all").
        width and height default to the rest of the picture from x and y.

        >>> r.region(110, 70, 100, 70).mean
        >>> r.region().median
        """
        box = _box(
            (x, y, self.width - x if width is None else width, self.height - y if height is None else height),
            "region",
        )
        if box.x + box.width > self.width or box.y + box.height > self.height:
            raise ValueError(
                f"region {tuple(box)}: the region is not inside the picture ({self.width} x {self.height})"
            )
        if tuple(box) == (0, 0, self.width, self.height):
            return self._whole
        if self.celsius is None or self.flags is None:
            raise ValueError("region: needs the celsius and flags planes (read with planes= holding both)")
        return RegionStats(**_thermalgrid.region(self.celsius, self.flags, *box))

    def __repr__(self) -> str:
        source = self.file if self.file is not None else "pixels"
        return (
            f"<thermalgrid.Reading of {source}: {self.width} x {self.height}, "
            f"{self.range.top:g} .. {self.range.bottom:g} {self.unit} ({self.range.source}), bar {self.bar.source}>"
        )


_PLANES = tuple(_thermalgrid.PLANES)
_DEFAULT_RANGE = {False: (37.0, 24.0, "37 .. 24 °C"), True: (98.6, 75.2, "98.6 .. 75.2 °F")}


def _integer(value, parameter: str) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{parameter}: expected an integer, got {value!r}")
    return int(value)


def _number(value, parameter: str) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{parameter}: expected a number, got {value!r}")
    if not math.isfinite(value):
        raise ValueError(f"{parameter}: expected a finite number, got {value!r}")
    return float(value)


def _flag(value, parameter: str) -> bool:
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{parameter}: expected True or False, got {value!r}")
    return bool(value)


def _box(value, parameter: str) -> Box:
    if isinstance(value, (str, bytes)) or not isinstance(value, Sequence) or len(value) != 4:
        raise TypeError(f"{parameter}: expected (x, y, width, height), got {value!r}")
    x, y, width, height = (_integer(part, parameter) for part in value)
    if x < 0 or y < 0 or width < 1 or height < 1:
        raise ValueError(
            f"{parameter}: expected x and y of at least 0 and a width and height of at least 1, got {tuple(value)}"
        )
    return Box(x, y, width, height)


def _pixels(array: np.ndarray, parameter: str) -> np.ndarray:
    if array.dtype != np.uint8 or array.ndim != 3 or array.shape[2] != 3:
        raise ValueError(f"{parameter}: expected an (H, W, 3) uint8 array of RGB pixels, got {array.dtype} {array.shape}")
    # Rows may lie apart (a crop of a wider picture); pixels and channels must
    # be packed to be read in place, else they are packed into a copy.
    if array.strides[2] != 1 or array.strides[1] != 3 or array.strides[0] < 3 * array.shape[1]:
        array = np.ascontiguousarray(array)
    return array


def _colormap(colormap, warnings: list[str]) -> np.ndarray:
    if isinstance(colormap, np.ndarray):
        colors = colormap
        if colors.dtype != np.uint8 or colors.ndim != 2 or colors.shape[1] != 3 or colors.shape[0] < 2:
            raise ValueError(
                f"colormap: expected a file or a (rows, 3) uint8 array of at least two rows, hottest first, "
                f"got {colors.dtype} {colors.shape}"
            )
        return colors
    colors, warning = _thermalgrid.colormap(_path(colormap, "colormap"))
    if warning:
        warnings.append(f"colormap {os.fsdecode(colormap)}: {warning}")
    return colors


class _Plan(NamedTuple):
    """The arguments of read() and read_video() checked, named as the extension takes them."""

    bar: str  # "found", "box", "cut" or "colors"
    bar_box: Optional[tuple[int, int, int, int]]
    bar_colors: Optional[np.ndarray]
    reversed: Optional[bool]
    range: str  # "read", "given" or "default"
    top: float
    bottom: float
    printed_unit: str  # "C", "F" or ""
    fahrenheit: bool
    calibrate: list[tuple[int, int, float, str]]
    interpolate: bool
    max_distance: float
    planes: int

    @property
    def unit(self) -> str:
        return "°F" if self.fahrenheit else "°C"


def _plan(bar, range, colormap, top, bottom, printed_unit, fahrenheit, calibrate, interpolate, max_distance,
          bar_reversed, bar_unchecked, planes, warnings: list[str]) -> _Plan:
    fahrenheit = _flag(fahrenheit, "fahrenheit")
    bar_reversed = _flag(bar_reversed, "bar_reversed")
    bar_unchecked = _flag(bar_unchecked, "bar_unchecked")
    interpolate = _flag(interpolate, "interpolate")

    # The bar.
    bar_box = bar_colors = None
    if colormap is not None:
        if bar is not None:
            raise ValueError("bar and colormap: give the bar on the picture or a colour map, not both")
        if bar_reversed:
            raise ValueError("bar_reversed goes with bar, not colormap")
        bar_colors = _colormap(colormap, warnings)
        bar_source = "colors"
    elif bar is None or (isinstance(bar, str) and bar == "auto"):
        bar_source = "found"
    elif isinstance(bar, str):
        raise ValueError(f"bar: expected \"auto\" or (x, y, width, height), got {bar!r}")
    else:
        bar_box = tuple(_box(bar, "bar"))
        bar_source = "cut" if bar_unchecked else "box"
    if bar_unchecked and bar_box is None:
        raise ValueError("bar_unchecked goes with bar=(x, y, width, height)")

    # The range.
    if range is not None and range != "auto":
        raise ValueError(f"range: expected \"auto\" or None, got {range!r}")
    if top is not None:
        top = _number(top, "top")
    if bottom is not None:
        bottom = _number(bottom, "bottom")
    on_picture = bar_colors is None
    if range == "auto" and not on_picture:
        raise ValueError("range=\"auto\" reads the numbers beside a bar on the picture: it goes with bar, not colormap")
    if range == "auto" and (top is not None or bottom is not None):
        raise ValueError("range=\"auto\" reads top and bottom off the picture: give one or the other")
    if (top is None) != (bottom is None):
        given, missing = ("top", "bottom") if bottom is None else ("bottom", "top")
        neither = (
            "neither to read the range off the picture"
            if on_picture
            else f"neither for the window's {_DEFAULT_RANGE[fahrenheit][2]}"
        )
        raise ValueError(f"{given} without {missing}: give both ends of the range, or {neither}")
    if top is not None:
        range_source = "given"
    elif on_picture:
        range_source, top, bottom = "read", 0.0, 0.0
    else:
        range_source = "default"
        top, bottom, text = _DEFAULT_RANGE[fahrenheit]
        warnings.append(f"colormap without top and bottom: the picture is read with the window's range, {text}, "
                        "not its camera's")
    if range_source == "read" and bar_source == "found" and bar_reversed:
        raise ValueError(
            "bar_reversed does not go with bar=\"auto\" when the range is read off the picture: the printed "
            "numbers say which end is hot (give top and bottom to read with the hot end you say)"
        )
    if printed_unit is not None:
        if printed_unit not in ("C", "F"):
            raise ValueError(f"printed_unit: expected \"C\" or \"F\", got {printed_unit!r}")
        if range_source != "read":
            raise ValueError(
                "printed_unit is the unit of numbers read off the picture: top and bottom are in the reading's unit"
                if range_source == "given"
                else "printed_unit is the unit of numbers read beside a bar on the picture: it goes with bar, "
                "not colormap"
            )

    # The readings.
    if isinstance(calibrate, (str, bytes)) or not isinstance(calibrate, Iterable):
        raise TypeError(f"calibrate: expected a list of (x, y, temperature), got {calibrate!r}")
    points = []
    for point in calibrate:
        if isinstance(point, (str, bytes)) or not isinstance(point, Sequence) or len(point) != 3:
            raise TypeError(f"calibrate: expected (x, y, temperature) for each point, got {point!r}")
        x, y = (_integer(part, "calibrate") for part in point[:2])
        if x < 0 or y < 0:
            raise ValueError(f"calibrate: expected x and y of at least 0, got {tuple(point)}")
        temperature = _number(point[2], "calibrate")
        points.append((x, y, temperature, f"({x}, {y}, {temperature:g})"))
    if max_distance is None:
        limit = math.inf
    else:
        limit = _number(max_distance, "max_distance")
        if limit < 0:
            raise ValueError(f"max_distance: expected a distance of at least 0, got {max_distance!r}")
    if isinstance(planes, str) or not isinstance(planes, Iterable):
        raise TypeError(f"planes: expected names of planes, of {', '.join(_PLANES)}, got {planes!r}")
    plane_bits = 0
    for name in planes:
        if name not in _thermalgrid.PLANES:
            raise ValueError(f"planes: {name!r} is none of {', '.join(_PLANES)}")
        plane_bits |= _thermalgrid.PLANES[name]
    return _Plan(bar_source, bar_box, bar_colors, True if bar_reversed else None, range_source, top, bottom,
                 printed_unit or "", fahrenheit, points, interpolate, limit, plane_bits)


def _threads(threads) -> int:
    if threads is None:
        return 0
    threads = _integer(threads, "threads")
    if threads < 1:
        raise ValueError(f"threads: expected at least 1, got {threads}")
    return threads


def read(
    source,
    *,
    bar=None,
    range: Optional[str] = None,
    colormap=None,
    top: Optional[float] = None,
    bottom: Optional[float] = None,
    printed_unit: Optional[str] = None,
    fahrenheit: bool = False,
    calibrate: Iterable[tuple[int, int, float]] = (),
    interpolate: bool = False,
    max_distance: Optional[float] = None,
    bar_reversed: bool = False,
    bar_unchecked: bool = False,
    planes: Iterable[str] = _PLANES,
    threads: Optional[int] = None,
) -> Reading:
    """Read every pixel's temperature off a false-colour thermal picture, as thermal-grid does.

    The keyword arguments are thermal-grid's options without their dashes; the
    numbers are thermal-grid's to the last bit.

    source         a picture file (BMP, JPEG, PNG or TIFF), e.g. ``tg.read("pic.jpg")``, or its
                   pixels, an (H, W, 3) uint8 array, red first, e.g. ``tg.read(tg.load("pic.jpg"))``;
                   an array whose pixels lie packed (any C-contiguous one) is read in place
    bar            where the colour bar is: "auto" finds it on the picture (the default without
                   colormap), e.g. ``bar="auto"``; or its box, e.g. ``bar=(289, 77, 20, 100)``,
                   which must hold a bar by the tests "auto" finds one by, its frame trimmed
    range          "auto": read the numbers printed beside the bar's ends (what a bar on the
                   picture does without top and bottom), e.g. ``range="auto"``
    colormap       the bar as a colour map in the window's form instead of one on the picture: a
                   BMP with one pixel row per temperature step, hottest at the top, e.g.
                   ``colormap="ColorMap.bmp"``, or its rows as a (rows, 3) uint8 array; without
                   top and bottom it reads with the window's 37 .. 24 °C, and says so in warnings
    top, bottom    the temperatures of the bar's hot and cold ends, both or neither, in the
                   reading's unit, e.g. ``top=40, bottom=20``
    printed_unit   "C" or "F": the unit of printed numbers that carry none, e.g. ``printed_unit="F"``
    fahrenheit     read in °F: top, bottom, calibrate and every output, e.g. ``fahrenheit=True``
    calibrate      points of known temperature, (x, y, temperature) each: the row-to-temperature
                   map runs piecewise linear through them, e.g. ``calibrate=[(120, 40, 31.5)]``
    interpolate    read between the matched bar row and its nearer neighbour, e.g.
                   ``interpolate=True``
    max_distance   a pixel farther than this from every bar row (RGB units) has no reading (NaN,
                   FLAG_NO_READING), e.g. ``max_distance=30``
    bar_reversed   the bar's hot end is the bottom (or the left), e.g. ``bar_reversed=True``
    bar_unchecked  read the box given as bar as it is, every row, without the tests of a bar,
                   e.g. ``bar=(289, 77, 20, 100), bar_unchecked=True``
    planes         the planes to compute, of "celsius", "distance", "row" and "flags" (all by
                   default), e.g. ``planes=("celsius",)`` for the temperatures alone
    threads        the threads one picture is read on: by default the machine's, as thermal-grid
                   reads one picture, shared among the calls reading at the same time (threads
                   of your own each reading a picture get one each); e.g. ``threads=1``

    Returns a Reading: .celsius, .distance, .row, .flags, .bar, .range, .unit, .warnings and
    .region(x, y, w, h). Raises PictureError (thermal-grid's message) for a picture that cannot
    be read as asked, ValueError or TypeError naming the argument for one that is wrong.

    >>> r = tg.read("pic.jpg", bar="auto", range="auto")
    >>> r.celsius[135, 130], r.range.top, r.range.bottom, r.unit
    >>> tg.read("pic.bmp", bar=(289, 77, 20, 100), top=37, bottom=24, max_distance=30).region(110, 70, 100, 70)
    """
    warnings: list[str] = []
    path = pixels = None
    if isinstance(source, np.ndarray):
        pixels = _pixels(source, "source")
    else:
        try:
            path = os.fsencode(source)
        except TypeError:
            raise TypeError(
                "source: expected a file name (str, bytes or os.PathLike) or an (H, W, 3) uint8 array, "
                f"got {type(source).__name__}"
            ) from None
    plan = _plan(bar, range, colormap, top, bottom, printed_unit, fahrenheit, calibrate, interpolate, max_distance,
                 bar_reversed, bar_unchecked, planes, warnings)
    threads = _threads(threads)
    raw = _thermalgrid.read(path, pixels, **plan._asdict(), threads=threads)
    return Reading(raw, None if path is None else os.fsdecode(path), plan.unit, warnings)


# --- read_video ---------------------------------------------------------------

class FrameReading(Reading):
    """One frame's reading: a Reading (its planes, bar, range, region()) with the frame's number and time.

    frame  the frame's number, 0 for the video's first, counted by the frame rate
    time   seconds from the video's first frame
    """

    __slots__ = ("frame", "time")

    def __init__(self, raw: dict, file: Optional[str], unit: str, warnings: list[str]):
        super().__init__(raw, file, unit, warnings)
        self.frame: int = raw["frame"]
        self.time: float = raw["time"]

    def __repr__(self) -> str:
        return (
            f"<thermalgrid.FrameReading of {self.file} frame {self.frame} ({self.time:.3f} s): "
            f"{self.width} x {self.height}, {self.range.top:g} .. {self.range.bottom:g} {self.unit} "
            f"({self.range.source}), bar {self.bar.source}>"
        )


class LeftOutFrame(NamedTuple):
    """A frame that was not read, and why: thermal-grid's reason for it.

    why is "no_bar" (no bar found, none placed before), "bar_gone" (the bar is
    no longer at box, and none was found), "end_unplaced" (the bar found at
    box goes on past one of its ends, where the frame does not say it ends),
    "no_range" (the numbers beside the bar could not be read) or "no_unit"
    (their unit could not be settled, as read() refuses a picture's: reason
    says what to give).
    """

    frame: int
    time: float
    why: str
    box: Optional[Box]
    reason: str


class VideoInfo(NamedTuple):
    """The video stream as its file states it; duration is NaN and frames 0 where the file does not say."""

    container: str
    codec: str
    width: int
    height: int
    frame_rate: float
    duration: float
    frames: int
    expected: int  # about how many frames the selection takes, 0 when the file does not say


class VideoEnd(NamedTuple):
    """How the read ended: the end of the file or the end time, or a file cut short, and where, in words."""

    cut_short: bool
    text: str


class Video:
    """A video's frame readings, one at a time: iterate over it for FrameReadings, in order.

    Frames that could not be read are not yielded; they are in left_out as
    they are met. warnings holds the damaged frames skipped and, once the
    last frame is read, a cut-short end; end says how the read ended (None
    until then). A frame that stops the read (the bar's box off it, say)
    raises PictureError, with its frame and time, and ends the iteration.
    close() (or leaving a with block) stops the reading threads early.
    """

    def __init__(self, video, file: str, unit: str, warnings: list[str]):
        self._video = video
        self.file = file
        self.unit = unit
        self._plan_warnings = list(warnings)
        self.info = VideoInfo(**video.info())
        self.warnings: list[str] = list(warnings)
        self.left_out: list[LeftOutFrame] = []
        self.end: Optional[VideoEnd] = None
        self._closed = False
        self._ending = threading.Lock()  # the end is taken once, whichever thread meets it

    def __iter__(self) -> "Video":
        return self

    def __next__(self) -> FrameReading:
        while not self._closed:
            try:
                got = self._video.next()
            finally:
                self.warnings += self._video.take_warnings()
            if got is None:
                self._finish()
                raise StopIteration
            kind, raw = got
            if kind == "read":
                return FrameReading(raw, self.file, self.unit, self._plan_warnings)
            box = raw["box"]
            self.left_out.append(LeftOutFrame(raw["frame"], raw["time"], raw["why"],
                                              None if box is None else Box(*box), raw["reason"]))
        raise StopIteration

    def _finish(self) -> None:
        with self._ending:
            if self.end is not None or self._closed:
                return
            self.end = VideoEnd(*self._video.end())
            if self.end.cut_short:
                self.warnings.append(self.end.text)

    @property
    def bar_searches(self) -> int:
        """How often the bar was looked for so far, the first frame's search included."""
        return self._video.searches()[0]

    @property
    def range_reads(self) -> int:
        """How often the numbers printed beside the bar were read so far."""
        return self._video.searches()[1]

    def close(self) -> None:
        """Stops reading: the threads end and the file is let go; no frame comes after (end stays as it was)."""
        self._closed = True
        self._video.close()

    def __enter__(self) -> "Video":
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def __repr__(self) -> str:
        info = self.info
        return f"<thermalgrid.Video {self.file}: {info.codec} {info.width} x {info.height}, {info.frame_rate:g} fps>"


def _every(every) -> tuple[int, float]:
    """every= as (frames, seconds): an integer of frames, or a time step "0.5s" as thermal-grid's --every takes."""
    if isinstance(every, str):
        text = every[:-1] if every.endswith("s") else None
        try:
            step = float(text) if text is not None else None
        except ValueError:
            step = None
        if step is not None and math.isfinite(step) and step > 0:
            return 1, step
        try:
            frames = int(every, 10)
        except ValueError:
            frames = 0
        if frames < 1:
            raise ValueError(f"every: expected a frame count like 5 or a time step like \"0.5s\", got {every!r}")
        return frames, 0.0
    if isinstance(every, bool) or not isinstance(every, numbers.Integral):
        raise TypeError(f"every: expected a frame count like 5 or a time step like \"0.5s\", got {every!r}")
    if every < 1:
        raise ValueError(f"every: expected a frame count of at least 1, got {every!r}")
    return int(every), 0.0


def _seconds(value, parameter: str, default: float) -> float:
    if value is None:
        return default
    seconds = _number(value, parameter)
    if seconds < 0:
        raise ValueError(f"{parameter}: expected a time of at least 0 seconds, got {value!r}")
    return seconds


def read_video(
    source: Path,
    *,
    bar=None,
    range: Optional[str] = None,
    colormap=None,
    top: Optional[float] = None,
    bottom: Optional[float] = None,
    printed_unit: Optional[str] = None,
    fahrenheit: bool = False,
    calibrate: Iterable[tuple[int, int, float]] = (),
    interpolate: bool = False,
    max_distance: Optional[float] = None,
    bar_reversed: bool = False,
    bar_unchecked: bool = False,
    every=1,
    start: Optional[float] = None,
    end: Optional[float] = None,
    planes: Iterable[str] = _PLANES,
    threads: Optional[int] = None,
) -> Video:
    """Read a false-colour thermal video frame by frame, as thermal-grid reads one: an iterator of FrameReadings.

    Each frame is read as read() reads a picture, with the same keyword
    arguments, thermal-grid's options without their dashes, and the same
    numbers as thermal-grid's on the same video, to the last bit. The bar is
    found (or cut from the box given) on the first frame read and checked on
    every later one at its place: where it moved, vanished or changed its
    colours it is looked for again, and a frame on which it is not found is
    left out, never read against a stale bar. A range read off the frames is
    read again where its printed numbers changed; a frame whose range cannot
    be read is left out. The numbers are taken in a unit as read() takes a
    picture's: the one printed beside the bar, else printed_unit, else the one
    the frame prints elsewhere; a frame whose unit none of these settles is
    left out, never read in a unit guessed.

    source         a video file (MP4, MOV, MKV, AVI; whatever FFmpeg's libraries decode), chosen by
                   its content, e.g. ``tg.read_video("flight.mp4")``
    bar            "auto" finds the bar on the first frame (the default without colormap), e.g.
                   ``bar="auto"``; or its box, e.g. ``bar=(304, 72, 10, 96)``, as read()'s
    range          "auto": read the numbers printed beside the bar's ends, on the first frame and
                   again where they change, e.g. ``range="auto"``
    colormap       the bar as a colour map instead of one on the frames, as read()'s, e.g.
                   ``colormap="ColorMap.bmp"``
    top, bottom    the temperatures of the bar's hot and cold ends, both or neither, e.g.
                   ``top=37, bottom=24``
    printed_unit   "C" or "F": the unit of printed numbers that carry none, checked against the
                   units the frames print, e.g. ``printed_unit="F"``
    fahrenheit     read in °F, e.g. ``fahrenheit=True``
    calibrate      points of known temperature, (x, y, temperature) each, as read()'s, e.g.
                   ``calibrate=[(120, 40, 31.5)]``
    interpolate    read between the matched bar row and its nearer neighbour, e.g.
                   ``interpolate=True``
    max_distance   no reading farther than this from every bar row (RGB units), e.g.
                   ``max_distance=30``
    bar_reversed   the bar's hot end is the bottom (or the left), e.g. ``bar_reversed=True``
    bar_unchecked  read the box given as bar as it is, e.g. ``bar=(304, 72, 10, 96), bar_unchecked=True``
    every          read every Nth frame, e.g. ``every=5``, or the first frame at or after every step
                   of T seconds from start, e.g. ``every="0.5s"`` (default: every frame)
    start          read from this time on, in seconds, e.g. ``start=12.5``
    end            read up to this time, in seconds, e.g. ``end=90``
    planes         the planes of each frame, of "celsius", "distance", "row" and "flags" (all by
                   default), e.g. ``planes=("celsius",)``
    threads        the decoder's threads (all the machine's by default), and frames matched on
                   half as many more, each on a thread of its own, e.g. ``threads=4``

    Returns a Video: iterate over it for FrameReadings (.frame, .time, and all of a Reading:
    .celsius, .distance, .row, .flags, .bar, .range, .region(x, y, w, h)); each owns its arrays.
    Video.left_out lists the frames not read with thermal-grid's reasons, Video.warnings the
    damaged frames skipped and a file cut short, Video.end how the read ended, Video.info the
    stream. The interpreter's lock is released while a frame is read. Raises VideoError (a
    PictureError) for a file that is no video, PictureError for one that cannot be read and for
    a frame that stops the read, ValueError or TypeError naming the argument for one that is
    wrong.

    >>> video = tg.read_video("flight.mp4", bar="auto", range="auto", every="0.5s")
    >>> for frame in video:
    ...     print(frame.frame, frame.time, frame.region(40, 30, 120, 90).mean)
    >>> video.left_out, video.warnings, video.end
    >>> stack = np.stack([f.celsius for f in tg.read_video("flight.mp4", bar=(304, 72, 10, 96), top=37, bottom=24)])
    """
    try:
        path = os.fsencode(source)
    except TypeError:
        raise TypeError(
            f"source: expected a video file's name (str, bytes or os.PathLike), got {type(source).__name__}"
        ) from None
    warnings: list[str] = []
    plan = _plan(bar, range, colormap, top, bottom, printed_unit, fahrenheit, calibrate, interpolate, max_distance,
                 bar_reversed, bar_unchecked, planes, warnings)
    every_frames, every_seconds = _every(every)
    start = _seconds(start, "start", 0.0)
    end = _seconds(end, "end", math.inf)
    if not end > start:
        raise ValueError(f"end must be after start (they are {end:g} and {start:g} s)")
    arguments = plan._asdict()
    video = _thermalgrid.read_video(path, **arguments, every_frames=every_frames, every_seconds=every_seconds,
                                    start=start, end=end, threads=_threads(threads))
    return Video(video, os.fsdecode(path), plan.unit, warnings)
