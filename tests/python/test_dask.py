"""thermalgrid.dask on a LocalCluster of two worker processes: a survey of 200
pictures read there gives thermal-grid's own summaries, NPY grids and region
statistics, failures included; and the sizes read from pictures' headers."""

from __future__ import annotations

import json
import math
import os
import pathlib

import numpy as np
import pytest
from PIL import Image

import thermalgrid as tg
import thermalgrid.dask as tgd
from conftest import REAL_PICTURES, SAMPLE
from thermalgrid._thermalgrid import shown_size

BAR = (289, 77, 20, 100)  # the built-in picture's bar, frame included
OPTIONS = dict(bar=BAR, top=37, bottom=24)
GRID_OPTIONS = ["--bar", "289,77,20,100", "--top", "37", "--bottom", "24"]
POINTS = [(130, 135), (60, 40)]
BOXES = [(110, 70, 100, 70), (0, 0, 320, 240)]
BITMAPS, JPEGS = 150, 48  # and two that fail: 200 pictures
SCENE_WIDTH = 285  # the columns left of the bar and its printed numbers


@pytest.fixture(scope="module")
def survey(tmp_path_factory) -> list[str]:
    """Copies of the built-in picture with its scene moved about, as bitmaps
    (every colour a bar row's) and as JPEGs (colours between rows, some far
    from all), and two files that fail: text named .jpg, and a name of no file."""
    folder = tmp_path_factory.mktemp("survey")
    sample = tg.load(SAMPLE)
    paths = []
    for index in range(BITMAPS + JPEGS):
        pixels = sample.copy()
        pixels[:, :SCENE_WIDTH] = np.roll(sample[:, :SCENE_WIDTH], (index % 13, 7 * index), axis=(0, 1))
        kind = "bmp" if index < BITMAPS else "jpg"
        path = folder / f"picture-{index:03}.{kind}"
        Image.fromarray(pixels).save(path, **({"quality": 90} if kind == "jpg" else {}))
        paths.append(str(path))
    (folder / "text.jpg").write_text("not a picture")
    paths.insert(60, str(folder / "text.jpg"))
    paths.insert(120, str(folder / "missing.bmp"))
    return paths


@pytest.fixture(scope="module")
def expected(survey, run_grid, tmp_path_factory):
    """thermal-grid's own run over the survey: its JSON pictures by file, and the folder of its NPY grids."""
    grids = tmp_path_factory.mktemp("grids")
    points = [f"--at={x},{y}" for x, y in POINTS]
    boxes = [f"--region={','.join(map(str, box))}" for box in BOXES]
    run = run_grid(*GRID_OPTIONS, *points, *boxes, "--json", "--grid", grids, "--grid-format", "npy", *survey)
    assert run.status == 1, run.err  # the two that fail
    pictures = run.json()["pictures"]
    assert [picture["file"] for picture in pictures] == survey
    return {picture["file"]: picture for picture in pictures}, grids


@pytest.fixture(scope="module")
def client():
    """Two worker processes of one thread each: every task crosses a process boundary."""
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as connected:
        yield connected


def same_number(ours, theirs, grid: bool = False) -> bool:
    """Equal to the bit, as the JSON's shortest round-trip text holds it, or
    (grid) as the float32 grid holds it; None in the JSON for no value."""
    if theirs is None:
        return ours is None or math.isnan(ours)
    return ours == (np.float32(theirs) if grid else theirs)


def test_read_many_gives_thermal_grids_summaries_and_keeps_failures(client, survey, expected):
    pictures, _ = expected
    survey_bag = tgd.read_many(survey, at=POINTS, regions=BOXES, **OPTIONS)
    assert survey_bag.npartitions == 100  # two pictures a partition, as dask.bag parts a sequence
    summaries = survey_bag.compute()
    json.dumps(summaries)  # plain values, each picture's a JSON document as it stands
    assert [summary["file"] for summary in summaries] == survey
    failed = [summary for summary in summaries if not summary["ok"]]
    assert [summary["file"] for summary in failed] == [survey[60], survey[120]]
    for summary in summaries:
        theirs = pictures[summary["file"]]
        assert summary["ok"] == theirs["ok"]
        if not summary["ok"]:
            assert summary["error"] == theirs["error"]
            continue
        assert (summary["width"], summary["height"]) == (theirs["width"], theirs["height"])
        assert summary["warnings"] == theirs["warnings"]
        bar = summary["bar"]
        assert [bar["box"][key] for key in ("x", "y", "width", "height")] == theirs["bar"]["box"]
        if summary is summaries[0]:
            colors = tg.read(summary["file"], **OPTIONS).bar.colors
            assert bar["colors"] == ["#%02x%02x%02x" % tuple(row) for row in colors.tolist()]
        assert (bar["rows"], bar["trimmed_hot"], bar["trimmed_cold"]) == (
            theirs["bar"]["rows"], theirs["bar"]["trimmed"]["hot"], theirs["bar"]["trimmed"]["cold"])
        assert (summary["range"]["top"], summary["range"]["bottom"]) == (theirs["range"]["top"], theirs["range"]["bottom"])
        for ours, point in zip(summary["points"], theirs["points"], strict=True):
            assert (ours["x"], ours["y"], ours["row"]) == (point["x"], point["y"], point["row"])
            # A point is read off the grid: float32, as --grid writes it.
            assert same_number(ours["temperature"], point["temperature"], grid=True)
            assert same_number(ours["distance"], point["distance"], grid=True)
        for ours, region in zip(summary["regions"], theirs["regions"], strict=True):
            assert ours["box"] == region["box"]
            for key in tgd.STATISTICS:
                assert same_number(ours[key], region[key]), (summary["file"], region["box"], key)


def test_grids_stack_thermal_grids_npy_files_one_chunk_a_picture(client, survey, expected):
    _, grids = expected
    readable = [path for index, path in enumerate(survey) if index not in (60, 120)]
    stack = tgd.grids(readable, **OPTIONS)
    assert stack.shape == (len(readable), 240, 320) and stack.dtype == np.float32
    assert stack.numblocks == (len(readable), 1, 1)
    values = stack.compute()
    for index, path in enumerate(readable):
        theirs = np.load(grids / (pathlib.Path(path).stem + ".npy"))
        assert np.array_equal(values[index].view(np.uint32), theirs.view(np.uint32)), path
    # A reduction on the workers reads what the grids hold.
    assert np.array_equal(stack.max(axis=(1, 2)).compute(), np.nanmax(values, axis=(1, 2)))


def test_regions_table_holds_thermal_grids_statistics_and_the_failures(client, survey, expected):
    pictures, _ = expected
    table = tgd.regions(survey, BOXES, batch=1, **OPTIONS)
    assert table.npartitions == len(survey)
    table = table.compute()
    assert list(table.columns) == ["file", "x", "y", "width", "height", *tgd.STATISTICS, "error"]
    assert len(table) == len(BOXES) * len(survey)
    for row in table.itertuples(index=False):
        theirs = pictures[row.file]
        if not theirs["ok"]:
            assert row.error == theirs["error"] and math.isnan(row.mean)
            continue
        assert row.error is None
        region = next(r for r in theirs["regions"] if r["box"] == [row.x, row.y, row.width, row.height])
        for key in tgd.STATISTICS:
            assert same_number(getattr(row, key), region[key]), (row.file, region["box"], key)


def test_without_points_or_boxes_the_whole_picture_is_the_region(run_grid):
    pictures = [SAMPLE, REAL_PICTURES / "flir_i7_ducks.jpg"]
    theirs = run_grid("--bar", "auto", "--top", "40", "--bottom", "0", "--json", *pictures).json()["pictures"]
    summaries = tgd.read_many(pictures, bar="auto", top=40, bottom=0).compute()
    assert [summary["regions"] for summary in summaries] == [picture["regions"] for picture in theirs]
    assert all(summary["points"] == [] for summary in summaries)


def test_a_point_or_box_off_one_picture_fails_that_picture_alone(tmp_path):
    # The 240 x 240 camera picture holds neither the point nor the box that
    # the 320 x 240 one does.
    small = REAL_PICTURES / "flir_i7_ducks.jpg"
    reads = dict(bar="auto", top=40, bottom=0)
    for at, boxes, message in [
        ([(300, 10)], [], "at (300, 10): the point is not on the picture (240 x 240)"),
        ([], [(200, 0, 100, 10)], "regions (200, 0, 100, 10): the box is not inside the picture (240 x 240)"),
    ]:
        summaries = tgd.read_many([SAMPLE, small], at=at, regions=boxes, **reads).compute()
        assert summaries[0]["ok"]
        assert summaries[1] == {"file": str(small), "ok": False, "error": message}


def test_grids_names_the_first_picture_of_another_size(tmp_path):
    other = REAL_PICTURES / "flir_i7_ducks.jpg"
    with pytest.raises(ValueError) as raised:
        tgd.grids([SAMPLE, SAMPLE, other, REAL_PICTURES / "flir_e60_moving_car.jpg"], **OPTIONS)
    assert str(raised.value) == (
        f"{other}: 240 x 240 pixels, not the 320 x 240 of {SAMPLE}: "
        "a stack holds pictures of one size (read_many and regions take any)"
    )


def test_a_bad_option_fails_the_computation_not_a_picture():
    with pytest.raises(ValueError, match=r"^bar: expected \"auto\" or \(x, y, width, height\)"):
        tgd.read_many([SAMPLE, SAMPLE], bar="nowhere").compute()


def written(folder: pathlib.Path, name: str, size, orientation: int = 1) -> pathlib.Path:
    """A picture of size (width, height) saved by Pillow in the kind its name says, with an orientation tag."""
    path = folder / name
    picture = Image.new("RGB", size, (200, 30, 90))
    if orientation == 1:
        picture.save(path)
    elif path.suffix == ".jpg":
        exif = Image.Exif()
        exif[0x0112] = orientation
        picture.save(path, exif=exif)
    else:
        picture.save(path, tiffinfo={0x0112: orientation})
    return path


def top_down(path: pathlib.Path) -> pathlib.Path:
    """The bitmap with its rows stored top down: the height negated and the rows reversed."""
    data = bytearray(path.read_bytes())
    offset = int.from_bytes(data[10:14], "little")
    width, height = (int.from_bytes(data[18 + 4 * i : 22 + 4 * i], "little", signed=True) for i in range(2))
    stride = (width * 3 + 3) // 4 * 4
    rows = [data[offset + row * stride : offset + (row + 1) * stride] for row in range(height)]
    data[22:26] = (-height).to_bytes(4, "little", signed=True)
    data[offset:] = b"".join(reversed(rows))
    turned = path.with_name("top-down.bmp")
    turned.write_bytes(bytes(data))
    return turned


def test_the_header_gives_the_size_thermal_grid_reads(tmp_path):
    pictures = [
        written(tmp_path, "plain.bmp", (7, 5)),
        top_down(written(tmp_path, "bottom-up.bmp", (7, 5))),
        written(tmp_path, "plain.png", (9, 4)),
        written(tmp_path, "plain.tif", (9, 4)),
        written(tmp_path, "turned.tif", (9, 4), orientation=6),
        *(written(tmp_path, f"o{turn}.jpg", (33, 17), orientation=turn) for turn in (1, 3, 6, 8)),
        *sorted(REAL_PICTURES.glob("*.[jb][pm][gp]")),
    ]
    for picture in pictures:
        assert shown_size(os.fsencode(picture)) == tg.load(picture).shape[:2], picture.name
    # What the header cannot tell: the decode does, or reports the file.
    (tmp_path / "empty.jpg").write_bytes(b"")
    (tmp_path / "cut.jpg").write_bytes((tmp_path / "o1.jpg").read_bytes()[:20])
    # A pipe is not looked into (nor waited on for a writer): its bytes are the decode's.
    os.mkfifo(tmp_path / "pipe.png")
    for unknown in ("empty.jpg", "cut.jpg", "missing.png", "pipe.png"):
        assert shown_size(os.fsencode(tmp_path / unknown)) is None
