#pragma once

#include <cstdint>

// A box of picture pixels: X, Y its top-left pixel, Width and Height counted
// in pixels (the last column is X + Width - 1).
struct TPixelBox {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const TPixelBox&) const = default;
};

// Whether A and B share a pixel. Reckoned in 64 bits: a box's far edge may
// lie past the int range where its numbers came from a file.
constexpr bool BoxesOverlap(const TPixelBox& A, const TPixelBox& B) noexcept {
  return A.X < std::int64_t{B.X} + B.Width && B.X < std::int64_t{A.X} + A.Width &&
         A.Y < std::int64_t{B.Y} + B.Height && B.Y < std::int64_t{A.Y} + A.Height;
}

// Whether every pixel of Inner is one of Outer's.
constexpr bool BoxHolds(const TPixelBox& Outer, const TPixelBox& Inner) noexcept {
  return Inner.X >= Outer.X && Inner.Y >= Outer.Y &&
         std::int64_t{Inner.X} + Inner.Width <= std::int64_t{Outer.X} + Outer.Width &&
         std::int64_t{Inner.Y} + Inner.Height <= std::int64_t{Outer.Y} + Outer.Height;
}
