#pragma once

// A raster of colours given top row first, for tests that draw pictures.

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/Raster.h"
#include "graphics/TColor.h"

inline TRaster RasterOf(int Width, int Height, const std::vector<TColor>& Pixels) {
  TRaster Raster = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const std::uint32_t Word = OpaqueArgbFromColor(Pixels[static_cast<std::size_t>(Y) * Width + X]);
      std::memcpy(Raster.Line(Y) + 4 * X, &Word, 4);
    }
  }
  return Raster;
}
