// The TIFF reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "FuzzCheck.h"
#include "graphics/TIFFImage.h"

namespace {

using namespace FuzzCheck;

// The TIFF reader's own failures beside the system's: the library's text
// after the prefix.
void CheckTiffFailure(const Exception& Error) {
  constexpr std::string_view Tiff = "TIFF error: ";
  const std::string& Text = Error.Message();
  // The message must go on after the prefix: "TIFF error: " alone is 12 characters, fails the size
  // test and goes on to CheckFailure, which gets only the read and memory failures to accept.
  if (dynamic_cast<const EInvalidGraphic*>(&Error) && Text.starts_with(Tiff) && Text.size() > Tiff.size()) return;
  CheckFailure(Error, ReadError | OutOfMemory);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TTIFFImage Tiff;
  const std::optional<TStatedSize> Stated = Tiff.ReadStatedSize({Data, Size});
  try {
    Tiff.LoadFromBytes({Data, Size});
  } catch (const Exception& Error) {
    CheckTiffFailure(Error);
    Expect(Tiff.Empty(), "a failed load changed the picture");
    return 0;
  }
  // A load that succeeds is not required to give a picture here, unlike in the PNG target.
  Expect(Tiff.Raster().Format() == TPixelFormat::Rgb32, "a TIFF raster is not Rgb32");
  CheckRaster(Tiff.Raster(), Tiff.Width(), Tiff.Height());
  CheckStatedSize(Tiff, Stated);
  const TRowSpan Rows = Tiff.WholeRows();
  Expect(Rows.First == 0 && Rows.Count >= 0 && Rows.Count <= Tiff.Height(), "whole rows outside the picture");
  Expect(Tiff.Orientation() >= 1 && Tiff.Orientation() <= 8, "an orientation outside 1..8");
  // Empty is tested first because Stated is dereferenced without a test of its own: for an empty
  // picture the comparison is skipped.
  Expect(Tiff.Empty() || Stated->Orientation == Tiff.Orientation(), "the stated orientation is not the one read");
  return 0;
}
