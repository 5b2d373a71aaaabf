// The JPEG reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCheck.h"
#include "graphics/JPEGImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  TJPEGImage Jpeg;
  // Asked before the load and from the same bytes, so that CheckStatedSize can hold the stated
  // size against the decoded one. A refused file never gets that far.
  const std::optional<TStatedSize> Stated = Jpeg.ReadStatedSize({Data, Size});
  if (!LoadsOrFails(Jpeg, Data, Size, JpegError | OutOfMemory)) return 0;
  Expect(!Jpeg.Empty(), "a decoded JPEG is empty");
  CheckRaster(Jpeg.Raster(), Jpeg.Width(), Jpeg.Height());
  CheckStatedSize(Jpeg, Stated);
  return 0;
}
