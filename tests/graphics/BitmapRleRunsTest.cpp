#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"
#include "support/BmpWriter.h"

// RLE runs of every length a picture commonly has, at odd and even columns,
// up to and past the row's end: each pixel decoded, and nothing beside them.

namespace {

using namespace BmpWriter;

struct TRow {
  std::vector<std::uint8_t> Stream;    // one stored row's ops, end of line not included
  std::vector<std::uint8_t> Expected;  // its indices, left to right
};

// A one-pixel run (so that what follows starts at an odd column), a run of
// Length, an absolute run of Length (at least 3), and a run of 6 of which only
// 2 pixels fit in the row.
TRow RowOf(int Bits, int Length) {
  const int Literal = std::max(Length, 3);
  const auto Index = [Bits](int Value) { return static_cast<std::uint8_t>(Value % (Bits == 8 ? 251 : 16)); };
  std::vector<std::uint8_t> Stored;
  for (int I = 0; I < Literal; ++I) Stored.push_back(Index(3 + I * 5));
  TRleStream Stream(Bits);
  TRow Row;
  const std::uint8_t RunValue = Bits == 8 ? 77 : 0x9A;  // RLE4: 9 and 10 alternate
  const std::uint8_t TailValue = Bits == 8 ? 78 : 0xBC;
  Stream.Run(1, Bits == 8 ? 5 : 0x55).Run(Length, RunValue).Absolute(Stored).Run(6, TailValue);
  Row.Stream = Stream.Bytes();
  Row.Expected.push_back(5);
  for (int I = 0; I < Length; ++I) {
    Row.Expected.push_back(Bits == 8 ? RunValue : (I % 2 == 0 ? 9 : 10));
  }
  Row.Expected.insert(Row.Expected.end(), Stored.begin(), Stored.end());
  for (int I = 0; I < 2; ++I) Row.Expected.push_back(Bits == 8 ? TailValue : (I % 2 == 0 ? 11 : 12));
  return Row;
}

TEST(BitmapRleRuns, EveryLengthInBothCodingsLandsExactly) {
  for (const int Bits : {8, 4}) {
    for (int Length = 1; Length <= 40; ++Length) {
      const TRow Row = RowOf(Bits, Length);
      const auto Width = static_cast<std::int32_t>(Row.Expected.size());
      // Two rows alike, so that a write past the top row's end would show in the row below it.
      TBmpRecipe Recipe;
      Recipe.Width = Width;
      Recipe.Height = 2;
      Recipe.BitCount = static_cast<std::uint16_t>(Bits);
      Recipe.Compression = Bits == 8 ? BmpRle8 : BmpRle4;
      Recipe.Palette.assign(Bits == 8 ? 256 : 16, clBlack);
      TRleStream Stream(Bits);
      Stream.Raw(Row.Stream).EndOfLine().Raw(Row.Stream).EndOfBitmap();
      Recipe.RawPixels = Stream.Bytes();

      TBitmap Bitmap;
      Bitmap.LoadFromBytes(WriteBmp(Recipe));
      ASSERT_EQ(Bitmap.Raster().Format(), TPixelFormat::Indexed8);
      for (int Y = 0; Y < 2; ++Y) {
        const std::uint8_t* Line = Bitmap.Raster().Line(Y);
        EXPECT_EQ(std::vector<std::uint8_t>(Line, Line + Width), Row.Expected)
            << "RLE" << Bits << ", runs of " << Length << ", row " << Y;
      }
    }
  }
}

}  // namespace
