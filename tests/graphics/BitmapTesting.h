#pragma once

// What the bitmap tests share: pictures as plain colour lists, and loading
// one from bytes.

#include <cstdint>
#include <ostream>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/TColor.h"

// A picture as the pixel read sees it: top row first.
struct TColorGrid {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;
};

inline TColorGrid PictureOf(const TBitmap& Bitmap) {
  TColorGrid Picture{Bitmap.Width(), Bitmap.Height(), {}};
  for (int Y = 0; Y < Bitmap.Height(); ++Y) {
    for (int X = 0; X < Bitmap.Width(); ++X) Picture.Pixels.push_back(Bitmap.Pixel(X, Y));
  }
  return Picture;
}

// Colours of indices through a palette.
inline std::vector<TColor> ColorsOf(const std::vector<std::uint8_t>& Indices,
                                    const std::vector<TColor>& Palette) {
  std::vector<TColor> Colors;
  for (const std::uint8_t Index : Indices) Colors.push_back(Palette.at(Index));
  return Colors;
}

inline TBitmap LoadBitmap(const std::vector<std::uint8_t>& Bytes) {
  TBitmap Bitmap;
  Bitmap.LoadFromBytes(Bytes);
  return Bitmap;
}

inline bool operator==(const TColorGrid& A, const TColorGrid& B) {
  return A.Width == B.Width && A.Height == B.Height && A.Pixels == B.Pixels;
}

inline void PrintTo(const TColorGrid& Picture, std::ostream* Out) {
  *Out << Picture.Width << " x " << Picture.Height << ":" << std::hex;
  for (std::size_t I = 0; I < Picture.Pixels.size(); ++I) {
    *Out << (Picture.Width > 0 && I % static_cast<std::size_t>(Picture.Width) == 0 ? "\n  " : " ")
         << static_cast<std::uint32_t>(Picture.Pixels[I]);
  }
  *Out << std::dec;
}
