#pragma once

// The seeds of the PNG and bar-cut fuzz targets, for make-fuzz-seeds.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace GridSeeds {

using TSeeds = std::map<std::string, std::vector<std::uint8_t>>;

// PNG files of every colour type, a few depths, interlaced, with a palette's
// transparency, and one cut short.
TSeeds PngSeeds();

// Inputs of FuzzBarCut (see FuzzBarCut.cpp for their layout): a scene with
// its framed bar, the same reversed and interpolated, a horizontal box, a box
// off the picture and a bar of one row.
TSeeds BarCutSeeds();

}  // namespace GridSeeds
