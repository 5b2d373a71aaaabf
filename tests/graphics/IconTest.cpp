#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/Icon.h"
#include "support/IcoWriter.h"
#include "support/LoadOutcome.h"

using namespace IcoWriter;

namespace {

constexpr const char* ReadFailure = "EReadError: Stream read error";
constexpr const char* Invalid = "EInvalidGraphic: Icon image is not valid";

std::uint32_t Word(const TRaster& Raster, int X, int Y) {
  std::uint32_t Value;
  std::memcpy(&Value, Raster.Line(Y) + X * 4, sizeof Value);
  return Value;
}

std::uint32_t Argb(TColor Color, std::uint8_t Alpha) {
  return (OpaqueArgbFromColor(Color) & 0x00FFFFFFu) | static_cast<std::uint32_t>(Alpha) << 24;
}

std::vector<std::uint8_t> OneImageIcon(std::vector<std::uint8_t> Image) {
  TIcoRecipe Recipe;
  TIcoEntry Entry;
  Entry.Image = std::move(Image);
  Recipe.Entries.push_back(Entry);
  return WriteIco(Recipe);
}

std::vector<std::uint8_t> OneImageIcon(const TDibRecipe& Dib) {
  TIcoRecipe Recipe;
  Recipe.Entries.push_back(DibEntry(Dib));
  return WriteIco(Recipe);
}

// A Width x Height picture of distinct colours, and a mask that is set on a
// diagonal pattern.
TDibRecipe Pattern(int BitCount, int Width, int Height) {
  TDibRecipe Dib;
  Dib.Bmp.Width = Width;
  Dib.Bmp.Height = Height;
  Dib.Bmp.BitCount = static_cast<std::uint16_t>(BitCount);
  const int Colors = BitCount <= 8 ? 1 << BitCount : 0;
  for (int Index = 0; Index < Colors; ++Index) {
    Dib.Bmp.Palette.push_back(RGB(Index * 37 % 256, 255 - Index, Index * 11 % 256));
  }
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const int Index = (X * 7 + Y * 3) % (Colors != 0 ? Colors : 256);
      if (Colors != 0) {
        Dib.Bmp.Indices.push_back(static_cast<std::uint8_t>(Index));
      } else {
        Dib.Bmp.Pixels.push_back(RGB(X * 5, Y * 40, 200 - X));
      }
      Dib.Mask.push_back((X + Y) % 3 == 0 ? 1 : 0);
    }
  }
  return Dib;
}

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
      Dib.Bmp.Pixels.assign(4, RGB(static_cast<int>(Index) * 50, 10, 20));
      TIcoEntry Entry = DibEntry(Dib);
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

TEST(Icon, RejectedFilesGiveTheirMessage) {
  const std::vector<std::uint8_t> Good = OneImageIcon(Pattern(8, 5, 3));
  ASSERT_EQ(TIcon().Width(), 0);
  auto Edited = [](TIcoRecipe Recipe, auto Edit) {
    Edit(Recipe);
    return WriteIco(Recipe);
  };
  TIcoRecipe GoodRecipe;
  GoodRecipe.Entries.push_back(DibEntry(Pattern(8, 5, 3)));
  auto WithDib = [](auto Edit) {
    TDibRecipe Dib = Pattern(8, 5, 3);
    Edit(Dib);
    return OneImageIcon(Dib);
  };
  auto WithPngHeader = [](std::size_t At, std::uint8_t Value) {
    std::vector<std::uint8_t> Png = WritePng(2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00u));
    Png[At] = Value;
    return OneImageIcon(Png);
  };

  const struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::string Expected;
  } Cases[] = {
      {"empty", {}, ReadFailure},
      {"cut inside the header", {Good.begin(), Good.begin() + 5}, ReadFailure},
      {"cut inside the directory", {Good.begin(), Good.begin() + 21}, ReadFailure},
      {"more entries stated than the file holds",
       Edited(GoodRecipe, [](TIcoRecipe& S) { S.Count = 200; }), ReadFailure},
      {"reserved not 0", Edited(GoodRecipe, [](TIcoRecipe& S) { S.Reserved = 1; }), Invalid},
      {"a cursor", Edited(GoodRecipe, [](TIcoRecipe& S) { S.Type = 2; }), Invalid},
      {"no entries", Edited(GoodRecipe, [](TIcoRecipe& S) { S.Count = 0; }), Invalid},
      {"the image starts past the end",
       Edited(GoodRecipe, [](TIcoRecipe& S) { S.Entries[0].ImageOffset = 100000; }), Invalid},
      {"the image ends past the end",
       Edited(GoodRecipe,
              [](TIcoRecipe& S) {
                S.Entries[0].BytesInRes = static_cast<std::uint32_t>(S.Entries[0].Image.size() + 1);
              }),
       Invalid},
      {"offset and size that wrap around in 32 bits",
       Edited(GoodRecipe,
              [](TIcoRecipe& S) {
                S.Entries[0].ImageOffset = 0xFFFFFFF0u;
                S.Entries[0].BytesInRes = 0x20;
              }),
       Invalid},
      {"an image of 0 bytes", Edited(GoodRecipe, [](TIcoRecipe& S) { S.Entries[0].BytesInRes = 0; }),
       Invalid},
      {"an image shorter than its header",
       Edited(GoodRecipe, [](TIcoRecipe& S) { S.Entries[0].BytesInRes = 39; }), Invalid},
      {"16 bits a pixel", OneImageIcon(Pattern(16, 5, 3)), Invalid},
      {"2 bits a pixel", WithDib([](TDibRecipe& D) { D.Bmp.BitCountField = 2; }), Invalid},
      {"run-length compressed",
       WithDib([](TDibRecipe& D) { D.Bmp.CompressionField = BmpRle8; }), Invalid},
      {"a core header", WithDib([](TDibRecipe& D) { D.Bmp.HeaderSizeField = 12; }), Invalid},
      {"a header larger than the image",
       WithDib([](TDibRecipe& D) { D.Bmp.HeaderSizeField = 100000; }), Invalid},
      {"width 0", WithDib([](TDibRecipe& D) { D.Bmp.WidthField = 0; }), Invalid},
      {"a negative width", WithDib([](TDibRecipe& D) { D.Bmp.WidthField = -5; }), Invalid},
      {"top-down rows", WithDib([](TDibRecipe& D) { D.Bmp.HeightField = -6; }), Invalid},
      {"height 1: no room for a mask", WithDib([](TDibRecipe& D) { D.Bmp.HeightField = 1; }),
       Invalid},
      {"more colours than the image holds",
       WithDib([](TDibRecipe& D) { D.Bmp.ClrUsed = 0xFFFFFFFFu; }), Invalid},
      {"the colour rows cut short", WithDib([](TDibRecipe& D) {
         D.Bmp.RawPixels = std::vector<std::uint8_t>(10, 0);
         D.RawMask = std::vector<std::uint8_t>();
       }),
       Invalid},
      {"no mask", WithDib([](TDibRecipe& D) { D.RawMask = std::vector<std::uint8_t>(11, 0); }),
       Invalid},
      {"a huge size with no pixels to it", WithDib([](TDibRecipe& D) {
         D.Bmp.WidthField = 0x7FFFFFFF;
         D.Bmp.HeightField = 0x7FFFFFFE;
       }),
       Invalid},
      {"a PNG whose first chunk is not its header", WithPngHeader(12, 'i'), Invalid},
      {"a PNG of width 0", WithPngHeader(19, 0), Invalid},  // width 2: its low byte
      {"a PNG cut inside its header",
       OneImageIcon(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0,
                                              13, 'I', 'H', 'D', 'R', 0, 0}),
       Invalid},
      {"a PNG over the pixel cap", WithPngHeader(16, 0x40),
       "EOSError: System Error.  Code: 12.\r\nCannot allocate memory"},
  };
  for (const auto& Case : Cases) {
    TIcon Icon;
    EXPECT_EQ(LoadOutcome(Icon, Case.Bytes), Case.Expected) << Case.Name;
    EXPECT_TRUE(Icon.Empty()) << Case.Name;
  }
}

TEST(Icon, AFailedLoadKeepsThePreviousPicture) {
  const TDibRecipe Dib = Pattern(24, 4, 4);
  TIcon Icon;
  ASSERT_EQ(LoadOutcome(Icon, OneImageIcon(Dib)), "");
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
