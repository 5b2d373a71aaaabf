#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "graphics/Raster.h"
#include "outputs/Preview.h"

// A box to show on a picture: outlined in Rgb just outside it, so that its
// own pixels stay in view, with Label (in the preview's font, which has the
// digits, '-', '.', '°', 'C' and 'F') printed beside it on a dark patch.
struct TPictureMark {
  TPixelBox Box;  // picture pixels
  std::uint32_t Rgb = 0xFFFFFF;
  std::string Label;
};

// Pictures narrower than this are shown enlarged, twice each way.
inline constexpr int MarkedEnlargeBelow = 800;

// A PNG of the picture, each pixel repeated Scale times each way (2 below
// MarkedEnlargeBelow columns, else 1), with the marks drawn over it; a label
// stands right of its box where it fits, else left of it. Written whole or
// not at all: a failure raises EFCreateError naming Path.
void WriteMarkedPng(const std::string& Path, const TRaster& Picture, std::span<const TPictureMark> Marks);
