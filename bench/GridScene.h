#pragma once

// The picture and bars the grid benchmark reads, made in memory on each run:
// an 8000 x 6000 24-bit bitmap of a smooth temperature field painted through a
// 96-row false-colour bar, with one step of sensor noise on each channel, so
// that its distinct colours are as few as a camera's export holds (a few
// thousand), not one per pixel. The same bar at 3001 rows is the fine one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchFiles.h"
#include "graphics/TColor.h"

namespace GridScene {

inline constexpr BenchFiles::TCase Picture = {"grid24", 8000, 6000, 24, BmpRgb};
inline constexpr double Top = 37.0;  // the window's range, °C
inline constexpr double Bottom = 24.0;

// An ironbow-like bar of Rows colours, hottest (white-yellow) first.
inline std::vector<TColor> Bar(int Rows) {
  std::vector<TColor> Colors;
  for (int Row = 0; Row < Rows; ++Row) {
    const double T = 1.0 - static_cast<double>(Row) / (Rows - 1);  // 1 hot .. 0 cold
    const auto Channel = [](double V) { return static_cast<int>(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
    Colors.push_back(RGB(Channel(T * 2.2), Channel(T * 1.6 - 0.55), Channel(T < 0.45 ? T * 1.4 + 0.1 : (T - 0.8) * 4)));
  }
  return Colors;
}

// 0 (cold) .. 1 (hot): two warm blobs on a gently sloping background.
inline double Field(int X, int Y, int Width, int Height) {
  const double U = static_cast<double>(X) / Width, V = static_cast<double>(Y) / Height;
  const auto Blob = [&](double Cx, double Cy, double Radius) {
    const double D2 = ((U - Cx) * (U - Cx) + (V - Cy) * (V - Cy)) / (Radius * Radius);
    return std::exp(-D2);
  };
  return std::clamp(0.15 + 0.2 * U + 0.7 * Blob(0.4, 0.45, 0.18) + 0.5 * Blob(0.75, 0.3, 0.1), 0.0, 1.0);
}

// The long bar: LongRows rows holding LongColors colours, each over a run of
// rows, as a camera's bar of 16-bit levels repeats its 8-bit colours.
inline constexpr int LongRows = 65536;
inline constexpr int LongColors = 876;
inline std::vector<TColor> LongBar() {
  const std::vector<TColor> Colors = Bar(LongColors);
  std::vector<TColor> Rows;
  for (int Row = 0; Row < LongRows; ++Row) {
    Rows.push_back(Colors[static_cast<std::size_t>(Row) * LongColors / LongRows]);
  }
  return Rows;
}

// The 24-bit file, bottom-up as stored, painted through Colors with Noise
// levels of noise on each channel (3: one step either way).
inline BenchFiles::TFile MakePicture(const BenchFiles::TCase& Case = Picture,
                                     const std::vector<TColor>& Colors = Bar(96), int Noise = 3) {
  const int Last = static_cast<int>(Colors.size()) - 1;
  BenchFiles::TFile File;
  File.Case = Case;
  const std::size_t Stride = BenchFiles::StoredStride(Case);
  const std::size_t PixelBytes = Stride * static_cast<std::size_t>(Case.Height);
  File.Bytes.resize(14 + 40 + PixelBytes);
  const std::size_t Offset = BenchFiles::WriteHeaders(File, PixelBytes);
  BenchFiles::TRandom Random(96);
  for (int Stored = 0; Stored < Case.Height; ++Stored) {
    const int Y = Case.Height - 1 - Stored;
    std::uint8_t* Row = File.Bytes.data() + Offset + static_cast<std::size_t>(Stored) * Stride;
    for (int X = 0; X < Case.Width; ++X) {
      const int BarRow = static_cast<int>(std::lround((1.0 - Field(X, Y, Case.Width, Case.Height)) * Last));
      const TColor Color = Colors[static_cast<std::size_t>(BarRow)];
      const auto Noisy = [&](int Value) {
        return static_cast<std::uint8_t>(std::clamp(Value + Random.Below(Noise) - 1, 0, 255));
      };
      Row[3 * X] = Noisy(BlueOf(Color));
      Row[3 * X + 1] = Noisy(GreenOf(Color));
      Row[3 * X + 2] = Noisy(RedOf(Color));
    }
  }
  return File;
}

}  // namespace GridScene
