"""What the Python face's tests share: the built thermal-grid to hold the module against, and the pictures."""

from __future__ import annotations

import json
import re
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
ASSETS = SOURCE / "assets"
REAL_PICTURES = SOURCE / "tests" / "data" / "realpictures"
SAMPLE = ASSETS / "SourceImage.bmp"


@pytest.fixture(scope="session")
def thermal_grid() -> pathlib.Path:
    program = os.environ.get("THERMAL_GRID")
    if not program:
        pytest.fail("THERMAL_GRID names the built thermal-grid (ctest sets it)")
    return pathlib.Path(program)


class Run:
    """One run of thermal-grid: its status, stdout and stderr."""

    def __init__(self, completed: subprocess.CompletedProcess):
        self.status = completed.returncode
        self.out = completed.stdout
        self.err = completed.stderr

    def json(self):
        return json.loads(self.out)


@pytest.fixture(scope="session")
def run_grid(thermal_grid):
    """run_grid(*arguments) runs thermal-grid with them."""

    def run(*arguments) -> Run:
        environment = dict(os.environ, OMP_THREAD_LIMIT="1")
        return Run(
            subprocess.run(
                [os.fspath(thermal_grid), *map(os.fspath, arguments)],
                capture_output=True,
                text=True,
                env=environment,
                check=False,
            )
        )

    return run


def python_words(message: str) -> str:
    """thermal-grid's message as the Python face words it: its parameters where thermal-grid names its options."""
    replacements = [
        ("give --bar X,Y,W,H", "give bar=(x, y, width, height)"),
        ("give --top and --bottom", "give top= and bottom="),
        ("--bar-unchecked reads it as given", "bar_unchecked=True reads it as given"),
        (" --bar-reversed ", " bar_reversed=True "),
        ("the options put", "the parameters put"),
        ("--printed-unit C or F", "printed_unit='C' or 'F'"),
        ("--printed-unit C", "printed_unit='C'"),
        ("--printed-unit F", "printed_unit='F'"),
        ("--bar auto ", "bar='auto' found "),
    ]
    for cli, python in replacements:
        message = message.replace(cli, python)
    # "--bar 1,2,3,4: " as "bar=(1, 2, 3, 4): "
    message = re.sub(r"--bar (\d+),(\d+),(\d+),(\d+)", r"bar=(\1, \2, \3, \4)", message)
    message = re.sub(r"--calibrate (\d+),(\d+)=([-\d.]+)", r"calibrate (\1, \2, \3)", message)
    message = message.replace("--calibrate:", "calibrate:")
    message = re.sub(r"bar='auto' found (\d+),(\d+),(\d+),(\d+)", r"bar='auto' found (\1, \2, \3, \4)", message)
    return message
