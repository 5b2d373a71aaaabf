#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/RasterGraphic.h"

// A PNG picture, decoded whole when it is read. A new PNG picture is empty
// (0 x 0).
class TPNGImage final : public TRasterGraphic {
public:
  TPNGImage() = default;

  // Reads the bytes as a PNG file: grey, grey with alpha, RGB, RGBA and
  // palette, 1 to 16 bits, interlaced or not. Sixteen-bit samples are scaled
  // to 8 bits by round(v * 255 / 65535); alpha (a channel or a tRNS chunk) is
  // dropped and the colour kept as stored. A file that ends before its first
  // row raises EReadError "Stream read error"; one that ends among its rows
  // keeps the rows it held whole and leaves the rest black (see WholeRows);
  // any other fault raises EInvalidGraphic "PNG error: <the decoder's text>";
  // a picture over the pixel cap raises EOSError.
  void LoadFromBytes(std::span<const std::uint8_t> Bytes) override;
  std::optional<TStatedSize> ReadStatedSize(std::span<const std::uint8_t> Bytes) const override;

  // The raster is Rgb32, rows top to bottom. An interlaced file cut short
  // has no whole row: each of its passes spreads over the entire picture.
};
