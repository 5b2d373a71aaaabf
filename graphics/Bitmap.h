#pragma once

#include <cstdint>
#include <span>

#include "graphics/Graphic.h"
#include "graphics/Raster.h"

// A Windows BMP picture. A new bitmap is empty (0 x 0).
class TBitmap final : public TGraphic {
public:
  TBitmap() = default;

  // Reads the bytes as a Windows BMP file. A 0-byte file is an empty bitmap.
  void LoadFromBytes(std::span<const std::uint8_t> Bytes) override;

  int Width() const noexcept override { return FRaster.Width(); }
  int Height() const noexcept override { return FRaster.Height(); }

  // 0x00BBGGRR for a point inside, the palette entry's colour for a palette
  // bitmap; InvalidColor for any point outside. Never fails.
  TColor Pixel(int X, int Y) const noexcept { return FRaster.Pixel(X, Y); }

  const TRaster& Raster() const noexcept { return FRaster; }

private:
  TRaster FRaster;
};
