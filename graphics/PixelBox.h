#pragma once

// A box of picture pixels: X, Y its top-left pixel, Width and Height counted
// in pixels (the last column is X + Width - 1).
struct TPixelBox {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const TPixelBox&) const = default;
};
