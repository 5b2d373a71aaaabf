#pragma once

#include <cstdint>
#include <vector>

#include "graphics/PixelView.h"

// A picture's pixels as 0x00RRGGBB words, Width per row, whatever form the
// raster or the caller's bytes hold them in. The searches read pixels
// millions of times; one conversion up front keeps them free of the forms.
struct TPlane {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;

  std::uint32_t At(int X, int Y) const noexcept {
    return Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X)];
  }
};

TPlane PlaneOf(const TPixelView& Picture);

// Rows become columns: the horizontal search is the vertical one run on this.
TPlane Transposed(const TPlane& Plane);

constexpr int RedOfRgb(std::uint32_t Rgb) noexcept { return static_cast<int>(Rgb >> 16 & 0xFF); }
constexpr int GreenOfRgb(std::uint32_t Rgb) noexcept { return static_cast<int>(Rgb >> 8 & 0xFF); }
constexpr int BlueOfRgb(std::uint32_t Rgb) noexcept { return static_cast<int>(Rgb & 0xFF); }

// The largest difference in any one channel.
constexpr int ChannelDistance(std::uint32_t A, std::uint32_t B) noexcept {
  const int Red = RedOfRgb(A) - RedOfRgb(B);
  const int Green = GreenOfRgb(A) - GreenOfRgb(B);
  const int Blue = BlueOfRgb(A) - BlueOfRgb(B);
  const int R = Red < 0 ? -Red : Red;
  const int G = Green < 0 ? -Green : Green;
  const int Bl = Blue < 0 ? -Blue : Blue;
  return R > G ? (R > Bl ? R : Bl) : (G > Bl ? G : Bl);
}

// Rec. 601 luma, 0..255.
constexpr int LumaOf(std::uint32_t Rgb) noexcept {
  return (RedOfRgb(Rgb) * 299 + GreenOfRgb(Rgb) * 587 + BlueOfRgb(Rgb) * 114 + 500) / 1000;
}
