"""tg.read_video against thermal-grid on the same video: the same frames, ranges, statistics and grid stack to
the bit, the same frames left out and warnings; a video cut short, files that are no video, a frame that stops
the read, and one Video read from several threads."""

from __future__ import annotations

import gc
import inspect
import math
import os
import subprocess
import threading

import numpy as np
import pytest

import thermalgrid as tg
from conftest import ASSETS, SAMPLE, python_words
from test_read_errors import documented
from test_read_parity import cli_arguments

# The demonstration video of the recorded runs: 3 s at 25 frames a second,
# the bar at 304,72,10,96 with 37 and 24 printed beside it under the scale's
# unit, "°C", the overlay off from frame 37 for a second.
VIDEO = ASSETS.parent / "tests" / "e2e" / "replay" / "thermal-3s.mp4"
REGION = (40, 30, 120, 90)

# (read_video()'s options, a region or None): every kind of bar and range,
# each way of choosing frames, and the match options.
CASES = [
    (dict(bar="auto", range="auto", every=5), None),
    (dict(bar="auto", range="auto", every="0.2s"), REGION),
    (dict(bar=(304, 72, 10, 96), top=37, bottom=24, start=0.5, end=1.5), REGION),
    (dict(colormap=ASSETS / "ColorMap.bmp", every=10), None),
    (dict(bar="auto", range="auto", fahrenheit=True, interpolate=True, max_distance=30, every=7), REGION),
    (dict(bar="auto", range="auto", printed_unit="C", every=9), REGION),
    (dict(bar=(304, 72, 10, 96), bar_unchecked=True, top=40, bottom=20, calibrate=[(100, 100, 30.5)], every=4), None),
]


def case_id(case) -> str:
    options, region = case
    return ",".join(f"{name}={value}" for name, value in options.items()) + (f",region={region}" if region else "")


def arguments_of(options: dict, region) -> list[str]:
    return cli_arguments(options) + (["--region", ",".join(map(str, region))] if region else [])


def json_stats(region: dict) -> tuple:
    """A region of thermal-grid's video JSON in RegionStats' order, NaN for none."""
    value = lambda key: math.nan if region[key] is None else region[key]  # noqa: E731
    return (region["pixels"], region["no_reading"], value("min"), value("max"), value("mean"), value("median"),
            value("std_dev"))


def same(a: tuple, b: tuple) -> bool:
    return all(x == y or (x != x and y != y) for x, y in zip(a, b, strict=True))


def csv_field(value: float) -> str:
    return "" if math.isnan(value) else f"{value:.2f}"


@pytest.mark.parametrize("case", CASES, ids=case_id)
def test_read_video_gives_thermal_grids_numbers_to_the_bit(tmp_path, run_grid, case):
    options, region = case
    stack_file = tmp_path / "stack.npy"
    run = run_grid(*arguments_of(options, region), "--json", "--grid", stack_file, VIDEO)
    assert run.status in (0, 1), run.err
    expected = run.json()["videos"][0]
    assert expected["ok"], expected

    video = tg.read_video(VIDEO, **options)
    frames = list(video)

    # The frames taken, each at its time and with its range.
    assert [(f.frame, f.time, f.range.top, f.range.bottom) for f in frames] == [
        (e["frame"], e["time"], e["top"], e["bottom"]) for e in expected["frames"]]
    # Each frame's statistics, the region's or else the whole frame's.
    for frame, one in zip(frames, expected["frames"], strict=True):
        stats = frame.region(*region) if region else frame.region()
        mine = (stats.count, stats.no_reading, stats.min, stats.max, stats.mean, stats.median,
                stats.standard_deviation)
        assert same(mine, json_stats(one["regions"][0])), (frame.frame, mine, one["regions"][0])
    # The stack of grids, bit for bit, NaN where thermal-grid has none.
    stack = np.load(stack_file)
    mine = np.stack([f.celsius for f in frames])
    assert mine.dtype == np.float32 and mine.shape == stack.shape
    assert np.array_equal(mine.view(np.uint32), stack.view(np.uint32))
    # The frames left out, with thermal-grid's reasons in the parameters' words.
    assert [(f.frame, f.time, f.reason) for f in video.left_out] == [
        (e["frame"], e["time"], python_words(e["reason"])) for e in expected["left_out"]]
    # thermal-grid's, after what the arguments warn of, which each frame carries too.
    assert video.warnings == frames[0].warnings + expected["warnings"]
    assert (video.bar_searches, video.range_reads) == (expected["bar_searches"], expected["range_reads"])
    assert video.end == (expected["end"]["cut_short"], expected["end"]["text"])
    stream = expected["stream"]
    assert video.info[:6] == (stream["container"], stream["codec"], stream["width"], stream["height"],
                              stream["frame_rate"], stream["duration"])
    assert video.unit == run.json()["unit"] == frames[0].unit

    # The CSV time series: the same lines from the Python face's numbers.
    lines = run_grid(*arguments_of(options, region), VIDEO).out.splitlines()
    assert len(lines) == len(frames) + 1
    for frame, line in zip(frames, lines[1:], strict=True):
        stats = frame.region(*region) if region else frame.region()
        values = (stats.min, stats.max, stats.mean, stats.median, stats.standard_deviation)
        assert line == ",".join([str(frame.frame), f"{frame.time:.3f}", *map(csv_field, values)])


def test_frames_carry_their_bar_and_own_their_planes():
    video = tg.read_video(VIDEO, bar="auto", range="auto", every=10, planes=("celsius", "flags"))
    frames = list(video)
    first = frames[0]
    assert isinstance(first, tg.FrameReading) and isinstance(first, tg.Reading)
    assert (first.bar.source, first.bar.box, first.bar.hot_end, first.bar.hot_end_source) == (
        "found", (304, 72, 10, 96), "top", "read")
    assert (first.range.source, first.range.top_printed.text, first.range.bottom_printed.text) == ("read", "37", "24")
    # The unit is the scale's heading above the top number.
    assert first.range.printed_unit == ("°C", "read", "picture", "°C", (294, 26, 22, 14))
    assert (first.distance, first.row) == (None, None)
    assert first.celsius.shape == first.flags.shape == (240, 320)
    # Each frame's arrays are its own, and outlive the video.
    del video
    gc.collect()
    assert not np.shares_memory(frames[0].celsius, frames[1].celsius)
    assert np.isfinite(frames[-1].celsius).any()


@pytest.fixture(scope="module")
def unitless_video(tmp_path_factory):
    """The demonstration video's first 2 s with no unit printed, made by make-thermal-video."""
    maker = os.environ.get("MAKE_THERMAL_VIDEO")
    if not maker:
        pytest.skip("MAKE_THERMAL_VIDEO names the built make-thermal-video (ctest sets it where the tools are built)")
    path = tmp_path_factory.mktemp("unitless") / "unitless.mp4"
    subprocess.run([maker, path, "2", "none"], check=True)
    return path


def test_frames_whose_numbers_carry_no_unit_are_read_only_in_the_unit_given(run_grid, unitless_video):
    selection = dict(every=10, end=1)
    arguments = ["--bar", "auto", "--range", "auto", "--every", "10", "--end", "1", "--json", unitless_video]
    # None given: each frame left out as read() refuses a picture, with what to give.
    run = run_grid(*arguments)
    assert run.status == 1, run.err
    expected = run.json()["videos"][0]
    video = tg.read_video(unitless_video, bar="auto", range="auto", **selection)
    assert list(video) == [] == expected["frames"]
    assert [(f.frame, f.why, f.reason) for f in video.left_out] == [
        (e["frame"], "no_unit", python_words(e["reason"])) for e in expected["left_out"]]
    assert [f.frame for f in video.left_out] == [0, 10, 20]
    assert video.left_out[0].reason == (
        "the numbers beside the bar carry no unit and the picture prints none: give printed_unit='C' or 'F'")
    # °F given: the numbers converted, as thermal-grid converts them.
    run = run_grid("--printed-unit", "F", *arguments)
    assert run.status == 0, run.err
    frames = list(tg.read_video(unitless_video, bar="auto", range="auto", printed_unit="F", **selection))
    assert [(f.frame, f.range.top, f.range.bottom) for f in frames] == [
        (e["frame"], e["top"], e["bottom"]) for e in run.json()["videos"][0]["frames"]]
    assert (frames[0].range.top, frames[0].range.bottom) == ((37 - 32) * 5 / 9, (24 - 32) * 5 / 9)
    assert frames[0].range.printed_unit == ("°F", "given", None, None, None)


def test_a_video_cut_short_gives_the_frames_there_and_says_where_it_stopped(tmp_path, run_grid):
    data = VIDEO.read_bytes()
    cut = tmp_path / "cut.mp4"
    cut.write_bytes(data[: len(data) // 2])
    expected = run_grid("--bar", "auto", "--range", "auto", "--json", "--grid", tmp_path / "cut.npy", cut).json()
    expected = expected["videos"][0]

    video = tg.read_video(cut, bar="auto", range="auto")
    frames = list(video)
    assert 0 < len(frames) < 75
    assert [f.frame for f in frames] == [e["frame"] for e in expected["frames"]]
    assert np.array_equal(np.stack([f.celsius for f in frames]).view(np.uint32),
                          np.load(tmp_path / "cut.npy").view(np.uint32))
    assert video.end.cut_short
    last = max([f.frame for f in frames] + [f.frame for f in video.left_out])
    assert video.end.text.startswith(f"the file ends early after frame {last} (")
    assert video.end.text in video.warnings
    assert video.warnings == expected["warnings"]


def test_files_that_are_no_video_raise_video_error_in_thermal_grids_words(tmp_path, run_grid):
    zeros = tmp_path / "zeros.mp4"
    zeros.write_bytes(bytes(2048))
    run = run_grid("--bar", "auto", zeros)
    said = run.err.splitlines()[0].split(f"{zeros}: ", 1)[1]
    for path, message in [(zeros, said), (SAMPLE, "not a video file (a still picture)")]:
        with pytest.raises(tg.VideoError) as raised:
            tg.read_video(path)
        assert isinstance(raised.value, tg.PictureError)
        assert (raised.value.message, raised.value.file) == (message, os.fspath(path))
        assert str(raised.value) == f"{path}: {message}"
    # A file that is not there is no picture either: read()'s error, not a VideoError.
    missing = tmp_path / "missing.mp4"
    with pytest.raises(tg.PictureError) as raised:
        tg.read_video(missing)
    assert type(raised.value) is tg.PictureError
    with pytest.raises(tg.PictureError) as from_read:
        tg.read(missing)
    assert raised.value.message == from_read.value.message


def test_a_frame_that_stops_the_read_is_named_with_thermal_grids_message(run_grid):
    box = (20, 20, 40, 40)
    run = run_grid("--bar", ",".join(map(str, box)), "--top", "37", "--bottom", "24", VIDEO)
    assert run.status == 1
    said = run.err.splitlines()[0].split(f"{VIDEO}: ", 1)[1]
    video = tg.read_video(VIDEO, bar=box, top=37, bottom=24)
    with pytest.raises(tg.PictureError) as raised:
        next(video)
    assert (raised.value.frame, raised.value.time) == (0, 0.0)
    assert raised.value.message == "frame 0 (0.000 s): " + python_words(said)
    assert list(video) == []


@pytest.mark.parametrize(
    "options, error, message",
    [
        (dict(every=0), ValueError, r"^every: expected a frame count of at least 1, got 0$"),
        (dict(every="fast"), ValueError, r"^every: expected a frame count like 5 or a time step like \"0.5s\""),
        (dict(every="0s"), ValueError, r"^every: expected a frame count like 5 or a time step like \"0.5s\""),
        (dict(every=0.5), TypeError, r"^every: expected a frame count like 5 or a time step like \"0.5s\""),
        (dict(start=2, end=1), ValueError, r"^end must be after start \(they are 1 and 2 s\)$"),
        (dict(start=-1), ValueError, r"^start: expected a time of at least 0 seconds, got -1$"),
        (dict(end="soon"), TypeError, r"^end: expected a number, got 'soon'$"),
        (dict(bar="auto", top=37), ValueError, r"^top without bottom: give both ends of the range"),
        (dict(source=3), TypeError, r"^source: expected a video file's name"),
    ],
)
def test_arguments_that_are_wrong_name_themselves(options, error, message):
    source = options.pop("source", VIDEO)
    with pytest.raises(error, match=message):
        tg.read_video(source, **options)


def test_every_as_thermal_grid_takes_it():
    by_count = [f.frame for f in tg.read_video(VIDEO, bar=(304, 72, 10, 96), top=37, bottom=24, every="25")]
    by_time = [f.frame for f in tg.read_video(VIDEO, bar=(304, 72, 10, 96), top=37, bottom=24, every="1s")]
    assert by_count == by_time == [0, 25]  # frame 50 falls in the second the overlay is off


def test_one_video_read_from_several_threads_gives_each_frame_once_in_order():
    options = dict(bar=(304, 72, 10, 96), top=37, bottom=24, planes=("celsius",), threads=2)
    alone = [(f.frame, f.celsius) for f in tg.read_video(VIDEO, **options)]
    video = tg.read_video(VIDEO, **options)
    taken: list[list[tuple]] = [[], [], []]

    def take(into: list) -> None:
        for frame in video:
            into.append((frame.frame, frame.celsius))

    workers = [threading.Thread(target=take, args=(into,)) for into in taken]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    for into in taken:
        assert [number for number, _ in into] == sorted(number for number, _ in into)
    together = sorted((pair for into in taken for pair in into), key=lambda pair: pair[0])
    assert [number for number, _ in together] == [number for number, _ in alone]
    assert all(np.array_equal(a, b, equal_nan=True) for (_, a), (_, b) in zip(together, alone, strict=True))


def test_a_video_closed_early_gives_no_more_frames():
    with tg.read_video(VIDEO, bar=(304, 72, 10, 96), top=37, bottom=24) as video:
        first = next(video)
    assert first.frame == 0
    assert list(video) == []


def test_help_documents_every_parameter_of_read_video_with_an_example():
    paragraphs = documented(tg.read_video)
    for name in inspect.signature(tg.read_video).parameters:
        assert name in paragraphs, f"read_video's docstring has no line for {name}"
        assert "e.g." in paragraphs[name], f"read_video's docstring has no example for {name}: {paragraphs[name]}"
    assert ">>> video = tg.read_video(" in inspect.getdoc(tg.read_video)
