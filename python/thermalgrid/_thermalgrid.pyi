# The extension the package thermalgrid wraps; use the package.
import numpy as np
import numpy.typing as npt

__version__: str

class PictureError(Exception):
    message: str
    file: str | None

def load(path: bytes) -> npt.NDArray[np.uint8]: ...
def detect(path: bytes) -> dict: ...
