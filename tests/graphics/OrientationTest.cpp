/*
 * Checks the way from a JPEG's Exif orientation tag to an upright picture. ReadJpegOrientation
 * takes the file's bytes and gives 1 to 8, with 1 for whatever it cannot read; ShowUpright then
 * turns the decoded raster by that value. The tag tests build files with the tag moved, damaged or
 * cut off. The turn tests use rasters whose pixels carry their own stored place, so the expected
 * result can be read straight from the pixels, and the last test joins both steps on a real
 * decoded JPEG.
 */
#include "graphics/Orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "graphics/ExifOrientation.h"
#include "graphics/JPEGImage.h"
#include "support/ExifWriter.h"
#include "support/JpegWriter.h"

using namespace ExifWriter;

namespace {

std::vector<std::uint8_t> SmallJpeg(int Width = 8, int Height = 5) {
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  // The cast keeps the low byte, so sample 7 is 259 - 256 = 3. As 37 is odd, the first 256 samples
  // all differ, and the 120 of an 8 x 5 picture give no two pixels the same input.
  for (int I = 0; I < Width * Height * 3; ++I) Recipe.Samples.push_back(static_cast<std::uint8_t>(I * 37));
  return JpegWriter::WriteJpeg(Recipe);
}

// ---- The tag ---------------------------------------------------------------------

TEST(ExifOrientation, EveryValueIsReadInBothByteOrders) {
  const std::vector<std::uint8_t> Jpeg = SmallJpeg();
  for (const bool BigEndian : {false, true}) {
    for (std::uint16_t Orientation = 1; Orientation <= 8; ++Orientation) {
      EXPECT_EQ(ReadJpegOrientation(WithOrientation(Jpeg, Orientation, BigEndian)), Orientation)
          << Orientation << (BigEndian ? " big-endian" : " little-endian");
    }
  }
}

TEST(ExifOrientation, TheSegmentIsFoundAmongOthersBeforeTheScan) {
  const std::vector<std::uint8_t> Jpeg = SmallJpeg();
  const std::vector<std::uint8_t> Exif = Segment(TiffStructure(Oriented(6)));
  // An XMP packet is an APP1 segment too, with another prefix.
  std::vector<std::uint8_t> Before = Segment({'<', 'x', '/', '>'}, {'h', 't', 't', 'p', ':', '/', '/', 0});
  // The length 5 counts its own two bytes and the three characters. A reader that leaves out the
  // length bytes lands inside the next segment.
  const std::vector<std::uint8_t> Comment = {0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!'};
  Before.insert(Before.end(), Comment.begin(), Comment.end());
  Before.push_back(0xFF);  // a fill byte before the next marker
  Before.insert(Before.end(), Exif.begin(), Exif.end());
  EXPECT_EQ(ReadJpegOrientation(Inserted(Jpeg, Before)), 6);
  // libjpeg's own file has its JFIF segment first: the Exif one after it.
  std::vector<std::uint8_t> AfterJfif(Jpeg.begin(), Jpeg.begin() + 20);
  AfterJfif.insert(AfterJfif.end(), Exif.begin(), Exif.end());
  AfterJfif.insert(AfterJfif.end(), Jpeg.begin() + 20, Jpeg.end());
  ASSERT_EQ(Jpeg[2], 0xFF);
  ASSERT_EQ(Jpeg[3], 0xE0);  // APP0 of 16 bytes after its marker: 2 + 2 + 16
  EXPECT_EQ(ReadJpegOrientation(AfterJfif), 6);
}

// Anything unreadable is a picture stored as shown.
TEST(ExifOrientation, AnUnreadableOrOddTagIsAsStored) {
  const std::vector<std::uint8_t> Jpeg = SmallJpeg();
  const auto With = [&](const TExifRecipe& Recipe) { return Inserted(Jpeg, Segment(TiffStructure(Recipe))); };
  // Replaces the entry at index 2, the one with the orientation, and keeps the rest valid, so each
  // case differs from a readable file in one respect. Type 3 is a 16-bit SHORT and 4 a 32-bit
  // LONG.
  const auto Changed = [](std::uint32_t Value, std::uint16_t Type, std::uint32_t Count) {
    TExifRecipe Recipe = Oriented(6);
    Recipe.Entries[2] = {OrientationTag, Type, Count, Value};
    return Recipe;
  };
  TExifRecipe OutOfBounds = Oriented(6);
  // So near the top of 32 bits that adding 16 wraps round to 0; a bounds check that adds in 32
  // bits would let it through.
  OutOfBounds.DirectoryOffset = 0xFFFFFFF0u;
  TExifRecipe TooManyEntries = Oriented(6);
  // With the real tag gone, a reader has to go on looking: 65535 entries of 12 bytes would be
  // 786,420 bytes, far more than the segment holds.
  TooManyEntries.Entries.erase(TooManyEntries.Entries.begin() + 2);
  TooManyEntries.StatedCount = 0xFFFF;  // the entries run off the end first
  std::vector<std::uint8_t> AfterTheScan = Jpeg;
  // Takes off the two bytes of the end marker, so that the Exif segment can go behind the scan
  // data and the marker be put back after it.
  AfterTheScan.pop_back();
  AfterTheScan.pop_back();
  const std::vector<std::uint8_t> Late = Segment(TiffStructure(Oriented(6)));
  AfterTheScan.insert(AfterTheScan.end(), Late.begin(), Late.end());
  AfterTheScan.insert(AfterTheScan.end(), {0xFF, 0xD9});
  std::vector<std::uint8_t> NotTiff = TiffStructure(Oriented(6));
  // Byte 2 belongs to the number that follows the two byte-order letters, which is 42 in a plain
  // TIFF header.
  NotTiff[2] = 43;  // a BigTIFF header is no Exif one
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
  };
  // The last two cases are bare starts of a file. A segment length includes its own two bytes, so
  // 1 is impossible, and 0xFFFF reaches far beyond the 12 bytes there are.
  const TCase Cases[] = {
      {"NoExif", Jpeg},
      {"Empty", {}},
      {"NotAJpeg", {'B', 'M', 0xFF, 0xE1, 0, 8}},
      {"ValueZero", With(Changed(0, 3, 1))},
      {"ValueNine", With(Changed(9, 3, 1))},
      {"ALongInsteadOfAShort", With(Changed(6, 4, 1))},
      {"TwoValues", With(Changed(6, 3, 2))},
      {"DirectoryOutsideTheSegment", With(OutOfBounds)},
      {"MoreEntriesStatedThanThere", With(TooManyEntries)},
      {"AnotherPrefix", Inserted(Jpeg, Segment(TiffStructure(Oriented(6)), {'E', 'x', 'i', 'f', 0, 1}))},
      {"NotATiffStructure", Inserted(Jpeg, Segment(NotTiff))},
      {"AfterTheStartOfTheScan", AfterTheScan},
      {"SegmentLengthPastTheEnd",
       std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0}},
      {"SegmentLengthBelowTwo",
       std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 'E', 'x', 'i', 'f', 0, 0}},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(ReadJpegOrientation(Case.File), 1) << Case.Name;
}

// Each prefix either still holds the tag or is as stored: no read leaves the
// bytes (the sanitizers see any that does).
TEST(ExifOrientation, EveryPrefixReadsTheTagOrNothing) {
  for (const bool BigEndian : {false, true}) {
    // 7 is used because it differs from the fallback 1, so any third value would mean that a
    // half-read tag was taken for real.
    const std::vector<std::uint8_t> File = WithOrientation(SmallJpeg(), 7, BigEndian);
    for (std::size_t Size = 0; Size <= File.size(); ++Size) {
      // A separate vector of exactly this size, so that a read past the prefix leaves the
      // allocation instead of landing in the rest of the file.
      const std::vector<std::uint8_t> Prefix(File.begin(), File.begin() + static_cast<std::ptrdiff_t>(Size));
      const int Orientation = ReadJpegOrientation(Prefix);
      EXPECT_TRUE(Orientation == 1 || Orientation == 7) << Size;
    }
  }
}

// ---- The turn ----------------------------------------------------------------------

// A stored picture of 3 x 2 pixels, a to f, and how each orientation shows it,
// row by row.
//   a b c
//   d e f
struct TTurn {
  int Orientation;
  std::vector<std::string> Shown;
};

// Orientations 5 to 8 swap the sides, so two rows of three become three rows of two. For 6 the
// first shown row is "da": the stored left column read from the bottom up.
const TTurn Turns[] = {
    {1, {"abc", "def"}},     {2, {"cba", "fed"}},     {3, {"fed", "cba"}},     {4, {"def", "abc"}},
    {5, {"ad", "be", "cf"}}, {6, {"da", "eb", "fc"}}, {7, {"fc", "eb", "da"}}, {8, {"cf", "be", "ad"}},
};

// Each pixel has its letter in the lowest byte, the blue one: x = 1, y = 1 gives 'a' + 3 + 1 =
// 'e'. The indexed form stores 0 to 5 and finds the same colors through the palette, so Rows reads
// equal letters from both formats.
TRaster Letters(TPixelFormat Format) {
  TRaster Raster = TRaster::Allocate(Format, 3, 2);
  for (int I = 0; I < 6; ++I) Raster.Palette()[I] = 0xFF000000u | static_cast<std::uint32_t>('a' + I);
  for (int Y = 0; Y < 2; ++Y) {
    for (int X = 0; X < 3; ++X) {
      const auto Letter = static_cast<std::uint32_t>('a' + Y * 3 + X);
      if (Format == TPixelFormat::Indexed8) {
        Raster.Line(Y)[X] = static_cast<std::uint8_t>(Letter - 'a');
      } else {
        const std::uint32_t Word = 0xFF000000u | Letter;
        // Line gives a byte pointer, so the 32-bit word is copied in rather than written through a
        // cast pointer.
        std::memcpy(Raster.Line(Y) + X * 4, &Word, 4);
      }
    }
  }
  return Raster;
}

std::vector<std::string> Rows(const TRaster& Raster) {
  std::vector<std::string> Out;
  for (int Y = 0; Y < Raster.Height(); ++Y) {
    std::string Row;
    for (int X = 0; X < Raster.Width(); ++X) Row.push_back(static_cast<char>(BlueOf(Raster.Pixel(X, Y))));
    Out.push_back(Row);
  }
  return Out;
}

TEST(Orientation, EachValueShowsTheStoredPixelsWhereItSays) {
  for (const TPixelFormat Format : {TPixelFormat::Rgb32, TPixelFormat::Indexed8}) {
    const TRaster Stored = Letters(Format);
    for (const TTurn& Turn : Turns) {
      SCOPED_TRACE(Turn.Orientation);
      const TRaster Shown = ShowUpright(Stored, Turn.Orientation);
      EXPECT_EQ(Rows(Shown), Turn.Shown);
      EXPECT_EQ(Shown.Format(), Format);
      EXPECT_EQ(SwapsSides(Turn.Orientation), Turn.Orientation >= 5);
    }
  }
  // Values outside 1 to 8 leave the picture as stored, and an empty raster passes through without
  // a pixel being read.
  EXPECT_EQ(Rows(ShowUpright(Letters(TPixelFormat::Rgb32), 0)), Turns[0].Shown);
  EXPECT_EQ(Rows(ShowUpright(Letters(TPixelFormat::Rgb32), 9)), Turns[0].Shown);
  EXPECT_TRUE(ShowUpright(TRaster(), 6).Empty());
}

// A stored picture whose pixels each say their stored row: once turned, a
// pixel is in the shown whole part exactly when its stored row was whole.
TEST(Orientation, TheWholeRowsOfACutFileShowWhereTheirPixelsShow) {
  // The sides differ, so swapping width and height by mistake gives wrong positions instead of
  // passing unnoticed.
  const int W = 5, H = 4;
  TRaster Stored = TRaster::Allocate(TPixelFormat::Rgb32, W, H);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      const std::uint32_t Word = 0xFF000000u | static_cast<std::uint32_t>(Y);
      std::memcpy(Stored.Line(Y) + X * 4, &Word, 4);
    }
  }
  for (const TRowSpan Whole : {TRowSpan{0, 0}, TRowSpan{0, 1}, TRowSpan{0, 3}, TRowSpan{0, 4}}) {
    for (int Orientation = 1; Orientation <= 8; ++Orientation) {
      const TRaster Shown = ShowUpright(Stored, Orientation);
      const TShownPart Part = ShownWholePart(Whole, W, H, Orientation);
      for (int Y = 0; Y < Shown.Height(); ++Y) {
        for (int X = 0; X < Shown.Width(); ++X) {
          const int StoredRow = BlueOf(Shown.Pixel(X, Y));
          // Enough as a test only because every span above starts at row 0.
          const bool Real = StoredRow < Whole.Count;
          // Stored rows show as rows or, when the sides are swapped, as columns. A pixel in either
          // span counts, and a span with a count of 0 contains nothing.
          const bool InPart = (Y >= Part.Rows.First && Y < Part.Rows.First + Part.Rows.Count) ||
                              (X >= Part.Columns.First && X < Part.Columns.First + Part.Columns.Count);
          EXPECT_EQ(InPart, Real) << "orientation " << Orientation << ", " << Whole.Count << " whole, at " << X << ","
                                  << Y;
        }
      }
    }
  }
  // Orientation 6 shows stored row y in column 3 - y, so rows 0 and 1 land in columns 3 and 2:
  // first 2, count 2. Orientation 3 does the same with rows. For a complete file the last line
  // expects both spans to be full.
  EXPECT_EQ(ShownWholePart({0, 2}, W, H, 6), (TShownPart{{0, 0}, {2, 2}}));
  EXPECT_EQ(ShownWholePart({0, 2}, W, H, 3), (TShownPart{{2, 2}, {0, 0}}));
  EXPECT_EQ(ShownWholePart({0, 4}, W, H, 8), (TShownPart{{0, 5}, {0, 4}}));
}

// A camera's JPEG with the tag: what the reader decodes, turned, is the
// stored picture seen the way the tag says, pixel by pixel.
TEST(Orientation, ATurnedJpegShowsItsDecodedPixelsTurned) {
  const std::vector<std::uint8_t> Plain = SmallJpeg(8, 5);
  TJPEGImage Stored;
  Stored.LoadFromBytes(Plain);
  const int W = Stored.Width(), H = Stored.Height();
  for (std::uint16_t Orientation = 1; Orientation <= 8; ++Orientation) {
    // Even orientations are written big-endian and odd ones little-endian, so both byte orders
    // pass through the whole path.
    const std::vector<std::uint8_t> File = WithOrientation(Plain, Orientation, Orientation % 2 == 0);
    TJPEGImage Jpeg;
    Jpeg.LoadFromBytes(File);
    // Loading leaves the raster in its stored layout; the turn happens only here. Turning it while
    // loading as well would apply it twice.
    const TRaster Shown = ShowUpright(Jpeg.Raster(), ReadJpegOrientation(File));
    ASSERT_EQ(Shown.Width(), Orientation >= 5 ? H : W);
    ASSERT_EQ(Shown.Height(), Orientation >= 5 ? W : H);
    for (int Y = 0; Y < Shown.Height(); ++Y) {
      for (int X = 0; X < Shown.Width(); ++X) {
        // Goes from the shown position back to the stored one: for orientation 6 the shown corner
        // (0, 0) comes from stored (0, 4). Both files hold the same compressed data, so the pixels
        // can be compared exactly although JPEG is lossy.
        const auto [Sx, Sy] = StoredPixel(Orientation, X, Y, W, H);
        ASSERT_EQ(Shown.Pixel(X, Y), Stored.Raster().Pixel(Sx, Sy)) << Orientation << " at " << X << "," << Y;
      }
    }
  }
}

}  // namespace
