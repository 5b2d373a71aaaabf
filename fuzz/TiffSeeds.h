#pragma once

// The seeds of the TIFF and orientation fuzz targets, for make-fuzz-seeds.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TiffSeeds {

using TSeeds = std::map<std::string, std::vector<std::uint8_t>>;

// TIFF files of every layout the reader takes (grey, palette, RGB; 1 to 16
// bits; strips, tiles, planes; both byte orders, BigTIFF; each compression
// the library decodes), cut short, and the ones it refuses.
TSeeds TiffSeeds();

// JPEG files with an Exif orientation of each value in both byte orders,
// Exif TIFF structures alone, and the odd and damaged segments.
TSeeds OrientationSeeds();

}  // namespace TiffSeeds
