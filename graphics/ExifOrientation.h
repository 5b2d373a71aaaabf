#pragma once

#include <cstdint>
#include <span>

// The orientation tag (0x0112) a JPEG file's Exif segment carries: how the
// camera stored a picture it was holding turned, 1 (as stored) to 8; see
// graphics/Orientation.h for what each value means. A file without the tag,
// or whose Exif segment cannot be read (cut short, out of bounds, a value
// outside 1..8), is as stored: 1. The bytes are only looked at, never
// trusted: no read leaves them.
int ReadJpegOrientation(std::span<const std::uint8_t> Jpeg) noexcept;

// The same tag in the TIFF structure an Exif segment holds after its
// "Exif\0\0" prefix (both byte orders).
int ReadExifTiffOrientation(std::span<const std::uint8_t> Tiff) noexcept;
