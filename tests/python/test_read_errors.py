"""tg.read's failures: a picture that fails says what thermal-grid says (in the parameters' words), a wrong
argument is a ValueError or TypeError naming it; pixels are read in place, arrays own their memory, and
help() documents every parameter with an example."""

from __future__ import annotations

import gc
import inspect
import re

import numpy as np
import pytest

import thermalgrid as tg
from conftest import ASSETS, SAMPLE, python_words
from test_load_detect import bmp
from test_read_parity import cli_arguments

BOX = (289, 77, 20, 100)


def bmp_of(pixels: np.ndarray) -> bytes:
    """A 24-bit bitmap of (H, W, 3) pixels, red first."""
    height, width, _ = pixels.shape
    rows = [pixels[y, :, ::-1].tobytes() for y in range(height - 1, -1, -1)]
    return bmp(width, height, rows, 24)


def without_printed_range() -> np.ndarray:
    """The built-in picture with the numbers beside its bar painted over in the background's colour."""
    pixels = tg.load(SAMPLE)
    for x, y, w, h in ((293, 64, 12, 8), (293, 180, 12, 8)):
        pixels[y - 1 : y + h + 1, x - 1 : x + w + 1] = pixels[y - 3, x - 3]
    return pixels


def with_noisy_end(noisy: int = 4) -> np.ndarray:
    """An iron bar 10 across and 100 long in a grey frame on magenta, whose last rows' columns
    differ by 32 as JPEG's noise breaks up a dark end: it is found going on past that end."""
    stops = np.array([(0, 0, 0), (0, 0, 255), (255, 0, 255), (255, 0, 0), (255, 255, 0), (255, 255, 255)], float)
    pixels = np.empty((126, 50, 3), np.uint8)
    pixels[:] = (128, 0, 128)
    pixels[10:114, 20:30] = 128
    for row in range(100):
        along = 5 * (99 - row) / 99
        segment = min(4, int(along))
        colour = np.rint(stops[segment] + (along - segment) * (stops[segment + 1] - stops[segment]))
        pixels[12 + row, 20:30] = colour
        if row >= 100 - noisy:
            pixels[12 + row, 21:30:2] = colour + 32
    return pixels


# (picture: a file, or pixels saved for thermal-grid, read()'s options)
FAILURES = [
    (SAMPLE, dict(bar=(300, 77, 40, 100))),  # the box off the picture
    (SAMPLE, dict(bar=(10, 10, 20, 100))),  # a box that holds no bar
    (SAMPLE, dict(bar=BOX, bar_reversed=True)),  # the numbers put the hot end at the top
    (SAMPLE, dict(bar=BOX, printed_unit="F")),  # the picture prints °C
    (SAMPLE, dict(bar=BOX, top=37, bottom=24, calibrate=[(400, 10, 30)])),
    (SAMPLE, dict(bar=BOX, top=37, bottom=24, calibrate=[(130, 135, 10)])),
    (SAMPLE, dict(bar=BOX, top=37, bottom=24, calibrate=[(130, 135, 33), (131, 135, 32)])),
    (np.full((60, 80, 3), 128, np.uint8), dict(bar="auto")),  # no bar
    (without_printed_range(), dict(bar=BOX)),  # no range printed
    (with_noisy_end(), dict(bar="auto", top=37, bottom=24)),  # the bar found goes on past an end
]


@pytest.mark.parametrize("picture, options", FAILURES, ids=lambda value: repr(value)[:60])
def test_a_picture_that_fails_says_what_thermal_grid_says(tmp_path, run_grid, picture, options):
    if isinstance(picture, np.ndarray):
        path = tmp_path / "picture.bmp"
        path.write_bytes(bmp_of(picture))
        source, file = picture, None
    else:
        path = source = file = picture
    run = run_grid(*cli_arguments(options), "--json", path)
    assert run.status == 1, run.out
    expected = python_words(run.json()["pictures"][0]["error"])
    with pytest.raises(tg.PictureError) as raised:
        tg.read(source, **options)
    assert raised.value.message == expected
    assert raised.value.file == (None if file is None else str(file))


def test_a_colour_map_that_fails_says_what_thermal_grid_says(tmp_path, run_grid):
    missing = tmp_path / "ColorMap.bmp"
    run = run_grid("--colormap", missing, SAMPLE)
    with pytest.raises(tg.PictureError) as raised:
        tg.read(SAMPLE, colormap=missing)
    assert run.err.splitlines()[0] == f"thermal-grid: --colormap {missing}: {raised.value.message}"
    assert raised.value.file == str(missing)


def test_a_colour_map_alone_reads_with_the_windows_range_and_says_so():
    r = tg.read(SAMPLE, colormap=ASSETS / "ColorMap.bmp")
    assert (r.range.top, r.range.bottom, r.range.source) == (37, 24, "default")
    assert r.warnings == [
        "colormap without top and bottom: the picture is read with the window's range, 37 .. 24 °C, not its camera's"
    ]
    rows = tg.read(SAMPLE, colormap=r.bar.colors)
    assert np.array_equal(rows.celsius, r.celsius, equal_nan=True)


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        (dict(bar="left"), ValueError, r'^bar: expected "auto" or \(x, y, width, height\)'),
        (dict(bar=(1, 2, 3)), TypeError, r"^bar: expected \(x, y, width, height\)"),
        (dict(bar=(1.5, 2, 3, 4)), TypeError, r"^bar: expected an integer"),
        (dict(bar=(1, 2, 0, 4)), ValueError, r"^bar: expected x and y of at least 0"),
        (dict(bar=BOX, top=40), ValueError, r"^top without bottom: give both ends of the range"),
        (dict(bar=BOX, bottom="20", top=40), TypeError, r"^bottom: expected a number"),
        (dict(bar=BOX, top=float("inf"), bottom=0), ValueError, r"^top: expected a finite number"),
        (dict(range="yes"), ValueError, r"^range: expected"),
        (dict(range="auto", top=40, bottom=20), ValueError, r'^range="auto" reads top and bottom'),
        (dict(colormap=ASSETS / "ColorMap.bmp", range="auto"), ValueError, r'^range="auto" reads the numbers'),
        (dict(colormap=ASSETS / "ColorMap.bmp", bar=BOX), ValueError, r"^bar and colormap"),
        (dict(colormap=ASSETS / "ColorMap.bmp", bar_reversed=True), ValueError, r"^bar_reversed goes with bar"),
        (dict(colormap=np.zeros((1, 3), np.uint8)), ValueError, r"^colormap: expected a file or"),
        (dict(colormap=7), TypeError, r"^colormap: expected a file name"),
        (dict(printed_unit="K"), ValueError, r"^printed_unit: expected"),
        (dict(bar=BOX, top=40, bottom=20, printed_unit="C"), ValueError, r"^printed_unit is the unit of numbers"),
        (dict(bar_unchecked=True), ValueError, r"^bar_unchecked goes with bar="),
        (dict(bar_reversed=True), ValueError, r'^bar_reversed does not go with bar="auto"'),
        (dict(calibrate=[(1, 2)]), TypeError, r"^calibrate: expected \(x, y, temperature\)"),
        (dict(calibrate=(1, 2, 30)), TypeError, r"^calibrate: expected \(x, y, temperature\)"),
        (dict(calibrate=[(1, -2, 30)]), ValueError, r"^calibrate: expected x and y of at least 0"),
        (dict(calibrate=[(1, 2, float("nan"))]), ValueError, r"^calibrate: expected a finite number"),
        (dict(interpolate="yes"), TypeError, r"^interpolate: expected True or False"),
        (dict(fahrenheit=1), TypeError, r"^fahrenheit: expected True or False"),
        (dict(max_distance=-1), ValueError, r"^max_distance: expected a distance of at least 0"),
        (dict(planes=("celsius", "heat")), ValueError, r"^planes: 'heat' is none of celsius, distance, row, flags"),
        (dict(planes="celsius"), TypeError, r"^planes: expected names of planes"),
        (dict(threads=0), ValueError, r"^threads: expected at least 1"),
    ],
    ids=lambda value: repr(value)[:50],
)
def test_a_wrong_argument_is_refused_naming_it(arguments, error, message):
    with pytest.raises(error, match=message):
        tg.read(SAMPLE, **arguments)


@pytest.mark.parametrize(
    "source, error, message",
    [
        (3, TypeError, r"^source: expected a file name .* or an \(H, W, 3\) uint8 array, got int"),
        (np.zeros((4, 4), np.uint8), ValueError, r"^source: expected an \(H, W, 3\) uint8 array"),
        (np.zeros((4, 4, 3), np.float32), ValueError, r"^source: expected an \(H, W, 3\) uint8 array"),
    ],
)
def test_a_wrong_source_is_refused_naming_it(source, error, message):
    with pytest.raises(error, match=message):
        tg.read(source)


def test_pixels_read_as_their_file(monkeypatch):
    from_file = tg.read(SAMPLE, bar="auto")
    pixels = tg.load(SAMPLE)
    # A packed array, and a crop whose rows lie apart, are read where they
    # are: no copy is asked of numpy.
    monkeypatch.setattr(np, "ascontiguousarray", lambda *_: pytest.fail("a packed array was copied"))
    from_pixels = tg.read(pixels, bar="auto")
    assert from_pixels.file is None
    assert np.array_equal(from_pixels.celsius, from_file.celsius, equal_nan=True)
    assert from_pixels.region() == from_file.region() and from_pixels.bar.box == from_file.bar.box
    wide = np.zeros((240, 400, 3), np.uint8)
    wide[:, 40:360] = pixels
    crop = wide[:, 40:360]
    assert not crop.flags.c_contiguous
    assert np.array_equal(tg.read(crop, bar="auto").celsius, from_file.celsius, equal_nan=True)
    monkeypatch.undo()
    # Pixels every other column apart are packed into a copy first.
    spread = np.zeros((240, 640, 3), np.uint8)
    spread[:, ::2] = pixels
    assert np.array_equal(tg.read(spread[:, ::2], bar="auto").celsius, from_file.celsius, equal_nan=True)


def test_the_planes_own_their_memory():
    r = tg.read(SAMPLE, bar=BOX)
    expected = [plane.copy() for plane in (r.celsius, r.distance, r.row, r.flags)]
    planes = (r.celsius, r.distance, r.row, r.flags)
    del r
    gc.collect()
    tg.read(SAMPLE, bar=BOX)  # memory freed would now be taken again
    for plane, copy in zip(planes, expected):
        assert plane.flags.c_contiguous and plane.flags.writeable
        assert np.array_equal(plane, copy, equal_nan=True)


def documented(function) -> dict[str, str]:
    """Each parameter's paragraph of the docstring's table: lines that start with its name (or a list of names)."""
    paragraphs: dict[str, str] = {}
    names: list[str] = []
    for line in inspect.getdoc(function).splitlines():
        start = re.match(r"^(\w+(?:, \w+)*)\s{2,}(.*)", line)
        if start:
            names = start.group(1).split(", ")
            for name in names:
                paragraphs[name] = start.group(2)
        elif line.startswith("  ") and names:
            for name in names:
                paragraphs[name] += " " + line.strip()
        else:
            names = []
    return paragraphs


def test_help_documents_every_parameter_of_read_with_an_example():
    paragraphs = documented(tg.read)
    for name in inspect.signature(tg.read).parameters:
        assert name in paragraphs, f"read's docstring has no line for {name}"
        assert "e.g." in paragraphs[name], f"read's docstring has no example for {name}: {paragraphs[name]}"
    assert ">>> r = tg.read(" in inspect.getdoc(tg.read)
    for function in (tg.load, tg.detect, tg.Reading.region):
        doc = inspect.getdoc(function)
        assert "e.g." in doc or ">>>" in doc, function.__name__


def test_the_extension_reads_no_region_outside_the_planes():
    r = tg.read(SAMPLE, bar=BOX)
    from thermalgrid import _thermalgrid

    for box in ((300, 0, 21, 10), (0, 230, 10, 11), (-1, 0, 5, 5), (0, 0, 0, 5)):
        with pytest.raises(ValueError, match=r"^region: the box is not inside the planes"):
            _thermalgrid.region(r.celsius, r.flags, *box)
    with pytest.raises(ValueError, match=r"^region: celsius and flags must be planes of one size"):
        _thermalgrid.region(r.celsius, r.flags[:10], 0, 0, 5, 5)
    with pytest.raises(ValueError, match=r"^region \(300, 0, 21, 10\): the region is not inside the picture"):
        r.region(300, 0, 21, 10)
