// The PNG reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCheck.h"
#include "graphics/PNGImage.h"
#include "graphics/PictureKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  TPNGImage Png;
  const std::optional<TStatedSize> Stated = Png.ReadStatedSize({Data, Size});
  try {
    Png.LoadFromBytes({Data, Size});
  } catch (const Exception& Error) {
    // The failures allowed come from the png row of the picture kinds, not from a list kept here.
    // That row must exist, since the pointer is used without a check.
    CheckFailure(Error, FindPictureKind("png")->Failures);
    Expect(Png.Empty(), "a failed load changed the picture");
    return 0;
  }
  Expect(!Png.Empty(), "a decoded PNG is empty");
  Expect(Png.Raster().Format() == TPixelFormat::Rgb32, "a PNG raster is not Rgb32");
  CheckRaster(Png.Raster(), Png.Width(), Png.Height());
  CheckStatedSize(Png, Stated);
  // The count may be smaller than the height, down to 0, but the whole rows must start at the top.
  const TRowSpan Rows = Png.WholeRows();
  Expect(Rows.First == 0 && Rows.Count >= 0 && Rows.Count <= Png.Height(), "whole rows outside the picture");
  return 0;
}
