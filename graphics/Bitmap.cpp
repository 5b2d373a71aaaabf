#include "graphics/Bitmap.h"

#include <utility>

#include "graphics/BmpDecode.h"
#include "graphics/BmpHeaders.h"

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  if (Bytes.empty()) {
    FRaster = TRaster();
    return;
  }
  const TBmpLayout Layout = ReadBmpLayout(Bytes);
  // Decoded aside and only then taken, so that a failed load keeps the old picture.
  TRaster Decoded = TRaster::Allocate(BmpPixelFormat(Layout), Layout.Width, Layout.Height);
  if (Decoded.Format() == TPixelFormat::Indexed8) Decoded.Palette() = Layout.Palette;
  if (Layout.Compression == BmpRle8 || Layout.Compression == BmpRle4) {
    DecodeBmpRle(Layout, Decoded);
  } else {
    DecodeBmpRows(Layout, Decoded);
  }
  FRaster = std::move(Decoded);
}
