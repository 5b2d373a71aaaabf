/*
 * Builds icon files in memory from recipes, loads them through LoadOutcome and compares the
 * outcome: "" for a load that worked, otherwise the error's class and message. Bitmap images are
 * then checked as whole 32-bit words, alpha included, and PNG images by their kept bytes and
 * stated size. The later tests cover which directory entry is shown and what an icon holds after a
 * load that fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/Icon.h"
#include "support/IcoWriter.h"
#include "support/IconCases.h"
#include "support/LoadOutcome.h"

using namespace IcoWriter;

namespace {

// In the tests below, this one is for a file that ends inside its header or directory; Invalid is
// for a complete directory whose chosen image cannot be used.
constexpr const char* ReadFailure = "EReadError: Stream read error";
constexpr const char* Invalid = "EInvalidGraphic: Icon image is not valid";

// Line gives bytes, so memcpy reads the word without alignment or aliasing trouble. X * 4 is right
// only for a raster of 4 bytes a pixel.
std::uint32_t Word(const TRaster& Raster, int X, int Y) {
  std::uint32_t Value;
  std::memcpy(&Value, Raster.Line(Y) + X * 4, sizeof Value);
  return Value;
}

// Swaps the opaque top byte for Alpha and leaves the colour unscaled, so a pixel of alpha 0 is
// still expected to carry its colour in the low 24 bits.
std::uint32_t Argb(TColor Color, std::uint8_t Alpha) {
  return (OpaqueArgbFromColor(Color) & 0x00FFFFFFu) | static_cast<std::uint32_t>(Alpha) << 24;
}

using namespace IconCases;

// The recipe's colour at X, Y, rows following one another without padding: in a picture 33 wide,
// pixel (2, 1) is element 35. Indexed recipes go through their palette.
TColor PatternColor(const TDibRecipe& Dib, int X, int Y) {
  const std::size_t At = static_cast<std::size_t>(Y) * Dib.Bmp.Width + X;
  return Dib.Bmp.Indices.empty() ? Dib.Bmp.Pixels[At] : Dib.Bmp.Palette[Dib.Bmp.Indices[At]];
}

}  // namespace

TEST(Icon, BitmapImagesOfEveryDepthTakeTheirTransparencyFromTheMask) {
  // 33 pixels: the colour rows and the mask rows both need padding, and the
  // mask's row takes a second 32-bit word.
  for (int BitCount : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(BitCount);
    // With every fourth byte 0 a 32-bit image counts as having no alpha channel, so the mask
    // decides there as well. The next test has some of these bytes set, and its mask is ignored.
    const TDibRecipe Dib = Pattern(BitCount, 33, 3);  // 32 bits: every fourth byte 0
    TIcon Icon;
    ASSERT_EQ(LoadOutcome(Icon, OneImageIcon(Dib)), "");
    ASSERT_FALSE(Icon.IsPng());
    EXPECT_TRUE(Icon.PngImage().empty());
    ASSERT_EQ(Icon.Width(), 33);
    ASSERT_EQ(Icon.Height(), 3);
    const TRaster& Raster = Icon.Raster();
    ASSERT_EQ(Raster.Format(), TPixelFormat::Argb32);
    for (int Y = 0; Y < 3; ++Y) {
      for (int X = 0; X < 33; ++X) {
        const std::uint8_t Alpha = Dib.Mask[static_cast<std::size_t>(Y) * 33 + X] != 0 ? 0 : 255;
        ASSERT_EQ(Word(Raster, X, Y), Argb(PatternColor(Dib, X, Y), Alpha)) << X << ", " << Y;
      }
    }
  }
}

TEST(Icon, A32BitImageWithAnAlphaChannelUsesItAndNotTheMask) {
  TDibRecipe Dib = Pattern(32, 3, 2);
  // The zeros matter beside the other values: once any pixel has alpha, a 0 means transparent and
  // is no reason to turn to the mask.
  Dib.Alpha = {0, 1, 128, 255, 7, 0};
  Dib.Mask = {1, 1, 1, 1, 1, 1};  // would make every pixel transparent
  TIcon Icon;
  ASSERT_EQ(LoadOutcome(Icon, OneImageIcon(Dib)), "");
  for (int Y = 0; Y < 2; ++Y) {
    for (int X = 0; X < 3; ++X) {
      EXPECT_EQ(Word(Icon.Raster(), X, Y), Argb(PatternColor(Dib, X, Y), Dib.Alpha[Y * 3 + X]))
          << X << ", " << Y;
    }
  }
}

TEST(Icon, APngImageIsKeptAsItsBytesWithTheSizeItsHeaderStates) {
  const std::vector<std::uint8_t> Png =
      WritePng(48, 20, std::vector<std::uint32_t>(48 * 20, 0x80FF0000u));
  TIcoRecipe Recipe;
  TIcoEntry Entry;  // the directory says 32 x 32; the image's header is what counts
  Entry.Image = Png;
  Recipe.Entries.push_back(Entry);
  TIcon Icon;
  ASSERT_EQ(LoadOutcome(Icon, WriteIco(Recipe)), "");
  EXPECT_TRUE(Icon.IsPng());
  EXPECT_EQ(Icon.Width(), 48);
  EXPECT_EQ(Icon.Height(), 20);
  EXPECT_TRUE(Icon.Raster().Empty());
  EXPECT_EQ(std::vector<std::uint8_t>(Icon.PngImage().begin(), Icon.PngImage().end()), Png);

  // A bitmap icon loaded afterwards leaves nothing of the PNG.
  ASSERT_EQ(LoadOutcome(Icon, OneImageIcon(Pattern(24, 2, 2))), "");
  EXPECT_FALSE(Icon.IsPng());
  EXPECT_TRUE(Icon.PngImage().empty());
  EXPECT_EQ(Icon.Width(), 2);
}

// Nearness is the distance of the side from 32: 16 is 16 away, 64 is 32 and 256 is 224, while 24
// and 40 tie at 8 and leave it to depth. Where the bit count is 0 the colour count ranks the
// entries, and a count of 0 ranks above 16 and 2.
TEST(Icon, ShowsTheEntryClosestTo32By32ThenTheDeepestThenTheFirst) {
  struct TStated {
    std::uint8_t Side;  // 0: 256
    std::uint16_t BitCount;
    std::uint8_t ColorCount = 0;
  };
  const struct {
    const char* Name;
    std::vector<TStated> Entries;
    std::size_t Chosen;
  } Cases[] = {
      {"the 32 x 32 among others", {{16, 32}, {32, 32}, {48, 32}}, 1},
      {"the nearest when none is 32 x 32", {{0, 32}, {64, 32}, {16, 32}}, 2},
      {"the deepest of one size", {{32, 4}, {32, 32}, {32, 8}}, 1},
      {"size before depth", {{48, 32}, {32, 1}}, 1},
      {"the deeper of two equally near", {{24, 8}, {40, 32}}, 1},
      {"the first of two alike", {{24, 8}, {40, 8}}, 0},
      {"a depth left 0 is the colour count's", {{32, 0, 16}, {32, 0, 0}, {32, 0, 2}}, 1},
  };
  for (const auto& Case : Cases) {
    TIcoRecipe Recipe;
    for (std::size_t Index = 0; Index < Case.Entries.size(); ++Index) {
      // Every image is 2 x 2 in a colour of its own; only the directory differs.
      TDibRecipe Dib;
      Dib.Bmp.Width = 2;
      Dib.Bmp.Height = 2;
      // Red tells which entry was shown: 0, 50, 100. It stays within a byte up to index 5.
      Dib.Bmp.Pixels.assign(4, RGB(static_cast<int>(Index) * 50, 10, 20));
      TIcoEntry Entry = DibEntry(Dib);
      // Set after DibEntry, whose result would otherwise replace these values.
      Entry.Width = Entry.Height = Case.Entries[Index].Side;
      Entry.BitCount = Case.Entries[Index].BitCount;
      Entry.ColorCount = Case.Entries[Index].ColorCount;
      Recipe.Entries.push_back(Entry);
    }
    TIcon Icon;
    ASSERT_EQ(LoadOutcome(Icon, WriteIco(Recipe)), "") << Case.Name;
    EXPECT_EQ(Icon.Raster().Pixel(0, 0), RGB(static_cast<int>(Case.Chosen) * 50, 10, 20))
        << Case.Name;
  }
}

class IconRejected : public testing::TestWithParam<TFileCase> {};

TEST_P(IconRejected, GivesItsMessageAndStaysEmpty) {
  TIcon Icon;
  EXPECT_EQ(LoadOutcome(Icon, GetParam().Bytes), GetParam().Failure);
  EXPECT_TRUE(Icon.Empty());
}

// gtest needs the names FileCaseName gives to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Files, IconRejected, testing::ValuesIn(IconCases::Refused()),
                         FileCaseName);

TEST(Icon, AFailedLoadKeepsThePreviousPicture) {
  const TDibRecipe Dib = Pattern(24, 4, 4);
  TIcon Icon;
  ASSERT_EQ(LoadOutcome(Icon, OneImageIcon(Dib)), "");
  // A 16-bit image is refused although its directory is whole, so this load fails late; the 3-byte
  // file below fails in the header. Both must leave the held picture alone, bitmap or PNG.
  EXPECT_EQ(LoadOutcome(Icon, OneImageIcon(Pattern(16, 2, 2))), Invalid);
  ASSERT_EQ(Icon.Width(), 4);
  EXPECT_EQ(Word(Icon.Raster(), 1, 1), Argb(PatternColor(Dib, 1, 1), 255));

  ASSERT_EQ(LoadOutcome(Icon, OneImageIcon(WritePng(3, 3, std::vector<std::uint32_t>(9, 0)))), "");
  EXPECT_EQ(LoadOutcome(Icon, std::vector<std::uint8_t>{0, 0, 1}), ReadFailure);
  EXPECT_TRUE(Icon.IsPng());
  EXPECT_EQ(Icon.Width(), 3);
}

TEST(Icon, EveryPrefixEndsInAPictureOrOneOfTheMessages) {
  // The chosen image is the last, so that a cut anywhere after the directory
  // reaches it.
  TIcoRecipe Bitmaps;
  Bitmaps.Entries.push_back(DibEntry(Pattern(4, 16, 16)));
  Bitmaps.Entries.push_back(DibEntry(Pattern(32, 7, 5)));
  Bitmaps.Entries.back().Width = Bitmaps.Entries.back().Height = 32;
  TIcoRecipe Png;
  Png.Entries.emplace_back();
  Png.Entries.back().Image = WritePng(5, 4, std::vector<std::uint32_t>(20, 0xFF123456u));
  for (const TIcoRecipe& Recipe : {Bitmaps, Png}) {
    const std::vector<std::uint8_t> File = WriteIco(Recipe);
    // A 6-byte header and 16 bytes an entry: 38 for Bitmaps, 22 for Png. A cut at 37 is a read
    // failure, one at 38 leaves the directory whole and the image missing, which is Invalid.
    const std::size_t DirectoryEnd = 6 + 16 * Recipe.Entries.size();
    for (std::size_t Length = 0; Length <= File.size(); ++Length) {
      TIcon Icon;
      const std::string Result =
          LoadOutcome(Icon, {File.begin(), File.begin() + static_cast<std::ptrdiff_t>(Length)});
      if (Length == File.size()) {
        EXPECT_EQ(Result, "");
        EXPECT_FALSE(Icon.Empty());
      } else {
        ASSERT_EQ(Result, Length < DirectoryEnd ? ReadFailure : Invalid) << Length;
        ASSERT_TRUE(Icon.Empty()) << Length;
      }
    }
  }
}
