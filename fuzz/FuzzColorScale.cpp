// The colour-scale load on any file. A scale that loads is then queried at
// both ends, as the readout panel does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "graphics/Bitmap.h"
#include "scale/ColorScale.h"

namespace {

// The load reads one pixel a row. The pixel cap allows maps of up to 268
// million rows, which load in under two seconds of an optimised build
// but take minutes under the fuzzing instrumentation; maps taller than this
// are left out here (FuzzBmp reads them) so that each run stays quick.
constexpr int MaxFuzzedRows = 1 << 20;

bool TooTallToFuzz(const std::uint8_t* Data, std::size_t Size) {
  TBitmap Bitmap;
  try {
    Bitmap.LoadFromBytes({Data, Size});
  } catch (const Exception&) {
    return false;
  }
  return Bitmap.Height() > MaxFuzzedRows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  if (TooTallToFuzz(Data, Size)) return -1;  // kept out of the corpus
  static const std::string Path = FuzzFiles::PathOf("ColorMap.bmp");
  FuzzFiles::Write(Path, Data, Size);

  TColorScale Scale;
  Scale.MinTemperature = 24;
  Scale.MaxTemperature = 37;
  const std::vector<TColor> Before = {0x123456, 0x654321};
  Scale.ScaleColors = Before;
  const int FreeBefore = FuzzFiles::LowestFreeDescriptor();
  try {
    Scale.LoadColorScale(Path);
  } catch (const Exception& Error) {
    CheckFailure(Error, ReadError | InvalidBitmap | OutOfMemory);
    Expect(FuzzFiles::LowestFreeDescriptor() == FreeBefore,
           "a failed load left a file descriptor open");
    Expect(Scale.ColorMap && Scale.ColorMap->Width() == 0 && Scale.ColorMap->Height() == 0,
           "a failed load left no empty ColorMap");
    Expect(Scale.ScaleColors == Before, "a failed load changed ScaleColors");
    return 0;
  }
  Expect(FuzzFiles::LowestFreeDescriptor() == FreeBefore, "a load left a file descriptor open");
  const TBitmap& Map = *Scale.ColorMap;
  CheckRaster(Map.Raster(), Map.Width(), Map.Height());
  Expect(Scale.ScaleColors.size() == static_cast<std::size_t>(Map.Height()),
         "ScaleColors does not have one entry per row");
  // A sample of the rows, the last one included: a map of the largest size the
  // pixel cap allows has 134 million rows, which the load itself reads once.
  const int Step = std::max(1, Map.Height() / 4096);
  for (int Row = Map.Height() - 1; Row >= 0; Row -= Step) {
    Expect(Scale.ScaleColors[static_cast<std::size_t>(Row)] == Map.Pixel(1, Row),
           "a scale entry is not column 1 of its row");
  }
  const std::int32_t Nearest = Scale.FindNearestColor(Map.Pixel(0, 0));
  Expect(Nearest >= 0 && (Map.Height() == 0 || Nearest < Map.Height()), "nearest row outside");
  if (Map.Height() >= 2) {
    Expect(Scale.EstimateTemperature(0) == 37.0, "row 0 is not 37");
    Expect(Scale.EstimateTemperature(Map.Height() - 1) == 24.0, "the last row is not 24");
  } else if (Map.Height() == 1) {
    try {
      Scale.EstimateTemperature(0);
      Fail("a one-row scale gave an estimate");
    } catch (const EZeroDivide&) {
    }
  }
  return 0;
}
