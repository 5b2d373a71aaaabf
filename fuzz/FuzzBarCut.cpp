// The bar cut from any picture with any box, and the bar's matching over the
// picture. The input is read as:
//   0  width, height (one byte each, 0 .. 255)
//   2  the box: X, Y, W, H as little-endian signed 16-bit numbers
//  10  flags: bit 0 reversed, bit 1 interpolate
//  11  pixels, three bytes (R, G, B) each, top row first; missing ones black
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"
#include "pipeline/Errors.h"
#include "readings/Bar.h"
#include "readings/Grid.h"
#include "readings/Matcher.h"
#include "readings/RowTemperatures.h"

namespace {

int Signed16(const std::uint8_t* Bytes) { return static_cast<std::int16_t>(Bytes[0] | Bytes[1] << 8); }

TRaster PictureOf(const std::uint8_t* Data, std::size_t Size, int Width, int Height) {
  TRaster Picture = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  std::size_t At = 0;
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X, At += 3) {
      std::uint32_t Word = 0xFF000000u;
      if (At + 3 <= Size) Word |= std::uint32_t{Data[At]} << 16 | std::uint32_t{Data[At + 1]} << 8 | Data[At + 2];
      std::memcpy(Picture.Line(Y) + 4 * X, &Word, 4);
    }
  }
  return Picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  if (Size < 11) return 0;
  const int Width = Data[0], Height = Data[1];
  const TPixelBox Box{Signed16(Data + 2), Signed16(Data + 4), Signed16(Data + 6), Signed16(Data + 8)};
  const bool Reversed = (Data[10] & 1) != 0;
  const TRaster Picture = PictureOf(Data + 11, Size - 11, Width, Height);

  TBar Cut;
  try {
    Cut = CutBar(Picture, Box, HotEndOf(AxisOf(Box), Reversed));
  } catch (const EUnfitBarBox& Error) {
    Expect(Error.Box == Box && std::string(Error.what()).starts_with(BoxText(Box) + ": "),
           "the error does not name the box");
    const bool Inside = BoxInside(Box, Width, Height);
    Expect(!Inside || (Box.Width > Box.Height ? Box.Width : Box.Height) < 2, "a fitting bar was refused");
    return 0;
  }
  Expect(BoxInside(Box, Width, Height), "a box off the picture was cut");
  const int Length = Box.Width > Box.Height ? Box.Width : Box.Height;
  const int Limit = Length / 10 > 1 ? Length / 10 : 1;
  Expect(Cut.Horizontal() == (Box.Width > Box.Height), "the direction is not the box's");
  Expect(Cut.RowsCut == Length, "not one bar row per pixel along the bar");
  Expect(Cut.TrimmedHot >= 0 && Cut.TrimmedHot <= Limit && Cut.TrimmedCold >= 0 && Cut.TrimmedCold <= Limit,
         "more than a tenth trimmed at an end");
  Expect(static_cast<int>(Cut.Colors.size()) == Length - Cut.TrimmedHot - Cut.TrimmedCold && Cut.Colors.size() >= 2,
         "the rows kept do not add up");

  // The bar's readings of the picture: each distinct colour matched once
  // gives what the full scan gives.
  TMatchOptions Options;
  Options.Interpolate = (Data[10] & 2) != 0;
  const int Rows = static_cast<int>(Cut.Colors.size());
  const TBarMatcher Matcher(Cut.Colors, RowTemperatures(Rows, {{0, 37}, {Rows - 1, 24}}), Options);
  TColorValues Values(Matcher);
  const std::vector<float> Grid = ReadGrid(Values, Picture);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const float Full = static_cast<float>(Matcher.Read(Picture.Pixel(X, Y)).Temperature);
      const float Fast = Grid[static_cast<std::size_t>(Y) * Width + X];
      Expect(std::memcmp(&Full, &Fast, sizeof Full) == 0, "the grid differs from the full scan");
      Expect(Fast <= 37 && Fast >= 24, "a reading outside the range");
    }
  }
  const std::vector<TColor> Resampled = ResampleBar(Cut.Colors, 2 + Data[10] % 50);
  Expect(Resampled.front() == Cut.Colors.front() && Resampled.back() == Cut.Colors.back(),
         "resampling moved the ends");
  return 0;
}
