// The BMP reader on any bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "graphics/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  TBitmap Bitmap;
  if (!LoadsOrFails(Bitmap, Data, Size, ReadError | InvalidBitmap | OutOfMemory)) return 0;
  Expect(Size != 0 || Bitmap.Empty(), "0 bytes are not an empty bitmap");
  CheckRaster(Bitmap.Raster(), Bitmap.Width(), Bitmap.Height());
  return 0;
}
