#include "barfind/Plane.h"

#include <algorithm>

TPlane PlaneOf(const TPixelView& Picture) { return PlaneOf(Picture, {0, 0, Picture.Width(), Picture.Height()}); }

TPlane PlaneOf(const TPixelView& Picture, const TPixelBox& Box) {
  TPlane Plane;
  Plane.Width = Box.Width;
  Plane.Height = Box.Height;
  Plane.Pixels.resize(static_cast<std::size_t>(Plane.Width) * static_cast<std::size_t>(Plane.Height));
  for (int Y = 0; Y < Plane.Height; ++Y) {
    TColor* Out = Plane.Pixels.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(Plane.Width);
    // ColorFromArgb of the key, as one byte swap: 0x00RRGGBB shifted to
    // 0xRRGGBB00 reads 0x00BBGGRR backwards. The compiler runs it many pixels
    // at a time, where the masks and shifts cost the search some 3 percent.
    Picture.ForEachKey(Box.Y + Y, Box.X, Plane.Width,
                       [Out](int X, std::uint32_t Key) { Out[X] = static_cast<TColor>(__builtin_bswap32(Key << 8)); });
  }
  return Plane;
}

TPlane Transposed(const TPlane& Plane) {
  TPlane Result;
  Result.Width = Plane.Height;
  Result.Height = Plane.Width;
  Result.Pixels.resize(Plane.Pixels.size());
  // In tiles, so that both the reads and the writes stay within the cache.
  constexpr int Tile = 64;
  const auto InWidth = static_cast<std::size_t>(Plane.Width);
  const auto OutWidth = static_cast<std::size_t>(Result.Width);
  for (int Y0 = 0; Y0 < Plane.Height; Y0 += Tile) {
    const int Y1 = std::min(Plane.Height, Y0 + Tile);
    for (int X0 = 0; X0 < Plane.Width; X0 += Tile) {
      const int X1 = std::min(Plane.Width, X0 + Tile);
      for (int X = X0; X < X1; ++X) {
        TColor* Out = Result.Pixels.data() + static_cast<std::size_t>(X) * OutWidth;
        const TColor* In = Plane.Pixels.data() + static_cast<std::size_t>(X);
        for (int Y = Y0; Y < Y1; ++Y) Out[Y] = In[static_cast<std::size_t>(Y) * InWidth];
      }
    }
  }
  return Result;
}
