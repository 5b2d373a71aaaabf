#pragma once

// What every fuzz target asserts of one load: it ends in a picture or in one
// of the system's errors with one of its exact texts. Anything else (another
// text, another type, a foreign exception) is a finding and aborts, so that
// libFuzzer keeps the input.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/Errors.h"
#include "graphics/PictureKinds.h"
#include "graphics/Raster.h"
#include "graphics/RasterGraphic.h"

namespace FuzzCheck {

// The failures a reader may end in, as a set of bits: those the picture kinds
// state.
using namespace LoadFailure;

[[noreturn]] inline void Fail(const std::string& What) {
  std::fprintf(stderr, "\nFUZZ INVARIANT BROKEN: %s\n", What.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Expect(bool Holds, const char* What) {
  if (!Holds) Fail(What);
}

inline std::string OutOfMemoryText() {
  return "System Error.  Code: " + std::to_string(ENOMEM) + ".\r\n" + SystemErrorText(ENOMEM);
}

inline bool AllDigits(std::string_view Text) {
  if (Text.empty()) return false;
  for (const char C : Text) {
    if (C < '0' || C > '9') return false;
  }
  return true;
}

inline bool Allows(const Exception& Error, unsigned Allowed) {
  const std::string& Text = Error.Message();
  const bool Invalid = dynamic_cast<const EInvalidGraphic*>(&Error) != nullptr;
  if (Allowed & ReadError && dynamic_cast<const EReadError*>(&Error) && Text == SReadError) {
    return true;
  }
  if (Allowed & OutOfMemory && dynamic_cast<const EOSError*>(&Error) && Text == OutOfMemoryText()) {
    return true;
  }
  if (!Invalid) return false;
  if (Allowed & InvalidBitmap && Text == SInvalidBitmap) return true;
  if (Allowed & InvalidIcon && Text == SInvalidIcon) return true;
  if (Allowed & InvalidMetafile && Text == SInvalidMetafile) return true;
  constexpr std::string_view Png = "PNG error: ";  // and the decoder's own text
  if (Allowed & PngError && Text.starts_with(Png) && Text.size() > Png.size()) return true;
  constexpr std::string_view Jpeg = "JPEG error #";
  if (Allowed & JpegError && Text.starts_with(Jpeg) && AllDigits(Text.substr(Jpeg.size()))) {
    return true;
  }
  constexpr std::string_view Unknown = "Unknown picture file extension (.";
  return Allowed & UnknownExtension && Text.starts_with(Unknown) && Text.ends_with(")");
}

inline void CheckFailure(const Exception& Error, unsigned Allowed) {
  if (!Allows(Error, Allowed)) Fail("unexpected error: " + Error.Message());
}

// Loads the bytes into a new, empty picture. Returns whether it loaded; a
// failure must be one of Allowed and leave the picture as empty as it was.
template <class TPictureKind>
bool LoadsOrFails(TPictureKind& Picture, const std::uint8_t* Data, std::size_t Size,
                  unsigned Allowed) {
  try {
    Picture.LoadFromBytes({Data, Size});
  } catch (const Exception& Error) {
    CheckFailure(Error, Allowed);
    Expect(Picture.Width() == 0 && Picture.Height() == 0, "a failed load changed the picture");
    return false;
  }
  return true;
}

// The size a reader finds in the header before any pixel, read before the
// load: a load that gave a picture gave one of that size.
inline void CheckStatedSize(const TRasterGraphic& Picture, const std::optional<TStatedSize>& Stated) {
  if (Picture.Empty()) return;
  Expect(Stated && Stated->Width == Picture.Width() && Stated->Height == Picture.Height(),
         "the size the header states is not the size decoded");
  Expect(Stated->Orientation >= 1 && Stated->Orientation <= 8, "a stated orientation outside 1..8");
}

// Where the pixel reads go, so that they are not optimised away.
inline volatile std::uint32_t RasterSink = 0;

// A decoded raster of the stated size: within the pixel cap, and every corner
// and a walk along the diagonal can be read without leaving its buffer.
inline void CheckRaster(const TRaster& Raster, int Width, int Height) {
  Expect(Raster.Width() == Width && Raster.Height() == Height, "raster size differs");
  Expect(Width >= 0 && Height >= 0, "negative size");
  if (Raster.Empty()) return;
  const std::uint64_t BytesPerPixel = Raster.Format() == TPixelFormat::Indexed8 ? 1 : 4;
  Expect(static_cast<std::uint64_t>(Raster.Stride()) >= std::uint64_t{BytesPerPixel} * Width,
         "stride shorter than a row");
  Expect(static_cast<std::uint64_t>(Raster.Stride()) * Height <= MaxPixelBytes,
         "raster over the pixel cap");
  // Reading these goes through the whole height of the buffer: the
  // sanitizer sees any row that is not there.
  std::uint32_t Sum = 0;
  const int Steps = 64;
  for (int Step = 0; Step <= Steps; ++Step) {
    const int X = static_cast<int>(std::int64_t{Width - 1} * Step / Steps);
    const int Y = static_cast<int>(std::int64_t{Height - 1} * Step / Steps);
    Sum += static_cast<std::uint32_t>(Raster.Pixel(X, Y));
    Sum += static_cast<std::uint32_t>(Raster.Pixel(Width - 1 - X, Y));
  }
  Expect(Raster.Pixel(-1, 0) == InvalidColor && Raster.Pixel(Width, 0) == InvalidColor &&
             Raster.Pixel(0, Height) == InvalidColor && Raster.Pixel(0, -1) == InvalidColor,
         "a point outside is not the invalid colour");
  RasterSink = Sum;
}

}  // namespace FuzzCheck
