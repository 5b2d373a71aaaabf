// The icon reader on any bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "graphics/Icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  TIcon Icon;
  if (!LoadsOrFails(Icon, Data, Size, ReadError | InvalidIcon | OutOfMemory)) {
    Expect(!Icon.IsPng(), "a failed load kept a PNG image");
    return 0;
  }
  Expect(Icon.Width() > 0 && Icon.Height() > 0, "a loaded icon is empty");
  // An icon comes out in one of two forms, a decoded raster or the bytes of a PNG image, and each
  // branch checks that form alone; the first also checks that the raster stayed empty.
  if (Icon.IsPng()) {
    Expect(Icon.Raster().Empty(), "a PNG icon has a raster too");
    // Widened to 64 bits before the multiplication, as four times width times height could
    // overflow an int.
    Expect(std::uint64_t{4} * static_cast<std::uint64_t>(Icon.Width()) *
                   static_cast<std::uint64_t>(Icon.Height()) <=
               MaxPixelBytes,
           "a PNG icon over the pixel cap");
    Expect(Icon.PngImage().size() <= Size, "the PNG image is longer than the file");
  } else {
    Expect(Icon.Raster().Format() == TPixelFormat::Argb32, "an icon raster is not Argb32");
    CheckRaster(Icon.Raster(), Icon.Width(), Icon.Height());
  }
  return 0;
}
