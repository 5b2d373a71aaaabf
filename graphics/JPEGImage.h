#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/RasterGraphic.h"

// A JPEG picture, decoded whole when it is read. It is shown, never sampled
// or saved. A new JPEG picture is empty (0 x 0).
class TJPEGImage final : public TRasterGraphic {
public:
  TJPEGImage() = default;

  // Reads the bytes as a JPEG file (JFIF, Exif, Adobe; baseline, extended,
  // progressive; grey, YCbCr, RGB, CMYK, YCCK). A file the decoder refuses
  // raises EJpegError "JPEG error #<n>", n being the decoder's message code;
  // so does a file with fewer bits than the blocks it states (#43, its end
  // comes too early); a picture over the pixel cap raises EPictureTooLarge.
  // Missing or damaged compressed data is no failure: what could be decoded
  // is kept and the rest is grey.
  void LoadFromBytes(std::span<const std::uint8_t> Bytes) override;
  std::optional<TStatedSize> ReadStatedSize(std::span<const std::uint8_t> Bytes) const override;

  // The raster is Rgb32, rows top to bottom. WholeRows of a file whose
  // compressed data the decoder found missing or damaged (it ends early, a
  // marker cuts a scan short, a code is no code) are the rows known to be
  // decoded whole before that, up to two row groups fewer than there were
  // (none for a progressive or other multi-scan file).
};
