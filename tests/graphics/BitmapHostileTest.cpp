/*
 * Checks that the bitmap loader answers damaged, truncated, oversized and straying BMP data with a
 * definite error or a predictable picture. Each test builds a recipe, turns it into file bytes
 * with WriteBmp, sometimes shortens those with Cut, loads them, and compares the outcome string or
 * the pixel grid with a hand-worked expectation. Grids list rows from the top, whereas the files
 * store the bottom row first unless the recipe is top-down, so a cut normally costs the upper rows
 * first. Pixels the data never reaches must look as they would in a fresh bitmap.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <typeinfo>

#include "BitmapTesting.h"
#include "graphics/Errors.h"
#include "support/BmpCases.h"
#include "support/BmpWriter.h"
#include "support/LoadOutcome.h"

using namespace BmpWriter;

namespace {

using namespace BmpCases;

// The bit count stays at 8 from Indexed8, so the stream has to be encoded with 8 as well; the
// indices remain in the recipe as the source of the stream.
TBmpRecipe Rle8(int Width, int Height) {
  TBmpRecipe Recipe = Indexed8(Width, Height);
  Recipe.Compression = BmpRle8;
  Recipe.RawPixels = EncodeRle(8, Width, Height, Recipe.Indices);
  return Recipe;
}

// The recipe comes by value, so Change edits a copy and the caller's recipe stays as it was.
template <class TChange>
std::vector<std::uint8_t> Written(TBmpRecipe Recipe, TChange Change) {
  Change(Recipe);
  return WriteBmp(Recipe);
}

// An empty string means the load succeeded. Each call starts from a new bitmap, so no earlier
// picture can influence the outcome.
std::string FailureOf(const std::vector<std::uint8_t>& Bytes) {
  TBitmap Bitmap;
  return LoadOutcome(Bitmap, Bytes);
}

using Expected::ReadError;
const std::string& Invalid = Expected::InvalidBitmap;

class BitmapRejects : public testing::TestWithParam<TFileCase> {};

// Compares the whole outcome string, so a file refused for the wrong reason fails as well as one
// that loads.
TEST_P(BitmapRejects, WithTheSystemsErrorAndMessage) {
  EXPECT_EQ(FailureOf(GetParam().Bytes), GetParam().Failure);
}

INSTANTIATE_TEST_SUITE_P(All, BitmapRejects, testing::ValuesIn(BmpCases::Refused()), FileCaseName);

// A real picture is loaded first, so the empty input has to clear it; on a new bitmap these checks
// would pass even if the load did nothing.
TEST(BitmapLoad, AnEmptyFileIsAnEmptyBitmap) {
  TBitmap Bitmap;
  Bitmap.LoadFromBytes(WriteBmp(Rgb24(3, 2)));
  Bitmap.LoadFromBytes({});
  EXPECT_EQ(Bitmap.Width(), 0);
  EXPECT_EQ(Bitmap.Height(), 0);
  EXPECT_TRUE(Bitmap.Empty());
  EXPECT_EQ(Bitmap.Pixel(0, 0), InvalidColor);
}

// One bitmap goes through all refused files in turn, so a loader that changes its state before it
// has finished checking the input is caught, along with the name of the case that did it.
TEST(BitmapLoad, AFailedLoadKeepsTheOldPicture) {
  TBitmap Bitmap;
  Bitmap.LoadFromBytes(WriteBmp(Indexed8(5, 3)));
  const TColorGrid Before = PictureOf(Bitmap);
  for (const TFileCase& Case : BmpCases::Refused()) {
    EXPECT_ANY_THROW(Bitmap.LoadFromBytes(Case.Bytes)) << Case.Name;
    EXPECT_EQ(PictureOf(Bitmap), Before) << Case.Name;
  }
}

// The cap is on the pixel buffer, 2^30 bytes: 16384 x 16384 at 4 bytes
// fills it exactly and loads; 15790321 x 17 (2^28 + 1 pixels) is one pixel
// more and is refused before anything is allocated. Each file holds one
// stored row, so the picture loads cut short and its other pixels are never
// touched.
TEST(BitmapLoad, APictureOfExactlyThePixelCapLoadsAndOnePixelMoreDoesNot) {
  // 16384 x 16384 is 2^28 pixels, times 4 bytes 2^30. The last two cases exceed that by one column
  // or one row, which is 16384 pixels.
  const struct {
    std::int32_t Width, Height;
    bool Loads;
  } Cases[] = {{16384, 16384, true}, {15790321, 17, false}, {16385, 16384, false}, {16384, 16385, false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Width) + " x " + std::to_string(Case.Height));
    // The file really holds one row of 16384 pixels (65536 bytes); only the header fields claim
    // the larger size, which keeps the test file small.
    TBmpRecipe Recipe = Picture(32, 16384, 1);
    Recipe.WidthField = Case.Width;
    Recipe.HeightField = Case.Height;
    TBitmap Bitmap;
    const std::string Outcome = LoadOutcome(Bitmap, WriteBmp(Recipe));
    if (!Case.Loads) {
      // Too large is reported as lack of memory, not as an invalid bitmap.
      EXPECT_EQ(Outcome, Expected::OutOfMemory);
      continue;
    }
    ASSERT_EQ(Outcome, "");
    EXPECT_EQ(Bitmap.Width(), Case.Width);
    EXPECT_EQ(Bitmap.Height(), Case.Height);
    // The cap arithmetic above counts 4 bytes a pixel, which holds only if the picture is kept in
    // this format.
    EXPECT_EQ(Bitmap.Raster().Format(), TPixelFormat::Rgb32);
  }
}

// Every coordinate outside gives the invalid colour, whatever its size.
TEST(BitmapPixel, OutsideThePictureIsTheInvalidColour) {
  const TBitmap Bitmap = LoadBitmap(WriteBmp(Rgb24(3, 2)));
  // Valid columns are 0 to 2 and rows 0 to 1, so 3 and 2 are the first values outside. The INT_MIN
  // and INT_MAX points would overflow an offset computed before the range check.
  const int Outside[][2] = {{-1, 0},
                            {0, -1},
                            {3, 0},
                            {0, 2},
                            {3, 2},
                            {INT_MIN, 0},
                            {0, INT_MIN},
                            {INT_MAX, 0},
                            {0, INT_MAX},
                            {INT_MIN, INT_MIN},
                            {INT_MAX, INT_MAX},
                            {-1, -1}};
  for (const auto& Point : Outside) {
    EXPECT_EQ(Bitmap.Pixel(Point[0], Point[1]), InvalidColor) << Point[0] << ", " << Point[1];
  }
  // The last pixel inside must still be readable; otherwise a Pixel that refuses everything would
  // pass.
  EXPECT_NE(Bitmap.Pixel(2, 1), InvalidColor);
  EXPECT_EQ(TBitmap().Pixel(0, 0), InvalidColor);
}

// What a cut-short file becomes: stored rows up to the cut, the whole pixels
// of the row it cuts, and the rest as a fresh bitmap has it: zero pixel
// bytes, that is black for direct colour and palette entry 0 (not black
// here) for a palette bitmap.
TEST(BitmapCutShort, Direct24KeepsTheWholePixelsBeforeTheCut) {
  const TBmpRecipe Recipe = Rgb24(3, 3);  // rows of 9 bytes padded to 12
  const std::vector<std::uint8_t> File = WriteBmp(Recipe);
  // The bottom row whole, then 7 bytes: two pixels and a third's first byte.
  const TColorGrid Picture = PictureOf(LoadBitmap(Cut(File, File.size() - 12 - 5)));
  // Recipe pixels run from the top row down, so P[6] to P[8] are the bottom row, the first one
  // stored.
  const std::vector<TColor>& P = Recipe.Pixels;
  EXPECT_EQ(Picture, (TColorGrid{3,
                                 3,
                                 {clBlack, clBlack, clBlack,  //
                                  P[3], P[4], clBlack,        //
                                  P[6], P[7], P[8]}}));
}

// Of 36 pixel bytes 15 remain: the top row with its padding (12) and 3 bytes, exactly one pixel of
// the middle row.
TEST(BitmapCutShort, TopDownRowsFillFromTheTop) {
  TBmpRecipe Recipe = Rgb24(3, 3);
  Recipe.TopDown = true;
  const std::vector<std::uint8_t> File = WriteBmp(Recipe);
  const TColorGrid Picture = PictureOf(LoadBitmap(Cut(File, File.size() - 12 - 9)));
  const std::vector<TColor>& P = Recipe.Pixels;
  EXPECT_EQ(Picture, (TColorGrid{3,
                                 3,
                                 {P[0], P[1], P[2],        //
                                  P[3], clBlack, clBlack,  //
                                  clBlack, clBlack, clBlack}}));
}

// Of 8 pixel bytes 2 remain, so the bottom row gets its first two pixels and everything else shows
// entry 0.
TEST(BitmapCutShort, PaletteBitmapsFillWithEntryZero) {
  const TBmpRecipe Recipe = Indexed8(3, 2);  // rows of 3 bytes padded to 4
  const std::vector<std::uint8_t> File = WriteBmp(Recipe);
  const TColorGrid Picture = PictureOf(LoadBitmap(Cut(File, File.size() - 4 - 2)));
  const std::vector<TColor> P = ColorsOf(Recipe.Indices, Palette);
  EXPECT_EQ(Picture, (TColorGrid{3,
                                 2,
                                 {Palette[0], Palette[0], Palette[0],  //
                                  P[3], P[4], Palette[0]}}));
}

TEST(BitmapCutShort, FourBitRowsKeepEveryWholeNibble) {
  TBmpRecipe Recipe = Indexed8(5, 1);
  Recipe.BitCount = 4;
  Recipe.Indices = {1, 2, 3, 1, 2};
  const std::vector<std::uint8_t> File = WriteBmp(Recipe);
  // Five nibbles take 3 bytes, padded to 4. The cut leaves 2 bytes, hence four pixels, and the
  // fifth falls back to entry 0.
  const TColorGrid Picture = PictureOf(LoadBitmap(Cut(File, File.size() - 4 + 2)));
  EXPECT_EQ(Picture,
            (TColorGrid{5, 1, {Palette[1], Palette[2], Palette[3], Palette[1], Palette[0]}}));
}

TEST(BitmapCutShort, PixelDataPastTheEndOfTheFileGivesAFreshPicture) {
  const TBmpRecipe Recipe = Indexed8(2, 2);
  // File header (14), info header (40) and four palette entries of 4 bytes: the file ends exactly
  // where the pixels would begin.
  const std::vector<std::uint8_t> Headers = Cut(WriteBmp(Recipe), 14 + 40 + 4 * 4);
  EXPECT_EQ(PictureOf(LoadBitmap(Headers)), (TColorGrid{2, 2, std::vector<TColor>(4, Palette[0])}));
  // The two rows take 16 bytes, and 0xFFFFFFF0 + 16 wraps to 0 in 32 bits, so an end computed that
  // way would seem to lie inside the file.
  const std::vector<std::uint8_t> FarOff =
      Written(Rgb24(2, 2), [](TBmpRecipe& S) { S.OffBits = 0xFFFFFFF0; });
  EXPECT_EQ(PictureOf(LoadBitmap(FarOff)), (TColorGrid{2, 2, std::vector<TColor>(4, clBlack)}));
}

TEST(BitmapCutShort, Rle8StopsAtTheEndOfTheData) {
  TBmpRecipe Recipe = Indexed8(4, 2);
  Recipe.Compression = BmpRle8;
  // Bottom row: a run of 3, then an absolute run of 4 that holds only 2.
  Recipe.RawPixels = TRleStream(8).Run(3, 1).EndOfLine().Raw({0, 4, 2, 3}).Bytes();
  const TColorGrid Picture = PictureOf(LoadBitmap(WriteBmp(Recipe)));
  EXPECT_EQ(Picture, (TColorGrid{4,
                                 2,
                                 {Palette[2], Palette[3], Palette[0], Palette[0],  //
                                  Palette[1], Palette[1], Palette[1], Palette[0]}}));
}

// Every prefix of a valid file is a picture whose pixels are the file's or
// the fresh ones, or one of the two errors; never anything else.
struct TPrefixCase {
  // Also serves as the test's name suffix, so it must be unique and hold only characters
  // GoogleTest accepts there.
  std::string Name;
  TBmpRecipe Recipe;
  TColor Fresh;  // what a pixel the data does not reach becomes
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the object's bytes.
void PrintTo(const TPrefixCase& Case, std::ostream* Out) { *Out << Case.Name; }

class BitmapPrefixes : public testing::TestWithParam<TPrefixCase> {};

TEST_P(BitmapPrefixes, EndInAPictureOrAnError) {
  const TBmpRecipe& Recipe = GetParam().Recipe;
  const std::vector<std::uint8_t> File = WriteBmp(Recipe);
  const TColorGrid Whole = PictureOf(LoadBitmap(File));
  // Stops one byte short of the full file, which is already loaded as the reference.
  for (std::size_t Length = 0; Length < File.size(); ++Length) {
    const std::vector<std::uint8_t> Prefix = Cut(File, Length);
    const std::string Failure = FailureOf(Prefix);
    if (!Failure.empty()) {
      EXPECT_TRUE(Failure == ReadError || Failure == Invalid) << Length << ": " << Failure;
      continue;
    }
    const TColorGrid Picture = PictureOf(LoadBitmap(Prefix));
    // Zero bytes load without error but give an empty bitmap, so the size checks below would not
    // hold.
    if (Length == 0) {
      EXPECT_EQ(Picture, TColorGrid{}) << Length;
      continue;
    }
    // Sizes must agree before the loop, since it indexes both pixel lists with the same I.
    ASSERT_EQ(Picture.Width, Whole.Width) << Length;
    ASSERT_EQ(Picture.Height, Whole.Height) << Length;
    for (std::size_t I = 0; I < Picture.Pixels.size(); ++I) {
      EXPECT_TRUE(Picture.Pixels[I] == Whole.Pixels[I] || Picture.Pixels[I] == GetParam().Fresh)
          << "length " << Length << ", pixel " << I;
    }
  }
}

// The 12-byte header has no field for the number of colours, so an 8-bit file needs all 256
// entries. The resize keeps the existing entries and fills up the rest with a dark grey.
TBmpRecipe Core(TBmpRecipe Recipe) {
  Recipe.HeaderSize = 12;
  Recipe.Palette.resize(256, RGB(9, 9, 9));
  return Recipe;
}

// Bit count, compression and the encoder's first argument must all say 4; Indexed8 alone leaves
// the recipe at 8 bits.
TBmpRecipe Rle4(int Width, int Height) {
  TBmpRecipe Recipe = Indexed8(Width, Height);
  Recipe.BitCount = 4;
  Recipe.Compression = BmpRle4;
  Recipe.RawPixels = EncodeRle(4, Width, Height, Recipe.Indices);
  return Recipe;
}

// Storing colours in 16 bits can round them, which does no harm here: the prefixes are compared
// with the decoded full file, not with the recipe's pixels.
TBmpRecipe Fields16In124(int Width, int Height) {
  TBmpRecipe Recipe = Rgb24(Width, Height);
  Recipe.BitCount = 16;
  Recipe.HeaderSize = 124;
  Recipe.Compression = BmpBitFields;
  Recipe.Masks = Masks565;
  return Recipe;
}

// The third value must suit the recipe: black for direct colour, Palette[0] for palette pictures.
INSTANTIATE_TEST_SUITE_P(
    All, BitmapPrefixes,
    testing::Values(TPrefixCase{"Rgb24", Rgb24(5, 3), clBlack},
                    TPrefixCase{"Indexed8", Indexed8(5, 3), Palette[0]},
                    TPrefixCase{"Rle8", Rle8(9, 3), Palette[0]},
                    TPrefixCase{"Rle4", Rle4(9, 3), Palette[0]},
                    TPrefixCase{"CoreIndexed8", Core(Indexed8(5, 3)), Palette[0]},
                    TPrefixCase{"Fields16In124", Fields16In124(5, 3), clBlack}),
    [](const testing::TestParamInfo<TPrefixCase>& Info) { return Info.param.Name; });

// RLE streams that stray: every write stays inside the picture.
TBmpRecipe RleRecipe(int Width, int Height, std::vector<std::uint8_t> Stream) {
  // Indexed8 supplies size and palette only; its indices do not describe the given stream. RLE4
  // tests must afterwards change both BitCount and Compression.
  TBmpRecipe Recipe = Indexed8(Width, Height);
  Recipe.Compression = BmpRle8;
  Recipe.RawPixels = std::move(Stream);
  return Recipe;
}

// The first run fills the bottom row's 3 pixels and loses 2. With no end of line after it, the
// later runs are still on that row and vanish too; wrapping would colour the top row.
TEST(BitmapRle, RunsPastTheRowEndAreDroppedNotWrapped) {
  const TBmpRecipe Recipe =
      RleRecipe(3, 2, TRleStream(8).Run(5, 1).Run(2, 2).Absolute({3, 3, 3}).Bytes());
  EXPECT_EQ(
      PictureOf(LoadBitmap(WriteBmp(Recipe))),
      (TColorGrid{3, 2, {Palette[0], Palette[0], Palette[0], Palette[1], Palette[1], Palette[1]}}));
}

// The value 0x12 alternates 1 and 2, so the three pixels that fit are 1, 2, 1.
TEST(BitmapRle, RunsPastTheRowEndAreDroppedInRle4Too) {
  TBmpRecipe Recipe =
      RleRecipe(3, 1, TRleStream(4).Run(255, 0x12).Absolute({3, 3, 3, 3, 3}).Bytes());
  Recipe.BitCount = 4;
  Recipe.Compression = BmpRle4;
  EXPECT_EQ(PictureOf(LoadBitmap(WriteBmp(Recipe))),
            (TColorGrid{3, 1, {Palette[1], Palette[2], Palette[1]}}));
}

// The streams leave the two-row picture by one big delta, by three line ends, and by a delta to
// the top row followed by one beyond it. The run after each must draw nothing.
TEST(BitmapRle, MovesBeyondThePictureEndTheDecoding) {
  const std::vector<std::uint8_t> Streams[] = {
      TRleStream(8).Delta(255, 255).Run(3, 1).Bytes(),
      TRleStream(8).EndOfLine().EndOfLine().EndOfLine().Run(3, 1).Bytes(),
      TRleStream(8).Delta(0, 1).Delta(200, 1).Run(3, 1).Bytes(),
  };
  for (const auto& Stream : Streams) {
    EXPECT_EQ(PictureOf(LoadBitmap(WriteBmp(RleRecipe(2, 2, Stream)))),
              (TColorGrid{2, 2, std::vector<TColor>(4, Palette[0])}));
  }
}

TEST(BitmapRle, ADeltaRightOfThePictureDropsTheRestOfTheRow) {
  const TBmpRecipe Recipe = RleRecipe(
      3, 2, TRleStream(8).Run(1, 1).Delta(200, 0).Run(3, 2).Delta(0, 1).Run(1, 3).Bytes());
  // The second delta keeps the column far right: the last run is dropped too.
  EXPECT_EQ(
      PictureOf(LoadBitmap(WriteBmp(Recipe))),
      (TColorGrid{3, 2, {Palette[0], Palette[0], Palette[0], Palette[1], Palette[0], Palette[0]}}));
}

TEST(BitmapRle, ReadsNoFurtherThanTheStatedSize) {
  TBmpRecipe Recipe = RleRecipe(4, 1, TRleStream(8).Run(1, 1).Run(1, 2).Run(1, 3).Bytes());
  // Each run takes 2 bytes, so 4 bytes cover two runs; the third is in the file but must be
  // ignored.
  Recipe.SizeImage = 4;
  EXPECT_EQ(PictureOf(LoadBitmap(WriteBmp(Recipe))),
            (TColorGrid{4, 1, {Palette[1], Palette[2], Palette[0], Palette[0]}}));
}

TEST(BitmapRle, WithoutAStatedSizeReadsTheStreamToTheEndOfTheFile) {
  // One run a pixel and the end of the picture: 10 bytes of stream, where the
  // row would hold 4 bytes uncompressed.
  const struct {
    std::uint16_t BitCount;
    std::uint32_t Compression;
    // A one-pixel RLE4 run draws the high nibble, so 0x10 gives index 1 and both codings expect
    // the same row.
    std::uint8_t Values[4];
  } Codings[] = {{8, BmpRle8, {1, 2, 3, 1}}, {4, BmpRle4, {0x10, 0x20, 0x30, 0x10}}};
  for (const auto& Coding : Codings) {
    TRleStream Stream(Coding.BitCount);
    for (const std::uint8_t Value : Coding.Values) Stream.Run(1, Value);
    TBmpRecipe Recipe = RleRecipe(4, 1, Stream.EndOfBitmap().Bytes());
    Recipe.BitCount = Coding.BitCount;
    Recipe.Compression = Coding.Compression;
    // Falling back on the uncompressed size of 4 bytes would stop after two runs and leave the
    // last two pixels at entry 0.
    Recipe.SizeImage = 0;
    EXPECT_EQ(PictureOf(LoadBitmap(WriteBmp(Recipe))),
              (TColorGrid{4, 1, {Palette[1], Palette[2], Palette[3], Palette[1]}}))
        << "RLE" << Coding.BitCount;
  }
}

TEST(BitmapRle, AStatedSizeBeyondTheFileStopsAtItsEnd) {
  TBmpRecipe Recipe = RleRecipe(2, 1, TRleStream(8).Run(2, 3).Bytes());
  // Added to the pixel offset in 32 bits, this size would wrap to an end before the data. The
  // stream has no end-of-bitmap mark either, so only the file's end stops the decoder.
  Recipe.SizeImage = 0xFFFFFFFF;
  EXPECT_EQ(PictureOf(LoadBitmap(WriteBmp(Recipe))), (TColorGrid{2, 1, {Palette[3], Palette[3]}}));
}

}  // namespace
