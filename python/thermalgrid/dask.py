"""Surveys of many pictures on Dask: on this machine's cores or on a cluster.

Each partition of pictures is one task, read by ``thermalgrid.read`` on
whichever worker Dask gives it to, with the same keyword options; the
pictures' files must be readable there under the names given. Nothing is read until the collection is
computed, on the scheduler in use (Dask's threads by default, or a
``distributed.Client``'s cluster once one is made):

>>> from distributed import Client
>>> import thermalgrid.dask as tgd
>>> client = Client("tcp://scheduler:8786")      # or Client(LocalCluster(n_workers=4))
>>> survey = tgd.read_many(paths, bar=(609, 96, 13, 288), top=37, bottom=24,
...                        regions=[(40, 40, 400, 300)])
>>> failed = survey.filter(lambda s: not s["ok"]).pluck("error").compute()
>>> stack = tgd.grids(paths, bar="auto")          # pictures x H x W, float32 °C
>>> hottest = stack.max(axis=(1, 2)).compute()
>>> table = tgd.regions(paths, [(0, 0, 100, 80)], bar="auto").compute()
"""

from __future__ import annotations

import math
import os
from typing import Any, Iterable, Optional, Sequence, Tuple

import dask.array as da
import dask.bag as db
import dask.dataframe as dd
import numpy as np
import pandas as pd
from dask.base import tokenize
from dask.highlevelgraph import HighLevelGraph

import thermalgrid as tg

from . import _thermalgrid

__all__ = ["grids", "read_many", "regions"]

Box = Tuple[int, int, int, int]
Point = Tuple[int, int]

# The statistics of a region, as thermal-grid's JSON names them.
STATISTICS = ("count", "no_reading", "far", "min", "max", "mean", "median", "standard_deviation")
_COUNTS = ("count", "no_reading", "far")


def read_many(
    paths: Iterable, *, at: Sequence[Point] = (), regions: Sequence[Box] = (), batch: Optional[int] = None, **options: Any
) -> db.Bag:
    """A bag of one summary per picture, in the order given; a picture that fails is a record too.

    paths: the pictures' files (str, bytes or os.PathLike), e.g. a list of a
    survey's JPEGs. at: points (x, y) to read on each picture, e.g.
    ``at=[(120, 40)]``. regions: boxes (x, y, w, h) whose statistics each
    summary holds, e.g. ``regions=[(0, 0, 100, 80)]``; without points and
    boxes, the whole picture's, as thermal-grid gives. batch: pictures per
    task and partition (by default as many as make about 100 partitions, as
    dask.bag.from_sequence parts a sequence; 1 makes each picture a task of
    its own). options: tg.read's keyword options, the same for every
    picture, e.g. ``bar="auto", range="auto"``; threads is 1 unless given
    (Dask's workers are the parallelism), and the planes are the ones the
    summary needs.

    A summary is a dict of plain values, JSON's kinds alone (so that
    ``.map(json.dumps)`` writes it): file, ok, width, height, bar and range
    (tg.Reading's, each a dict of its fields, the bar's colours as "#rrggbb"
    strings, hot end first), unit, warnings, points (x, y,
    temperature, row, distance, flags, as the planes hold them: float32
    values, where thermal-grid's JSON prints a point's double) and regions
    (box and the statistics of STATISTICS). A picture that fails
    (tg.PictureError, or a point or box off it) is {"file", "ok": False,
    "error": its message}: a survey never loses a picture to another's
    fault. A bad option fails the whole computation instead, as it fails
    every picture alike.

    >>> summaries = read_many(paths, bar="auto", regions=[(0, 0, 100, 80)]).compute()
    >>> [s["error"] for s in summaries if not s["ok"]]
    """
    paths, options = _listed(paths), _options(options)
    points = [_point(point) for point in at]
    boxes = [_box(box) for box in regions]
    # One task a partition, holding its paths: the graph from_sequence and
    # map make holds each partition's paths as a task of its own, which costs
    # the scheduler as much again as the reading of a small picture.
    batch = _batch(batch, len(paths))
    parts = [paths[start : start + batch] for start in range(0, len(paths), batch)] or [[]]
    name = "thermalgrid-read-many-" + tokenize(parts, points, boxes, options)
    layer = {(name, index): (_summaries, part, points, boxes, options) for index, part in enumerate(parts)}
    return db.Bag(HighLevelGraph.from_collections(name, layer, dependencies=[]), name, len(parts))


def grids(paths: Iterable, **options: Any) -> da.Array:
    """A lazy stack of the pictures' temperature grids: pictures x H x W float32 °C, one chunk a picture.

    paths: the pictures' files, all of one size as read (a picture stored
    turned counts as shown). options: tg.read's keyword options, e.g.
    ``bar="auto", max_distance=20``. NaN where a pixel has no reading.

    The size of each picture is read from its header where its kind allows
    (BMP, PNG, JPEG, TIFF), else from its decode, on the scheduler in use
    before this returns; a picture of another size than the first raises
    ValueError naming it. Computing a chunk of a picture that cannot be read
    raises its tg.PictureError: read_many keeps such pictures as records.

    >>> stack = grids(paths, bar=(609, 96, 13, 288), top=37, bottom=24)
    >>> stack.mean(axis=0).compute()          # the survey's mean grid
    """
    paths, options = _listed(paths), _options(options)
    if not paths:
        raise ValueError("paths: no pictures to stack")
    sizes = db.from_sequence(paths, partition_size=_SIZES_PER_TASK).map(_size).compute()
    first = sizes[0]
    for path, size in zip(paths, sizes):
        if size != first:
            raise ValueError(
                f"{_name(path)}: {size[1]} x {size[0]} pixels, not the {first[1]} x {first[0]} of "
                f"{_name(paths[0])}: a stack holds pictures of one size (read_many and regions take any)"
            )
    height, width = first
    name = "thermalgrid-grid-" + tokenize(paths, options)
    layer = {(name, index, 0, 0): (_grid, path, first, options) for index, path in enumerate(paths)}
    graph = HighLevelGraph.from_collections(name, layer, dependencies=[])
    return da.Array(graph, name, chunks=((1,) * len(paths), (height,), (width,)), dtype=np.float32)


def regions(paths: Iterable, boxes: Sequence[Box], *, batch: Optional[int] = None, **options: Any) -> dd.DataFrame:
    """A dataframe of the boxes' statistics: a row per picture and box, in the order given.

    paths: the pictures' files. boxes: (x, y, w, h) each, e.g.
    ``[(0, 0, 100, 80), (110, 70, 100, 70)]``. batch: pictures per
    partition, as read_many's. options: tg.read's keyword options.

    Columns: file, x, y, width, height, then STATISTICS (count, no_reading,
    far, min, max, mean, median, standard_deviation, °C or the unit read),
    and error: None, or the message of a picture that failed, whose rows
    have no statistics (<NA> counts, NaN values) but are kept.

    >>> table = regions(paths, [(0, 0, 100, 80)], bar="auto").compute()
    >>> table.groupby("file")["max"].max()
    """
    boxes = [_box(box) for box in boxes]
    if not boxes:
        raise ValueError("boxes: no region given")
    meta = pd.DataFrame(
        {
            "file": pd.Series(dtype=object),
            **{column: pd.Series(dtype="int64") for column in ("x", "y", "width", "height")},
            # pandas' integers with a missing value: a failed picture's counts
            **{column: pd.Series(dtype="Int64" if column in _COUNTS else "float64") for column in STATISTICS},
            "error": pd.Series(dtype=object),
        }
    )
    rows = read_many(paths, regions=boxes, batch=batch, **options).map(_region_rows, boxes).flatten()
    return rows.to_dataframe(meta=meta)


# ---- what each task runs ----

_SIZES_PER_TASK = 256  # a header costs microseconds: tasks of many of them


def _summaries(paths: list, points: list, boxes: list, options: dict) -> list:
    return [_summary(path, points, boxes, options) for path in paths]


def _summary(path, points: list, boxes: list, options: dict) -> dict:
    # Only the planes the summary reads: the whole picture's statistics come
    # with every reading, a box's need the temperatures and flags, a point
    # every plane.
    planes = ("celsius", "distance", "row", "flags") if points else ("celsius", "flags") if boxes else ()
    try:
        reading = tg.read(path, **_per_task(options, planes=planes))
        summary = {
            "file": _name(path),
            "ok": True,
            "width": reading.width,
            "height": reading.height,
            "bar": _bar(reading.bar),
            "range": _plain(reading.range),
            "unit": _plain(reading.unit),
            "warnings": _plain(reading.warnings),
            "points": [_point_reading(reading, x, y) for x, y in points],
            # Without points and boxes, the whole picture is the region, as
            # in thermal-grid; its statistics come with the reading.
            "regions": [_region(reading, box) for box in boxes or ([] if points else [_whole(reading)])],
        }
    except (tg.PictureError, _OffPicture) as error:
        # One picture's report: its message, as thermal-grid names a failed picture.
        return {"file": _name(path), "ok": False, "error": getattr(error, "message", None) or str(error)}
    return summary


class _OffPicture(ValueError):
    """A point or box given for every picture that one picture does not hold."""


def _bar(bar) -> dict:
    plain = _plain(bar)
    # Not a list of three numbers a row: a survey's summaries hold a few
    # hundred rows each, and the client took twenty times as long to unpickle
    # them, its collector going over every list made (measured), a third of
    # a four-worker cluster's time on 500 small pictures.
    plain["colors"] = [f"#{red:02x}{green:02x}{blue:02x}" for red, green, blue in bar.colors.tolist()]
    return plain


def _point_reading(reading, x: int, y: int) -> dict:
    if not (x < reading.width and y < reading.height):
        raise _OffPicture(f"at ({x}, {y}): the point is not on the picture ({reading.width} x {reading.height})")
    return {
        "x": x,
        "y": y,
        "temperature": float(reading.celsius[y, x]),
        "row": int(reading.row[y, x]),
        "distance": float(reading.distance[y, x]),
        "flags": int(reading.flags[y, x]),
    }


def _region(reading, box: Box) -> dict:
    x, y, w, h = box
    if x + w > reading.width or y + h > reading.height:
        raise _OffPicture(f"regions {box}: the box is not inside the picture ({reading.width} x {reading.height})")
    statistics = _plain(reading.region(x, y, w, h))
    return {"box": list(box), **{key: statistics[key] for key in STATISTICS}}


def _whole(reading) -> Box:
    return 0, 0, reading.width, reading.height


def _region_rows(summary: dict, boxes: list) -> list:
    rows = []
    for index, box in enumerate(boxes):
        row = {"file": summary["file"], "x": box[0], "y": box[1], "width": box[2], "height": box[3]}
        if summary["ok"]:
            statistics = summary["regions"][index]
            row.update({key: statistics[key] for key in STATISTICS}, error=None)
        else:
            row.update({key: None if key in _COUNTS else math.nan for key in STATISTICS}, error=summary["error"])
        rows.append(row)
    return rows


def _size(path) -> Tuple[int, int]:
    if isinstance(path, np.ndarray):
        return tuple(path.shape[:2])
    # The header, as the readers read it, costs the reading of the file where
    # the decode costs the whole picture; where it does not say, the decode
    # does (or reports the file).
    size = _thermalgrid.shown_size(tg._path(path))
    return size if size is not None else tuple(tg.load(path).shape[:2])


def _grid(path, size: Tuple[int, int], options: dict) -> np.ndarray:
    celsius = tg.read(path, **_per_task(options, planes=("celsius",))).celsius
    if celsius.shape != size:
        # The header said another size than the decode: the stack's shape
        # was promised from the header.
        raise ValueError(
            f"{_name(path)}: read as {celsius.shape[1]} x {celsius.shape[0]} pixels where its header "
            f"says {size[1]} x {size[0]}"
        )
    return celsius[np.newaxis]


def _per_task(options: dict, planes) -> dict:
    """tg.read's options for one task: one thread unless the caller chose
    otherwise, as Dask gives each task one (its workers' threads are the
    parallelism), and the planes the task needs."""
    return {"threads": 1, **options, "planes": planes}


# ---- arguments and values ----


def _listed(paths: Iterable) -> list:
    if isinstance(paths, (str, bytes, os.PathLike, np.ndarray)):
        raise TypeError(f"paths: expected a sequence of pictures, got one {type(paths).__name__}")
    return list(paths)


def _options(options: dict) -> dict:
    if "planes" in options:
        raise TypeError("planes: each of read_many, grids and regions reads the planes it needs")
    return options


# As dask.bag.from_sequence parts a sequence by default: in about 100
# partitions, enough for a cluster's workers to share, few enough that the
# scheduler's cost of a task (a few milliseconds, the reading of a small
# picture) is spread over several pictures.
_PARTITIONS = 100


def _batch(batch: Optional[int], count: int) -> int:
    if batch is None:
        return max(1, math.ceil(count / _PARTITIONS))
    if not isinstance(batch, int) or isinstance(batch, bool) or batch < 1:
        raise ValueError(f"batch: expected a whole number of pictures, at least 1, got {batch!r}")
    return batch


def _point(point) -> Point:
    return _integers(point, 2, "at", "(x, y)")


def _box(box) -> Box:
    x, y, w, h = _integers(box, 4, "regions", "(x, y, w, h)")
    if w < 1 or h < 1:
        raise ValueError(f"regions: a box {box!r} holds no pixel")
    return x, y, w, h


def _integers(values, count: int, parameter: str, form: str) -> tuple:
    try:
        numbers = tuple(int(value) for value in values if int(value) == value)
    except (TypeError, ValueError):
        numbers = ()
    if len(numbers) != count or min(numbers) < 0:
        raise ValueError(f"{parameter}: expected {form}, non-negative whole numbers, got {values!r}")
    return numbers


def _name(path) -> str:
    if isinstance(path, np.ndarray):
        return f"pixels {path.shape[1]} x {path.shape[0]}"
    return os.fsdecode(os.fspath(path))


def _plain(value):
    """tg's results as JSON's kinds of value: dicts, lists, numbers, strings and None."""
    if hasattr(value, "_asdict"):  # tg's NamedTuples: BarUsed, RangeUsed, Box, RegionStats, ...
        return {key: _plain(item) for key, item in value._asdict().items()}
    if isinstance(value, (list, tuple)):
        return [_plain(item) for item in value]
    if isinstance(value, (np.generic, np.ndarray)):  # the bar's colours
        return value.tolist()
    return value
