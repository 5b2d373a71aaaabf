#include "graphics/Bitmap.h"

#include "graphics/Errors.h"

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  if (Bytes.empty()) {
    FRaster = TRaster();
    return;
  }
  throw EInvalidGraphic(SInvalidBitmap);
}
