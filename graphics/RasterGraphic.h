#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "graphics/Graphic.h"
#include "graphics/Raster.h"

// A picture's size as its file's header states it, read before any pixel.
struct TStatedSize {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  // The orientation tag the file carries (graphics/Orientation.h): a JPEG's
  // in its Exif segment, a TIFF's in its directory; 1 for a BMP or PNG file,
  // and for one that carries none or an unknown value.
  int Orientation = 1;
  friend bool operator==(const TStatedSize&, const TStatedSize&) = default;
};

// A picture kind that is decoded whole into a raster when it is read: the
// bitmap, the JPEG and the PNG picture. A new one is empty (0 x 0).
class TRasterGraphic : public TGraphic {
public:
  int Width() const noexcept override { return FRaster.Width(); }
  int Height() const noexcept override { return FRaster.Height(); }

  const TRaster& Raster() const noexcept { return FRaster; }
  TPixels Pixels() const noexcept override { return {&FRaster, {}}; }

  // The size the header of a file of this kind states, read as LoadFromBytes
  // reads it but with no pixel decoded and no memory taken for one; nothing
  // where the header does not read (the file is cut short in it, damaged, or
  // of another kind). It raises none of the readers' errors, and a file whose
  // header reads may still fail to decode.
  virtual std::optional<TStatedSize> ReadStatedSize(std::span<const std::uint8_t> Bytes) const = 0;

  // All rows, unless the file ended early: then the rows it is known to have
  // held whole (each kind says which).
  TRowSpan WholeRows() const noexcept { return FWholeRows; }

  // Hands the pixels over without a copy, leaving the picture empty.
  TRaster TakeRaster() noexcept {
    FWholeRows = {};
    return std::move(FRaster);
  }

protected:
  TRasterGraphic() = default;

  TRaster FRaster;
  TRowSpan FWholeRows;
};
