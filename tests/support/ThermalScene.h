#pragma once

// A made-up thermal picture with a known temperature at every pixel: a smooth
// field (a warm blob over a gradient) painted through a palette, with the
// palette's bar printed at the right inside a grey frame, as cameras print
// theirs. For the end-to-end tests of thermal-grid and its benchmarks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "graphics/TColor.h"

namespace ThermalScene {

// Black, blue, magenta, red, yellow, white: colours evenly spaced along that
// path through the RGB cube, hottest (white) first, about 1275 / (Rows - 1)
// RGB units apart.
inline std::vector<TColor> IronPalette(int Rows) {
  struct TStop {
    double R, G, B;
  };
  const TStop Stops[] = {{0, 0, 0}, {0, 0, 255}, {255, 0, 255}, {255, 0, 0}, {255, 255, 0}, {255, 255, 255}};
  std::vector<TColor> Colors;
  for (int Row = 0; Row < Rows; ++Row) {
    const double Along = 5.0 * (Rows - 1 - Row) / (Rows - 1);  // 0 cold .. 5 hot
    const int Segment = std::min(4, static_cast<int>(Along));
    const double T = Along - Segment;
    const TStop& A = Stops[Segment];
    const TStop& B = Stops[Segment + 1];
    Colors.push_back(RGB(static_cast<int>(std::lround(A.R + T * (B.R - A.R))),
                         static_cast<int>(std::lround(A.G + T * (B.G - A.G))),
                         static_cast<int>(std::lround(A.B + T * (B.B - A.B)))));
  }
  return Colors;
}

inline constexpr TColor FrameGrey = 0x808080;
inline constexpr TColor Background = 0x282828;
inline constexpr int FrameWidth = 2;
inline constexpr int BarWidth = 10;

struct TScene {
  int Width = 0;
  int Height = 0;
  int Rows = 0;
  double Top = 37;
  double Bottom = 24;
  std::vector<TColor> Palette;  // hottest first
  std::vector<TColor> Pixels;   // top row first
  // The temperature painted at each pixel before its colour was rounded to a
  // bar row; NaN outside the field (the bar and its surroundings).
  std::vector<double> Truth;
  // The bar's box with its frame, and without.
  int BarX = 0, BarY = 0, BarBoxWidth = 0, BarBoxHeight = 0;
  int FieldWidth = 0;  // the field covers columns 0 .. FieldWidth - 1

  double TruthAt(int X, int Y) const { return Truth[static_cast<std::size_t>(Y) * Width + X]; }
};

// Height must be at least Rows + 2 * FrameWidth + 8. Phase (radians) moves the
// blob sideways and cools it, as the frames of a video change: the scene of
// phase 0 is the still one.
inline TScene MakeScene(int Width, int Height, int Rows, double Top = 37, double Bottom = 24, double Phase = 0) {
  TScene Scene;
  Scene.Width = Width;
  Scene.Height = Height;
  Scene.Rows = Rows;
  Scene.Top = Top;
  Scene.Bottom = Bottom;
  Scene.Palette = IronPalette(Rows);
  Scene.BarBoxWidth = BarWidth + 2 * FrameWidth;
  Scene.BarBoxHeight = Rows + 2 * FrameWidth;
  Scene.BarX = Width - Scene.BarBoxWidth - 4;
  Scene.BarY = (Height - Scene.BarBoxHeight) / 2;
  Scene.FieldWidth = Scene.BarX - 6;
  Scene.Pixels.assign(static_cast<std::size_t>(Width) * Height, Background);
  Scene.Truth.assign(Scene.Pixels.size(), std::numeric_limits<double>::quiet_NaN());
  const int Last = Rows - 1;
  const double Cx = Scene.FieldWidth * (0.4 + 0.2 * std::sin(Phase)), Cy = Height * 0.55,
               Sigma = std::max(4.0, Height * 0.25);
  const double Warmth = 0.6 * (1 - 0.5 * std::sin(Phase) * std::sin(Phase));
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Scene.FieldWidth; ++X) {
      const double Blob = std::exp(-((X - Cx) * (X - Cx) + (Y - Cy) * (Y - Cy)) / (2 * Sigma * Sigma));
      const double Share = 0.05 + 0.9 * (Warmth * Blob + 0.4 * X / Scene.FieldWidth);  // 0 cold .. 1 hot
      const double Position = (1 - Share) * Last;
      const auto At = static_cast<std::size_t>(Y) * Width + X;
      Scene.Truth[At] = Top - (1 - Share) * (Top - Bottom);
      Scene.Pixels[At] = Scene.Palette[static_cast<std::size_t>(std::lround(Position))];
    }
  }
  for (int Y = 0; Y < Scene.BarBoxHeight; ++Y) {
    for (int X = 0; X < Scene.BarBoxWidth; ++X) {
      const bool Frame = X < FrameWidth || Y < FrameWidth || X >= Scene.BarBoxWidth - FrameWidth ||
                         Y >= Scene.BarBoxHeight - FrameWidth;
      const auto At = static_cast<std::size_t>(Scene.BarY + Y) * Width + Scene.BarX + X;
      Scene.Pixels[At] = Frame ? FrameGrey : Scene.Palette[static_cast<std::size_t>(Y - FrameWidth)];
    }
  }
  return Scene;
}

// The least RGB distance per row of separation between any two rows of the
// palette: rows m and t apart lie at least |m - t| times this apart. With it
// a reading's error is bounded by how far a file moved the colours.
inline double LeastSeparation(const std::vector<TColor>& Palette) {
  auto Distance = [](TColor A, TColor B) {
    const int R = RedOf(A) - RedOf(B), G = GreenOf(A) - GreenOf(B), Bl = BlueOf(A) - BlueOf(B);
    return std::sqrt(static_cast<double>(R * R + G * G + Bl * Bl));
  };
  double Least = 1e9;
  for (std::size_t I = 0; I < Palette.size(); ++I) {
    for (std::size_t J = I + 1; J < Palette.size(); ++J) {
      Least = std::min(Least, Distance(Palette[I], Palette[J]) / static_cast<double>(J - I));
    }
  }
  return Least;
}

// R, G, B samples of the pixels, for the JPEG and PNG writers.
inline std::vector<std::uint8_t> RgbSamples(const std::vector<TColor>& Pixels) {
  std::vector<std::uint8_t> Samples;
  Samples.reserve(Pixels.size() * 3);
  for (const TColor Color : Pixels) {
    Samples.push_back(static_cast<std::uint8_t>(RedOf(Color)));
    Samples.push_back(static_cast<std::uint8_t>(GreenOf(Color)));
    Samples.push_back(static_cast<std::uint8_t>(BlueOf(Color)));
  }
  return Samples;
}

}  // namespace ThermalScene
