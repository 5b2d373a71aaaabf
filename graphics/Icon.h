#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/Raster.h"

// A Windows icon file: a directory of images of several sizes and depths, of
// which one is shown. A new icon is empty (0 x 0).
//
// The image shown is the directory entry closest to 32 x 32 (the least
// |width - 32| + |height - 32|), among those the one of the greatest colour
// depth, and among those the first.
class TIcon final : public TGraphic {
public:
  TIcon() = default;

  // Reads the bytes as an icon file. A file that ends inside its header or
  // directory raises EReadError "Stream read error"; a broken directory, an
  // image outside the file or an image this reader does not take raises
  // EInvalidGraphic "Icon image is not valid"; an image over the pixel cap
  // raises EOSError.
  void LoadFromBytes(std::span<const std::uint8_t> Bytes) override;

  // The shown image's size: the bitmap's, or the one a PNG image states.
  int Width() const noexcept override { return FWidth; }
  int Height() const noexcept override { return FHeight; }

  // A PNG image is kept as its bytes, for the window system to decode; the
  // raster is then empty.
  bool IsPng() const noexcept { return !FPng.empty(); }
  std::span<const std::uint8_t> PngImage() const noexcept { return FPng; }

  // A bitmap image as Argb32, straight alpha, rows top to bottom: its own
  // alpha channel for a 32-bit image that has one, else opaque where the
  // mask is clear and transparent where it is set.
  const TRaster& Raster() const noexcept { return FRaster; }
  TPixels Pixels() const noexcept override {
    if (IsPng()) return {nullptr, FPng};
    return {&FRaster, {}};
  }

private:
  TRaster FRaster;
  std::vector<std::uint8_t> FPng;
  int FWidth = 0;
  int FHeight = 0;
};
