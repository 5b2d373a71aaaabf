#pragma once

#include <cstdint>
#include <vector>

#include "graphics/PixelBox.h"
#include "graphics/PixelView.h"
#include "graphics/TColor.h"

// A picture's pixels as colours, Width per row, whatever form the raster or
// the caller's bytes hold them in. The searches read pixels millions of
// times; one conversion up front keeps them free of the forms.
struct TPlane {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;

  TColor At(int X, int Y) const noexcept {
    return Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X)];
  }
};

TPlane PlaneOf(const TPixelView& Picture);

// The pixels of Box alone (wholly on the picture), Box.Width per row: a
// search of one box need not turn the whole picture into colours.
TPlane PlaneOf(const TPixelView& Picture, const TPixelBox& Box);

// Rows become columns: the horizontal search is the vertical one run on this.
TPlane Transposed(const TPlane& Plane);
