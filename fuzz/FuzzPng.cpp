// The PNG reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "graphics/PNGImage.h"

namespace {

// Besides the shared failures, the PNG decoder's own faults: "PNG error: "
// and the decoder's text.
bool IsPngError(const Exception& Error) {
  constexpr std::string_view Prefix = "PNG error: ";
  return dynamic_cast<const EInvalidGraphic*>(&Error) != nullptr && Error.Message().starts_with(Prefix) &&
         Error.Message().size() > Prefix.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  TPNGImage Png;
  try {
    Png.LoadFromBytes({Data, Size});
  } catch (const Exception& Error) {
    if (!IsPngError(Error)) CheckFailure(Error, ReadError | OutOfMemory);
    Expect(Png.Empty(), "a failed load changed the picture");
    return 0;
  }
  Expect(!Png.Empty(), "a decoded PNG is empty");
  Expect(Png.Raster().Format() == TPixelFormat::Rgb32, "a PNG raster is not Rgb32");
  CheckRaster(Png.Raster(), Png.Width(), Png.Height());
  const TRowSpan Rows = Png.WholeRows();
  Expect(Rows.First == 0 && Rows.Count >= 0 && Rows.Count <= Png.Height(), "whole rows outside the picture");
  return 0;
}
