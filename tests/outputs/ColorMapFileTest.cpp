// The colour-map file read back by the window's own readers: the bitmap
// reader sees every row's colour across the width, and the colour scale's
// load gives back the rows, hottest first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OutputTesting.h"
#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "graphics/FileBytes.h"
#include "outputs/ColorMapFile.h"
#include "scale/ColorScale.h"
#include "support/TempFolder.h"

namespace {

// The shared setup of the colour-map tests. Folder is declared before Path because members are
// initialised in the order of their declaration, and Path is built from Folder.
class ColorMapFile : public testing::Test {
protected:
  TTempFolder Folder;
  std::string Path = (Folder.Path() / "ColorMap.bmp").string();
};

// Red falls from 255 as the row number grows: Ramp(4) has reds 255, 192, 128 and 64. Neighbouring
// rows differ, so a lost or swapped row shows in the comparison.
std::vector<TColor> Ramp(int Count) {
  std::vector<TColor> Rows;
  for (int Row = 0; Row < Count; ++Row) Rows.push_back(RGB(255 - Row * 255 / Count, Row * 7, Row * 3 + 1));
  return Rows;
}

TEST_F(ColorMapFile, ReadsBackAsTheWindowReadsItAtEveryWidth) {
  const std::vector<TColor> Rows = {clWhite, RGB(255, 200, 0), RGB(200, 0, 40), RGB(60, 0, 120), clBlack};
  // 3 and 5 columns need padding (9 and 15 bytes), 4 and 16 do not.
  for (int Width : {2, 3, 4, 5, 16}) {
    SCOPED_TRACE(Width);
    WriteColorMapBmp(Path, Rows, Width);
    const std::vector<std::uint8_t> Bytes = ReadFileBytes(Path);
    // A BMP row is padded to a multiple of four bytes: 2 columns take 6 bytes and are stored as 8,
    // 5 columns take 15 and are stored as 16.
    const std::size_t Stride = (Width * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. The check is fatal because the
    // loops below index Bytes by this size.
    ASSERT_EQ(Bytes.size(), 54 + Stride * Rows.size());
    for (std::size_t Stored = 0; Stored < Rows.size(); ++Stored) {
      for (std::size_t Pad = Width * 3; Pad < Stride; ++Pad) EXPECT_EQ(Bytes[54 + Stored * Stride + Pad], 0);
    }
    EXPECT_EQ(Bytes[28], 24) << "bits per pixel";
    TBitmap Bitmap;
    Bitmap.LoadFromBytes(Bytes);
    ASSERT_EQ(Bitmap.Width(), Width);
    ASSERT_EQ(Bitmap.Height(), static_cast<int>(Rows.size()));
    for (int Y = 0; Y < Bitmap.Height(); ++Y) {
      for (int X = 0; X < Width; ++X) EXPECT_EQ(Bitmap.Pixel(X, Y), Rows[Y]) << X << "," << Y;
    }
    TColorScale Scale;
    Scale.LoadColorScale(Path);
    EXPECT_EQ(Scale.ScaleColors, Rows);
  }
}

TEST_F(ColorMapFile, ALongBarKeepsEveryRowAndTheTopBytesAreDropped) {
  std::vector<TColor> Rows = Ramp(3001);
  std::vector<TColor> Flagged = Rows;
  // The flags go into the copy alone, so the unflagged Rows are what the load must give back.
  Flagged[0] |= static_cast<TColor>(0x80000000u);
  Flagged[1] |= 0x01000000;
  // No width is passed here: the default must come out as the 16 checked below.
  WriteColorMapBmp(Path, Flagged);
  TColorScale Scale;
  Scale.LoadColorScale(Path);
  ASSERT_EQ(Scale.ColorMap->Width(), 16);
  EXPECT_EQ(Scale.ScaleColors, Rows);
}

TEST_F(ColorMapFile, AMapTheWindowCouldNotReadIsRefused) {
  EXPECT_THROW(WriteColorMapBmp(Path, {}, 16), EInvalidOperation);
  const std::vector<TColor> Rows = Ramp(4);
  EXPECT_THROW(WriteColorMapBmp(Path, Rows, 1), EInvalidOperation);
  EXPECT_THROW(WriteColorMapBmp(Path, Rows, 0), EInvalidOperation);
  // A refused call leaves nothing in the folder, not even an empty file.
  EXPECT_TRUE(OutputTesting::Entries(Folder.Path()).empty());
}

}  // namespace
