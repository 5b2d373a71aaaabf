"""tg.load and tg.detect: our readers' pixels and the bar finder's findings, as thermal-grid has them."""

from __future__ import annotations

import pathlib
import struct

import numpy as np
import pytest

import thermalgrid as tg
from conftest import REAL_PICTURES, SAMPLE, python_words


def bmp(width: int, height: int, rows_bottom_up: list[bytes], bits: int, palette: bytes = b"") -> bytes:
    """A BITMAPINFOHEADER bitmap: rows given bottom row first, each padded to 4 bytes here."""
    stride = (width * bits + 31) // 32 * 4
    pixels = b"".join(row.ljust(stride, b"\0") for row in rows_bottom_up)
    offset = 14 + 40 + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack(
        "<IiiHHIIiiII",
        40,  # header size
        width,
        height,  # positive: bottom-up
        1,  # planes
        bits,
        0,  # BI_RGB
        len(pixels),
        2835,
        2835,  # 72 dpi
        len(palette) // 4,  # colours used
        0,
    )
    return file_header + info + palette + pixels


def test_load_gives_rows_top_down_red_first(tmp_path: pathlib.Path):
    # 24 bits: blue, green, red per pixel. Bottom row: red, green; top row: blue, white.
    path = tmp_path / "rgb.bmp"
    path.write_bytes(
        bmp(2, 2, [bytes([0, 0, 255, 0, 255, 0]), bytes([255, 0, 0, 255, 255, 255])], 24)
    )
    pixels = tg.load(path)
    assert pixels.dtype == np.uint8 and pixels.shape == (2, 2, 3)
    assert pixels.tolist() == [[[0, 0, 255], [255, 255, 255]], [[255, 0, 0], [0, 255, 0]]]


def test_load_reads_a_palette_bitmap_through_its_palette(tmp_path: pathlib.Path):
    palette = bytes([10, 20, 30, 0, 40, 50, 60, 0])  # blue, green, red, reserved
    path = tmp_path / "palette.bmp"
    path.write_bytes(bmp(3, 1, [bytes([1, 0, 1])], 8, palette))
    assert tg.load(path).tolist() == [[[60, 50, 40], [30, 20, 10], [60, 50, 40]]]


def test_load_owns_its_pixels_and_takes_any_path_form():
    pixels = tg.load(str(SAMPLE))
    assert pixels.shape == (240, 320, 3) and pixels.flags.c_contiguous and pixels.flags.writeable
    assert np.array_equal(pixels, tg.load(SAMPLE)) and np.array_equal(pixels, tg.load(bytes(SAMPLE)))
    # The array outlives every other reference to the reading it came from.
    view = pixels[135:136, 130:131]
    del pixels
    assert view.reshape(3).tolist() == tg.load(SAMPLE)[135, 130].tolist()


@pytest.mark.parametrize(
    "name, contents",
    [
        ("missing.bmp", None),
        ("empty.jpg", b""),
        ("text.png", b"not a picture at all"),
        ("picture.gif", b"GIF89a"),
        ("short.bmp", b"BM\x10\0\0\0"),
    ],
)
def test_a_picture_that_fails_says_what_thermal_grid_says(tmp_path, run_grid, name, contents):
    path = tmp_path / name
    if contents is not None:
        path.write_bytes(contents)
    grid = run_grid("--bar", "auto", "--json", path)
    assert grid.status == 1
    expected = grid.json()["pictures"][0]["error"]
    for read in (tg.load, tg.detect):
        with pytest.raises(tg.PictureError) as raised:
            read(path)
        assert raised.value.message == expected
        assert raised.value.file == str(path)
        assert str(raised.value) == f"{path}: {expected}"


def test_a_path_of_another_type_is_a_type_error_naming_it():
    with pytest.raises(TypeError, match=r"^path: expected a file name .*got int"):
        tg.load(3)


def detection_as_json(found: tg.Detection) -> dict:
    """A Detection in the form of thermal-grid detect --json's picture."""
    as_list = lambda box: list(box)  # noqa: E731
    bar = None
    if found.bar:
        bar = {
            "box": as_list(found.bar.box),
            "horizontal": found.bar.horizontal,
            "hot_end": found.bar.hot_end,
            "rows": found.bar.rows,
            "rows_cut": found.bar.rows_cut,
            "trimmed": {"hot": found.bar.trimmed_hot, "cold": found.bar.trimmed_cold},
        }
    printed = None
    if found.range:
        value = lambda v: {"text": v.text, "value": v.value, "box": as_list(v.box)}  # noqa: E731
        printed = {"hot": value(found.range.hot), "cold": value(found.range.cold), "unit": found.range.unit or None}
    return {
        "ok": found.ok,
        **({"error": found.error} if found.error else {}),
        "width": found.width,
        "height": found.height,
        "bar": bar,
        "range": printed,
        "range_attempts": [
            {
                "end": search.end,
                "attempts": [{"text": a.text, "box": as_list(a.box), "verdict": a.verdict} for a in search.attempts],
            }
            for search in found.attempts
        ],
    }


# The built-in picture, a camera picture of each bar kind and one whose range
# does not read: what the finder found, what was read, and every attempt.
@pytest.mark.parametrize(
    "picture",
    [SAMPLE]
    + [
        REAL_PICTURES / name
        for name in (
            "flir_e60_moving_car.jpg",
            "flir_i7_ducks.jpg",
            "unit_IMG_NegativeTemp.bmp",
            "flir_sc640_200deg_neutral.jpg",
        )
    ],
    ids=lambda path: path.name,
)
def test_detect_finds_what_thermal_grid_detect_finds(run_grid, picture):
    expected = run_grid("detect", "--json", picture).json()["pictures"][0]
    del expected["file"], expected["preview"]
    if "error" in expected:
        expected["error"] = python_words(expected["error"])
    assert detection_as_json(tg.detect(picture)) == expected


def test_detect_without_a_bar_says_so(tmp_path):
    path = tmp_path / "grey.bmp"
    path.write_bytes(bmp(64, 64, [bytes([128]) * 64 * 3] * 64, 24))
    found = tg.detect(path)
    assert (found.bar, found.range, found.ok) == (None, None, False)
    assert found.error == "no colour bar found on the picture: give bar=(x, y, width, height)"
