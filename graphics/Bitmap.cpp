#include "graphics/Bitmap.h"

#include <utility>

#include "graphics/BmpDecode.h"
#include "graphics/BmpHeaders.h"

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  if (Bytes.empty()) {
    FRaster = TRaster();
    FWholeRows = {};
    return;
  }
  const TBmpLayout Layout = ReadBmpLayout(Bytes);
  // Decoded aside and only then taken, so that a failed load keeps the old picture.
  TRaster Decoded = TRaster::Allocate(BmpPixelFormat(Layout), Layout.Width, Layout.Height);
  if (Decoded.Format() == TPixelFormat::Indexed8) Decoded.Palette() = Layout.Palette;
  const bool Rle = Layout.Compression == BmpRle8 || Layout.Compression == BmpRle4;
  const auto Stored = static_cast<int>(Rle ? DecodeBmpRle(Layout, Decoded) : DecodeBmpRows(Layout, Decoded));
  // The stored rows come first in the file: the top ones of a top-down file,
  // the bottom ones of the usual bottom-up one.
  FWholeRows = {Layout.TopDown ? 0 : Decoded.Height() - Stored, Stored};
  FRaster = std::move(Decoded);
}

std::optional<TStatedSize> TBitmap::ReadStatedSize(std::span<const std::uint8_t> Bytes) const {
  return ReadBmpStatedSize(Bytes);
}
