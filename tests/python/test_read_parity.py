"""tg.read against thermal-grid: the same grid to the bit and the same statistics, bar and range, on the
built-in picture and camera pictures, with the options of each kind."""

from __future__ import annotations

import numpy as np
import pytest

import thermalgrid as tg
from conftest import ASSETS, REAL_PICTURES, SAMPLE

REGION = (110, 70, 100, 70)


def cli_arguments(options: dict) -> list[str]:
    """read()'s keyword arguments as thermal-grid's options."""
    arguments = []
    for name, value in options.items():
        option = "--" + name.replace("_", "-")
        if value is True:
            arguments.append(option)
        elif name == "bar" and not isinstance(value, str):
            arguments += [option, ",".join(map(str, value))]
        elif name == "calibrate":
            for x, y, t in value:
                arguments += [option, f"{x},{y}={t}"]
        else:
            arguments += [option, str(value)]
    return arguments


# (picture, read()'s options, a region on it or None): every kind of bar and
# range, each match option, and cameras of every bar kind.
CASES = [
    (SAMPLE, dict(bar=(289, 77, 20, 100), max_distance=30), REGION),
    (SAMPLE, dict(bar=(289, 77, 20, 100), top=37, bottom=24, interpolate=True), REGION),
    (SAMPLE, dict(bar="auto", range="auto", fahrenheit=True), REGION),
    (SAMPLE, dict(bar=(291, 79, 16, 96), bar_unchecked=True, top=40, bottom=20), REGION),
    (SAMPLE, dict(bar=(289, 77, 20, 100), top=37, bottom=24, calibrate=[(130, 135, 34.5)]), REGION),
    (SAMPLE, dict(colormap=ASSETS / "ColorMap.bmp"), REGION),
    (SAMPLE, dict(colormap=ASSETS / "ColorMap.bmp", top=36, bottom=22, max_distance=10, interpolate=True), None),
    (REAL_PICTURES / "flir_e60_moving_car.jpg", dict(bar="auto"), (20, 20, 60, 40)),
    (REAL_PICTURES / "flir_i7_ducks.jpg", dict(bar="auto", interpolate=True), None),
    (REAL_PICTURES / "unit_IMG_ROI.bmp", dict(bar="auto"), (10, 10, 50, 50)),
    (REAL_PICTURES / "flir_t440_windmill_kujawy.jpg", dict(bar="auto", printed_unit="C"), None),
    (REAL_PICTURES / "flir_infracam_linear_load.jpg", dict(bar="auto", fahrenheit=True), None),
]


def case_id(case) -> str:
    picture, options, _ = case
    return picture.name + ":" + ",".join(f"{name}={value}" for name, value in options.items())


def stats_of(region: dict) -> tg.RegionStats:
    nan = float("nan")
    value = lambda key: nan if region[key] is None else region[key]  # noqa: E731
    return tg.RegionStats(
        region["count"], region["no_reading"], region["far"], value("min"), value("max"), value("mean"),
        value("median"), value("standard_deviation"),
    )


def same_stats(a: tg.RegionStats, b: tg.RegionStats) -> bool:
    return all((x == y) or (x != x and y != y) for x, y in zip(a, b))


@pytest.mark.parametrize("case", CASES, ids=case_id)
def test_read_gives_thermal_grids_numbers_to_the_bit(tmp_path, run_grid, case):
    picture, options, region = case
    grid_file = tmp_path / "grid.npy"
    arguments = cli_arguments(options) + ["--grid", grid_file, "--json"]
    if region:
        arguments += ["--region", ",".join(map(str, region))]
    run = run_grid(*arguments, picture)
    assert run.status == 0, run.err
    expected = run.json()["pictures"][0]

    r = tg.read(picture, **options)

    # The grid, bit for bit, NaN where thermal-grid has none.
    grid = np.load(grid_file)
    assert r.celsius.dtype == np.float32 and r.celsius.shape == grid.shape == (r.height, r.width)
    assert np.array_equal(np.isnan(r.celsius), np.isnan(grid))
    numbers = ~np.isnan(grid)
    assert np.array_equal(r.celsius[numbers].view(np.uint32), grid[numbers].view(np.uint32))
    # The statistics: the region's, and without one the whole picture's.
    for given, stats in zip([region] if region else [None], expected["regions"]):
        mine = r.region(*given) if given else r.region()
        assert same_stats(mine, stats_of(stats)), (mine, stats)
    assert same_stats(r.region(), stats_of(run_grid(*cli_arguments(options), "--json", picture).json()["pictures"][0]["regions"][0]))
    # What the reading rests on.
    bar = expected["bar"]
    assert (r.bar.source, r.bar.rows) == (bar["source"], bar["rows"])
    if r.bar.box is not None:
        assert list(r.bar.box) == bar["box"]
        assert (r.bar.hot_end, r.bar.hot_end_source, r.bar.rows_cut, r.bar.trimmed_hot, r.bar.trimmed_cold) == (
            bar["hot_end"], bar["hot_end_source"], bar["rows_cut"], bar["trimmed"]["hot"], bar["trimmed"]["cold"])
        assert (r.bar.trim_reason or None) == bar["trim_reason"]
    used = expected["range"]
    assert (r.range.source, r.range.top, r.range.bottom) == (used["source"], used["top"], used["bottom"])
    if "printed" in used:
        assert (r.range.top_printed.text, r.range.bottom_printed.text) == (
            used["printed"]["hot"]["text"], used["printed"]["cold"]["text"])
        assert r.range.printed_unit.unit == used["unit"]["value"]
    assert [list(anchor) for anchor in r.range.anchors] == [[a["row"], a["temperature"]] for a in expected["anchors"]]
    assert r.unit == run.json()["unit"]


def test_the_other_planes_agree_with_the_grid_and_the_points(run_grid):
    options = dict(bar=(289, 77, 20, 100), max_distance=30)
    r = tg.read(SAMPLE, **options)
    assert (r.distance.dtype, r.row.dtype, r.flags.dtype) == (np.float32, np.int32, np.uint8)
    points = [(130, 135), (60, 40), (5, 5), (300, 200)]
    arguments = cli_arguments(options) + [arg for x, y in points for arg in ("--at", f"{x},{y}")]
    expected = run_grid(*arguments, "--json", SAMPLE).json()["pictures"][0]["points"]
    for (x, y), point in zip(points, expected):
        assert r.row[y, x] == point["row"]
        assert r.distance[y, x] == np.float32(point["distance"])
        assert bool(r.flags[y, x] & tg.FLAG_NO_READING) == point["no_reading"]
        assert bool(r.flags[y, x] & tg.FLAG_FAR) == point["far"]
        temperature = point["temperature"]
        assert (np.isnan(r.celsius[y, x]) if temperature is None else r.celsius[y, x] == np.float32(temperature))
    assert np.array_equal(np.isnan(r.celsius), (r.flags & tg.FLAG_NO_READING) != 0)


def test_planes_left_out_are_none_and_the_rest_unchanged():
    whole = tg.read(SAMPLE, bar=(289, 77, 20, 100))
    alone = tg.read(SAMPLE, bar=(289, 77, 20, 100), planes=("celsius",))
    assert (alone.distance, alone.row, alone.flags) == (None, None, None)
    assert np.array_equal(alone.celsius, whole.celsius, equal_nan=True)
    assert alone.region() == whole.region()
    with pytest.raises(ValueError, match=r"^region: needs the celsius and flags planes"):
        alone.region(*REGION)
