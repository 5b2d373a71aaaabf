"""The size a picture is shown at, from its header alone.

thermal-grid reads a JPEG or TIFF file stored turned as a viewer shows it, so
the size of its grid is the stored size with the sides swapped where the
orientation tag (values 5 to 8) says so. Reading the header costs a few
hundred bytes where decoding costs the whole picture; a kind or header this
does not know gives None, and the caller decodes instead.
"""

from __future__ import annotations

import os
import struct
from typing import BinaryIO, Optional, Tuple

Size = Tuple[int, int]  # (height, width), as numpy's shape

_ORIENTATION_TAG = 0x0112
_WIDTH_TAG, _HEIGHT_TAG = 0x0100, 0x0101
# JPEG's start-of-frame markers: every C0..CF but DHT (C4), JPG (C8) and DAC (CC).
_START_OF_FRAME = set(range(0xC0, 0xD0)) - {0xC4, 0xC8, 0xCC}


def shown_size(path) -> Optional[Size]:
    """(height, width) of the picture as thermal-grid reads it, or None where the header does not say."""
    try:
        with open(os.fspath(path), "rb") as file:
            head = file.read(26)
            if head.startswith(b"\x89PNG\r\n\x1a\n") and head[12:16] == b"IHDR":
                width, height = struct.unpack(">II", head[16:24])
                return height, width
            if head.startswith(b"BM") and len(head) >= 26:
                return _bitmap(head)
            if head.startswith(b"\xff\xd8"):
                return _jpeg(file)
            if head[:4] in (b"II*\0", b"MM\0*"):
                file.seek(0)
                # A TIFF file's first directory is near its start in files
                # that are written front to back; one further away is found
                # by the decode.
                return _tiff(file.read(1 << 16), sizes=True)
    except (OSError, struct.error):
        pass  # the decode reports the file as it reads it
    return None


def _bitmap(head: bytes) -> Optional[Size]:
    # Bytes 14-17 the info header's size; 12 is OS/2's core header (16-bit
    # width and height), the longer ones hold signed 32-bit ones, a negative
    # height for rows stored top down.
    (header_size,) = struct.unpack("<I", head[14:18])
    if header_size == 12:
        width, height = struct.unpack("<HH", head[18:22])
    else:
        width, height = struct.unpack("<ii", head[18:26])
    return (abs(height), width) if width > 0 and height != 0 else None


def _jpeg(file: BinaryIO) -> Optional[Size]:
    """The first frame's size, turned by the first Exif segment's orientation before it."""
    file.seek(2)
    orientation = 1
    exif_seen = False
    while True:
        byte = file.read(1)
        if byte != b"\xff":
            return None
        marker = 0xFF
        while marker == 0xFF:  # fill bytes may stand before a marker
            next_byte = file.read(1)
            if not next_byte:
                return None
            marker = next_byte[0]
        if marker in (0xDA, 0xD9):  # the scan before any frame header
            return None
        if marker == 0x01 or 0xD0 <= marker <= 0xD7:  # markers that stand alone
            continue
        (length,) = struct.unpack(">H", file.read(2))
        if length < 2:
            return None
        if marker in _START_OF_FRAME:
            # precision, then the height and the width, big-endian
            _, height, width = struct.unpack(">BHH", file.read(5))
            return _turned(height, width, orientation) if height and width else None
        payload = file.read(length - 2)
        if marker == 0xE1 and not exif_seen and payload.startswith(b"Exif\0\0"):
            exif_seen = True
            orientation = _tiff(payload[6:], sizes=False) or 1


def _tiff(data: bytes, sizes: bool):
    """From a TIFF structure's first directory: the shown size (sizes) or the orientation tag alone."""
    order = "<" if data[:2] == b"II" else ">"
    if len(data) < 8 or data[:2] not in (b"II", b"MM"):
        return None
    magic, directory = struct.unpack(order + "HI", data[2:8])
    if magic != 42 or directory + 2 > len(data):
        return None
    (entries,) = struct.unpack(order + "H", data[directory : directory + 2])
    found = {}
    # Each entry, 12 bytes: tag, type, count, then the value itself where it
    # fits in four bytes (a SHORT, type 3, in the first two; a LONG, type 4).
    for start in range(directory + 2, min(directory + 2 + 12 * entries, len(data) - 11), 12):
        tag, kind, count = struct.unpack(order + "HHI", data[start : start + 8])
        if count != 1 or kind not in (3, 4):
            continue
        value = struct.unpack(order + ("H" if kind == 3 else "I"), data[start + 8 : start + (10 if kind == 3 else 12)])[0]
        found[tag] = value
    orientation = found.get(_ORIENTATION_TAG, 1)
    orientation = orientation if 1 <= orientation <= 8 else 1
    if not sizes:
        return orientation
    if not found.get(_WIDTH_TAG) or not found.get(_HEIGHT_TAG):
        return None
    return _turned(found[_HEIGHT_TAG], found[_WIDTH_TAG], orientation)


def _turned(height: int, width: int, orientation: int) -> Size:
    # Orientations 5 to 8 store the picture turned by a quarter (or
    # transposed): the shown picture's rows are the stored columns.
    return (width, height) if orientation >= 5 else (height, width)
