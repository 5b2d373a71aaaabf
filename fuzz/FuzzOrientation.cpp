// The orientation tag's reader on any bytes, as a JPEG file's and as an Exif
// segment's TIFF structure; and the turn it chooses, on a small picture whose
// size the first bytes give.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "graphics/ExifOrientation.h"
#include "graphics/Orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  const int FromJpeg = ReadJpegOrientation({Data, Size});
  const int FromTiff = ReadExifTiffOrientation({Data, Size});
  Expect(FromJpeg >= 1 && FromJpeg <= 8 && FromTiff >= 1 && FromTiff <= 8, "an orientation outside 1..8");

  // Each stored pixel holds its own number: once turned, each shows once.
  const int W = Size > 0 ? Data[0] % 17 : 3, H = Size > 1 ? Data[1] % 13 : 2;
  const int Orientation = Size > 2 ? Data[2] % 10 : FromJpeg;
  TRaster Stored = TRaster::Allocate(TPixelFormat::Rgb32, W, H);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      const auto Number = static_cast<std::uint32_t>(Y * W + X);
      std::memcpy(Stored.Line(Y) + X * 4, &Number, 4);
    }
  }
  const TRaster Shown = ShowUpright(Stored, Orientation);
  Expect(Shown.Width() * Shown.Height() == W * H, "the turn changed the pixel count");
  std::vector<bool> Seen(static_cast<std::size_t>(W * H), false);
  for (int Y = 0; Y < Shown.Height(); ++Y) {
    for (int X = 0; X < Shown.Width(); ++X) {
      std::uint32_t Number;
      std::memcpy(&Number, Shown.Line(Y) + X * 4, 4);
      Expect(Number < Seen.size() && !Seen[Number], "a stored pixel shown twice or never");
      Seen[Number] = true;
    }
  }
  const int Whole = Size > 3 ? Data[3] % (H + 1) : H;
  const TShownPart Part = ShownWholePart({0, Whole}, W, H, Orientation);
  Expect(Part.Rows.First >= 0 && Part.Rows.First + Part.Rows.Count <= Shown.Height() && Part.Columns.First >= 0 &&
             Part.Columns.First + Part.Columns.Count <= Shown.Width(),
         "the whole part lies outside the picture");
  return 0;
}
