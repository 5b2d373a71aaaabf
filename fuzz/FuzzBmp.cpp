// The BMP reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCheck.h"
#include "graphics/Bitmap.h"

// Reads the header's stated size before loading the same bytes, then requires either one of three
// permitted errors or a raster that agrees with that size; zero bytes, if accepted, must give an
// empty bitmap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  TBitmap Bitmap;
  const std::optional<TStatedSize> Stated = Bitmap.ReadStatedSize({Data, Size});
  if (!LoadsOrFails(Bitmap, Data, Size, ReadError | InvalidBitmap | OutOfMemory)) return 0;
  Expect(Size != 0 || Bitmap.Empty(), "0 bytes are not an empty bitmap");
  CheckRaster(Bitmap.Raster(), Bitmap.Width(), Bitmap.Height());
  CheckStatedSize(Bitmap, Stated);
  return 0;
}
