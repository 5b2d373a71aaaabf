#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/RasterGraphic.h"

// A TIFF picture, decoded whole when it is read (its first image only). A new
// TIFF picture is empty (0 x 0).
class TTIFFImage final : public TRasterGraphic {
public:
  TTIFFImage() = default;

  // Reads the bytes as a TIFF file (classic or BigTIFF, either byte order):
  // grey (1, 2, 4, 8 or 16 bits, black or white as zero), palette (1 to 8
  // bits), RGB (8 or 16 bits), and YCbCr compressed as JPEG; in strips or
  // tiles, samples interleaved or in planes, in any compression the TIFF
  // library decodes. Extra samples (alpha) are dropped and the colour kept as
  // stored. Sixteen-bit samples are scaled to 8 bits by round(v * 255 / 65535),
  // computed exactly as (v + 128) / 257 in integers, as the PNG reader scales
  // them; palette entries (16 bits each) keep their high byte, or are taken
  // as they are where every entry is below 256 (a writer that stored 8-bit
  // values). A file that ends before its first row raises EReadError "Stream
  // read error"; one that ends among its strips or tiles, or whose JPEG data
  // ends before a strip's or tile's pixels do, keeps the rows of the pieces
  // before it and leaves the rest black (see WholeRows); any other fault
  // raises EInvalidGraphic "TIFF error: <the library's text>"; a picture over
  // the pixel cap raises EOSError. The library writes nothing to stderr.
  void LoadFromBytes(std::span<const std::uint8_t> Bytes) override;
  std::optional<TStatedSize> ReadStatedSize(std::span<const std::uint8_t> Bytes) const override;

  // The file's orientation tag, 1 (as stored) to 8: how the stored rows are
  // to be turned to show the picture (graphics/Orientation.h). The raster
  // holds them as stored.
  int Orientation() const noexcept { return FOrientation; }

  // The raster is Rgb32, rows top to bottom as stored.

private:
  int FOrientation = 1;
};
