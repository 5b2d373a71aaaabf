# The extension the package thermalgrid wraps; use the package, whose read()
# checks and names these arguments.
from typing import Optional

import numpy as np
import numpy.typing as npt

__version__: str
PLANES: dict[str, int]  # "celsius", "distance", "row", "flags": the bits of read()'s planes

class PictureError(Exception):
    message: str
    file: Optional[str]
    frame: Optional[int]  # a video's frame that stopped the read
    time: Optional[float]

class VideoError(PictureError): ...

class Video:
    def next(self) -> Optional[tuple[str, dict]]: ...  # ("read", reading) or ("left_out", why)
    def take_warnings(self) -> list[str]: ...
    def info(self) -> dict: ...
    def end(self) -> tuple[bool, str]: ...  # (cut short, how the read ended)
    def searches(self) -> tuple[int, int]: ...  # (bar searches, range reads)
    def close(self) -> None: ...

def load(path: bytes) -> npt.NDArray[np.uint8]: ...
def shown_size(path: bytes) -> Optional[tuple[int, int]]: ...  # (height, width) from the header, or None
def detect(path: bytes) -> dict: ...
def read(
    path: Optional[bytes],
    pixels: Optional[npt.NDArray[np.uint8]],
    bar: str,  # "found", "box", "cut" or "colors"
    bar_box: Optional[tuple[int, int, int, int]],
    bar_colors: Optional[npt.NDArray[np.uint8]],
    reversed: Optional[bool],
    range: str,  # "read", "given" or "default"
    top: float,
    bottom: float,
    printed_unit: str,  # "C", "F" or ""
    fahrenheit: bool,
    calibrate: list[tuple[int, int, float, str]],
    interpolate: bool,
    max_distance: float,
    planes: int,
    threads: int,  # 0: the machine's hardware threads, shared among the calls reading at once
) -> dict: ...
def region(
    celsius: npt.NDArray[np.float32],
    flags: Optional[npt.NDArray[np.uint8]],
    x: int,
    y: int,
    width: int,
    height: int,
) -> dict: ...
def colormap(path: bytes) -> tuple[npt.NDArray[np.uint8], Optional[str]]: ...
def read_video(
    path: bytes,
    bar: str,  # as read()'s
    bar_box: Optional[tuple[int, int, int, int]],
    bar_colors: Optional[npt.NDArray[np.uint8]],
    reversed: Optional[bool],
    range: str,
    top: float,
    bottom: float,
    printed_unit: str,  # "C", "F" or ""
    fahrenheit: bool,
    calibrate: list[tuple[int, int, float, str]],
    interpolate: bool,
    max_distance: float,
    planes: int,
    every_frames: int,
    every_seconds: float,  # above 0: a time step instead of every_frames
    start: float,
    end: float,
    threads: int,  # 0: the machine's hardware threads
) -> Video: ...
