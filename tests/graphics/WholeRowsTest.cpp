// Which rows a file held whole: all of them for a complete file, and for one
// that ends early the rows that came before its end, in the file's own order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/JPEGImage.h"
#include "support/BmpWriter.h"
#include "support/JpegWriter.h"
#include "support/LoadOutcome.h"

using namespace BmpWriter;

namespace {

constexpr int Width = 6;   // 18 bytes of pixels, 20 with padding, per 24-bit row
constexpr int Height = 10;

std::vector<TColor> Pixels() {
  std::vector<TColor> Result;
  for (int I = 0; I < Width * Height; ++I) Result.push_back(RGB(I, 2 * I, 3 * I));
  return Result;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> File, std::size_t Bytes) {
  // erase, not resize: GCC's sanitizer build cannot tell that the size
  // never grows and warns of a huge memset.
  File.erase(File.end() - static_cast<std::ptrdiff_t>(Bytes), File.end());
  return File;
}

TEST(WholeRows, ABitmapCutShortHoldsTheRowsStoredFirst) {
  TBmpRecipe TopDown;
  TopDown.Width = Width;
  TopDown.Height = Height;
  TopDown.TopDown = true;
  TopDown.Pixels = Pixels();
  TBmpRecipe BottomUp = TopDown;
  BottomUp.TopDown = false;
  std::vector<std::uint8_t> Indices(Width * Height);
  for (int I = 0; I < Width * Height; ++I) Indices[I] = static_cast<std::uint8_t>(I % 3 == 0 ? 1 : I % 7);
  TBmpRecipe Rle;
  Rle.Width = Width;
  Rle.Height = Height;
  Rle.BitCount = 8;
  Rle.Compression = BmpRle8;
  Rle.Palette = std::vector<TColor>(8, clWhite);
  Rle.RawPixels = EncodeRle(8, Width, Height, Indices);
  TBmpRecipe RleEndsEarly = Rle;
  // End of bitmap straight away: the stream says the rest is left as it is,
  // which is no early end of the file.
  RleEndsEarly.RawPixels = std::vector<std::uint8_t>{0, 1};

  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
    TRowSpan Rows;
  };
  const std::size_t Rows24 = 20;
  const TCase Cases[] = {
      {"whole", WriteBmp(BottomUp), {0, Height}},
      {"bottom-up, three rows and a half missing", Cut(WriteBmp(BottomUp), 3 * Rows24 + 10), {4, 6}},
      {"top-down, one byte missing", Cut(WriteBmp(TopDown), 1), {0, Height - 1}},
      {"no pixel data at all", Cut(WriteBmp(TopDown), Height * Rows24), {0, 0}},
      {"RLE whole", WriteBmp(Rle), {0, Height}},
      {"RLE cut inside its last row", Cut(WriteBmp(Rle), 3), {Height - 9, 9}},
      {"RLE that ends the bitmap at once", WriteBmp(RleEndsEarly), {0, Height}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TBitmap Bitmap;
    ASSERT_EQ(LoadOutcome(Bitmap, Case.File), "");
    EXPECT_EQ(Bitmap.WholeRows(), Case.Rows);
  }
}

TEST(WholeRows, AnEmptyBitmapHasNoRows) {
  TBitmap Bitmap;
  ASSERT_EQ(LoadOutcome(Bitmap, WriteBmp24(Width, Height, Pixels())), "");
  ASSERT_EQ(LoadOutcome(Bitmap, std::vector<std::uint8_t>{}), "");
  EXPECT_EQ(Bitmap.WholeRows(), (TRowSpan{0, 0}));
}

JpegWriter::TJpegRecipe NoisyJpeg(bool Progressive) {
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = 64;
  Recipe.Height = 128;
  Recipe.Progressive = Progressive;
  std::uint32_t Noise = 99;
  for (int I = 0; I < Recipe.Width * Recipe.Height * 3; ++I) {
    Noise = Noise * 1103515245u + 12345u;
    Recipe.Samples.push_back(static_cast<std::uint8_t>(Noise >> 24));
  }
  return Recipe;
}

TEST(WholeRows, AJpegCutShortHoldsTheRowGroupsDecodedBeforeItsEnd) {
  const std::vector<std::uint8_t> File = JpegWriter::WriteJpeg(NoisyJpeg(false));
  TJPEGImage Whole;
  ASSERT_EQ(LoadOutcome(Whole, File), "");
  EXPECT_EQ(Whole.WholeRows(), (TRowSpan{0, 128}));

  TJPEGImage Half;
  ASSERT_EQ(LoadOutcome(Half, Cut(File, File.size() / 2)), "");
  const TRowSpan Rows = Half.WholeRows();
  EXPECT_EQ(Rows.First, 0);
  EXPECT_EQ(Rows.Count % 16, 0);  // 4:2:0: rows come in groups of 16
  EXPECT_GE(Rows.Count, 32);
  EXPECT_LE(Rows.Count, 96);
  for (int Y = 0; Y + 1 < Rows.Count; ++Y) {
    for (int X = 0; X < 64; ++X) ASSERT_EQ(Half.Raster().Pixel(X, Y), Whole.Raster().Pixel(X, Y));
  }

  // The decoder reads ahead of the rows it delivers, so the rows counted
  // whole are the safe side of the truth: a file that lacks only its
  // end-of-image marker still ends early, and loses at most two groups.
  TJPEGImage NoEnd;
  ASSERT_EQ(LoadOutcome(NoEnd, Cut(File, 2)), "");
  EXPECT_GE(NoEnd.WholeRows().Count, 128 - 32);
  EXPECT_LT(NoEnd.WholeRows().Count, 128);
}

TEST(WholeRows, AProgressiveJpegCutShortHasNoWholeRow) {
  const std::vector<std::uint8_t> File = JpegWriter::WriteJpeg(NoisyJpeg(true));
  TJPEGImage Jpeg;
  ASSERT_EQ(LoadOutcome(Jpeg, Cut(File, File.size() / 3)), "");
  EXPECT_EQ(Jpeg.WholeRows(), (TRowSpan{0, 0}));
}

}  // namespace
