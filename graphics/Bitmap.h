#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/RasterGraphic.h"

// A Windows BMP picture. A new bitmap is empty (0 x 0).
class TBitmap final : public TRasterGraphic {
public:
  TBitmap() = default;

  // Reads the bytes as a Windows BMP file. A 0-byte file is an empty bitmap.
  void LoadFromBytes(std::span<const std::uint8_t> Bytes) override;
  std::optional<TStatedSize> ReadStatedSize(std::span<const std::uint8_t> Bytes) const override;

  // 0x00BBGGRR for a point inside, the palette entry's colour for a palette
  // bitmap; InvalidColor for any point outside. Never fails.
  TColor Pixel(int X, int Y) const noexcept { return FRaster.Pixel(X, Y); }

  // WholeRows of a file that ends early are the rows stored first: for the
  // usual bottom-up file, the bottom ones.
};
