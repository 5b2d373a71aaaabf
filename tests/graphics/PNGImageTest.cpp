#include "graphics/PNGImage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "support/FileCase.h"
#include "support/FileFaults.h"
#include "support/LoadOutcome.h"
#include "support/PngWriter.h"

using namespace PngWriter;

namespace {

constexpr int Width = 5;
constexpr int Height = 3;

// The colour each pixel must read as: a distinct colour per pixel.
TColor Expected(int X, int Y) { return RGB(40 * X + 7, 90 * Y + 3, 255 - 30 * X - 50 * Y); }

// Every pixel stored as the colour type holds it: grey ones as their red
// channel, 16-bit ones as v * 257 + 128 (which scales back to v), palette
// ones through an index.
TPngRecipe RecipeOf(int ColorType, int BitDepth, bool Interlaced = false) {
  TPngRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.ColorType = ColorType;
  Recipe.BitDepth = BitDepth;
  Recipe.Interlaced = Interlaced;
  const auto Sample = [&](int Value) {
    return static_cast<std::uint16_t>(BitDepth == 16 ? Value * 257 + (Value < 255 ? 128 : 0) : Value);
  };
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const TColor Color = Expected(X, Y);
      if (ColorType == PNG_COLOR_TYPE_PALETTE) {
        Recipe.Palette.push_back(Color);
        Recipe.Samples.push_back(static_cast<std::uint16_t>(Recipe.Palette.size() - 1));
        continue;
      }
      if ((ColorType & PNG_COLOR_MASK_COLOR) != 0) {
        Recipe.Samples.push_back(Sample(RedOf(Color)));
        Recipe.Samples.push_back(Sample(GreenOf(Color)));
        Recipe.Samples.push_back(Sample(BlueOf(Color)));
      } else {
        // Sub-byte grey keeps the channel's top bits.
        Recipe.Samples.push_back(static_cast<std::uint16_t>(
            BitDepth < 8 ? RedOf(Color) >> (8 - BitDepth) : Sample(RedOf(Color))));
      }
      // Alpha varies, transparent included: it must not change the colour.
      if ((ColorType & PNG_COLOR_MASK_ALPHA) != 0) Recipe.Samples.push_back(Sample((X * 60) % 256));
    }
  }
  return Recipe;
}

// What a grey pixel of a sub-byte depth widens to: the level repeated.
int WidenedGrey(int Value, int BitDepth) {
  const int Level = Value >> (8 - BitDepth);
  const int Max = (1 << BitDepth) - 1;
  return Level * 255 / Max;
}

TColor ExpectedAs(const TPngRecipe& Recipe, int X, int Y) {
  const TColor Color = Expected(X, Y);
  if ((Recipe.ColorType & PNG_COLOR_MASK_COLOR) != 0) return Color;
  const int Grey = Recipe.BitDepth < 8 ? WidenedGrey(RedOf(Color), Recipe.BitDepth) : RedOf(Color);
  return RGB(Grey, Grey, Grey);
}

struct TVariant {
  const char* Name;
  int ColorType;
  int BitDepth;
  bool Interlaced;
};

TEST(PNGImage, EveryColourTypeAndDepthReadsAsItsStoredColours) {
  const TVariant Variants[] = {
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false},
      {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
      {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false},
      {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false},
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false},
      {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
      {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false},
      {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true},
      {"palette 8 interlaced", PNG_COLOR_TYPE_PALETTE, 8, true},
  };
  for (const TVariant& Variant : Variants) {
    SCOPED_TRACE(Variant.Name);
    const TPngRecipe Recipe = RecipeOf(Variant.ColorType, Variant.BitDepth, Variant.Interlaced);
    TPNGImage Png;
    ASSERT_EQ(LoadOutcome(Png, WritePng(Recipe)), "");
    ASSERT_EQ(Png.Width(), Width);
    ASSERT_EQ(Png.Height(), Height);
    EXPECT_EQ(Png.Raster().Format(), TPixelFormat::Rgb32);
    EXPECT_EQ(Png.WholeRows(), (TRowSpan{0, Height}));
    for (int Y = 0; Y < Height; ++Y) {
      for (int X = 0; X < Width; ++X) {
        EXPECT_EQ(Png.Raster().Pixel(X, Y), ExpectedAs(Recipe, X, Y)) << X << "," << Y;
        std::uint32_t Word;
        std::memcpy(&Word, Png.Raster().Line(Y) + 4 * X, 4);
        EXPECT_EQ(Word >> 24, 0xFFu) << "not opaque at " << X << "," << Y;
      }
    }
  }
}

TEST(PNGImage, SixteenBitSamplesRoundToTheNearestLevel) {
  TPngRecipe Recipe;
  Recipe.Width = 4;
  Recipe.Height = 1;
  Recipe.ColorType = PNG_COLOR_TYPE_GRAY;
  Recipe.BitDepth = 16;
  // 128 / 257 is just below a half level, 129 / 257 just above.
  Recipe.Samples = {0, 128, 129, 65535};
  TPNGImage Png;
  ASSERT_EQ(LoadOutcome(Png, WritePng(Recipe)), "");
  EXPECT_EQ(Png.Raster().Pixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(Png.Raster().Pixel(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(Png.Raster().Pixel(2, 0), RGB(1, 1, 1));
  EXPECT_EQ(Png.Raster().Pixel(3, 0), RGB(255, 255, 255));
}

TEST(PNGImage, APaletteTransparencyChunkKeepsTheEntriesColours) {
  TPngRecipe Recipe = RecipeOf(PNG_COLOR_TYPE_PALETTE, 8);
  Recipe.PaletteAlpha = {0, 0, 128};
  TPNGImage Png;
  ASSERT_EQ(LoadOutcome(Png, WritePng(Recipe)), "");
  EXPECT_EQ(Png.Raster().Pixel(0, 0), Expected(0, 0));
  EXPECT_EQ(Png.Raster().Pixel(2, 0), Expected(2, 0));
}

std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> File, std::size_t At) {
  File.at(At) ^= 0x55;
  return File;
}

TEST(PNGImage, RefusedFilesGiveTheDecodersText) {
  const std::vector<std::uint8_t> Good = WritePng(RecipeOf(PNG_COLOR_TYPE_RGB, 8));
  const std::size_t Ihdr = FindChunk(Good, "IHDR");
  const std::size_t Idat = FindChunk(Good, "IDAT");
  ASSERT_NE(Idat, std::string::npos);
  const std::size_t IdatLength = static_cast<std::size_t>(Good[Idat + 2]) << 8 | Good[Idat + 3];
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
    std::string Outcome;
  };
  const TCase Cases[] = {
      {"a bitmap", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "EInvalidGraphic: PNG error: Not a PNG file"},
      {"no bytes", {}, "EReadError: Stream read error"},
      {"cut inside the signature", {Good.begin(), Good.begin() + 5}, "EReadError: Stream read error"},
      {"cut inside the header", {Good.begin(), Good.begin() + 20}, "EReadError: Stream read error"},
      {"header checksum", Flipped(Good, Ihdr + 8 + 13), "EInvalidGraphic: PNG error: IHDR: CRC error"},
      {"image data checksum", Flipped(Good, Idat + 8 + IdatLength), "EInvalidGraphic: PNG error: IDAT: CRC error"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TPNGImage Png;
    EXPECT_EQ(LoadOutcome(Png, Case.File), Case.Outcome);
    EXPECT_TRUE(Png.Empty());
  }
}

TEST(PNGImage, AFileCutAmongItsRowsKeepsTheWholeRowsAndSaysHowMany) {
  // Incompressible rows, many times the decoder's read size, so that a cut
  // lands among them.
  TPngRecipe Recipe;
  Recipe.Width = 256;
  Recipe.Height = 40;
  std::uint32_t Noise = 12345;
  for (int I = 0; I < Recipe.Width * Recipe.Height * 3; ++I) {
    Noise = Noise * 1103515245u + 12345u;
    Recipe.Samples.push_back(static_cast<std::uint16_t>(Noise >> 24));
  }
  const std::vector<std::uint8_t> Good = WritePng(Recipe);
  TPNGImage Whole;
  ASSERT_EQ(LoadOutcome(Whole, Good), "");
  const std::size_t Idat = FindChunk(Good, "IDAT");
  const std::vector<std::uint8_t> Cut(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Idat + (Good.size() - Idat) / 2));

  TPNGImage Png;
  ASSERT_EQ(LoadOutcome(Png, Cut), "");
  const TRowSpan Rows = Png.WholeRows();
  EXPECT_EQ(Rows.First, 0);
  EXPECT_GT(Rows.Count, 5);
  EXPECT_LT(Rows.Count, 35);
  for (int Y = 0; Y < Recipe.Height; ++Y) {
    for (int X = 0; X < Recipe.Width; ++X) {
      const TColor Want = Y < Rows.Count ? Whole.Raster().Pixel(X, Y) : clBlack;
      ASSERT_EQ(Png.Raster().Pixel(X, Y), Want) << X << "," << Y;
    }
  }

  Recipe.Interlaced = true;
  const std::vector<std::uint8_t> Interlaced = WritePng(Recipe);
  TPNGImage Spread;
  ASSERT_EQ(LoadOutcome(Spread, std::vector<std::uint8_t>(Interlaced.begin(), Interlaced.end() - 200)), "");
  EXPECT_EQ(Spread.WholeRows(), (TRowSpan{0, 0}));
}

TEST(PNGImage, AFileWithoutItsEndChunkIsWhole) {
  const std::vector<std::uint8_t> Good = WritePng(RecipeOf(PNG_COLOR_TYPE_RGB, 8));
  const std::vector<std::uint8_t> NoEnd(Good.begin(), Good.end() - 12);
  TPNGImage Png;
  ASSERT_EQ(LoadOutcome(Png, NoEnd), "");
  EXPECT_EQ(Png.WholeRows(), (TRowSpan{0, Height}));
}

TEST(PNGImage, APictureOverThePixelCapIsRefusedBeforeDecoding) {
  std::vector<std::uint8_t> File = WritePng(RecipeOf(PNG_COLOR_TYPE_RGB, 8));
  // IHDR states 40000 x 40000: within the decoder's limits, past the cap.
  const std::size_t Ihdr = FindChunk(File, "IHDR");
  for (const std::size_t Field : {Ihdr + 8, Ihdr + 12}) {
    File[Field] = 0;
    File[Field + 1] = 0;
    File[Field + 2] = 0x9C;
    File[Field + 3] = 0x40;
  }
  // The header's checksum over its type and data.
  const png_uint_32 Crc = static_cast<png_uint_32>(crc32(0, File.data() + Ihdr + 4, 17));
  for (int I = 0; I < 4; ++I) File[Ihdr + 21 + I] = static_cast<std::uint8_t>(Crc >> (24 - 8 * I));
  TPNGImage Png;
  EXPECT_EQ(LoadOutcome(Png, File).substr(0, 10), "EOSError: ");
}

// A chunk as a file holds it: length, type, data and the checksum.
void AppendChunk(std::vector<std::uint8_t>& File, const char (&Type)[5], const std::vector<std::uint8_t>& Data) {
  std::vector<std::uint8_t> Body(Type, Type + 4);
  Body.insert(Body.end(), Data.begin(), Data.end());
  const auto Word = [&File](std::uint32_t Value) {
    for (int Shift = 24; Shift >= 0; Shift -= 8) File.push_back(static_cast<std::uint8_t>(Value >> Shift));
  };
  Word(static_cast<std::uint32_t>(Data.size()));
  File.insert(File.end(), Body.begin(), Body.end());
  Word(static_cast<std::uint32_t>(crc32(0, Body.data(), static_cast<uInt>(Body.size()))));
}

// An 8-bit RGB PNG stating Columns x Rows whose image data holds its first
// row and ends there, as a file cut among its rows does.
std::vector<std::uint8_t> FirstRowOf(std::uint32_t Columns, std::uint32_t Rows) {
  std::vector<std::uint8_t> File = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> Header;
  for (const std::uint32_t Value : {Columns, Rows}) {
    for (int Shift = 24; Shift >= 0; Shift -= 8) Header.push_back(static_cast<std::uint8_t>(Value >> Shift));
  }
  Header.insert(Header.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
  AppendChunk(File, "IHDR", Header);
  std::vector<std::uint8_t> Row(1 + std::size_t{Columns} * 3, 0x40);
  Row[0] = 0;  // no filter
  std::vector<std::uint8_t> Data(compressBound(static_cast<uLong>(Row.size())) + 64);
  z_stream Stream{};
  deflateInit(&Stream, Z_BEST_SPEED);
  Stream.next_in = Row.data();
  Stream.avail_in = static_cast<uInt>(Row.size());
  Stream.next_out = Data.data();
  Stream.avail_out = static_cast<uInt>(Data.size());
  deflate(&Stream, Z_SYNC_FLUSH);  // the row, and the stream left open
  Data.resize(Stream.total_out);
  deflateEnd(&Stream);
  AppendChunk(File, "IDAT", Data);
  return File;
}

// The cap is on the pixel buffer, 2^30 bytes: 16384 x 16384 at 4 bytes fills
// it exactly and loads (only its first row is ever written); a column or a row
// more is refused before anything is allocated.
TEST(PNGImage, APictureOfExactlyThePixelCapLoadsAndOneRowOrColumnMoreDoesNot) {
  TPNGImage Png;
  ASSERT_EQ(LoadOutcome(Png, FirstRowOf(16384, 16384)), "");
  EXPECT_EQ(Png.Width(), 16384);
  EXPECT_EQ(Png.Height(), 16384);
  EXPECT_EQ(Png.WholeRows(), (TRowSpan{0, 1}));
  EXPECT_EQ(Png.Raster().Pixel(16383, 0), RGB(0x40, 0x40, 0x40));
  for (const auto& [Columns, Rows] : {std::pair{16385u, 16384u}, {16384u, 16385u}}) {
    EXPECT_EQ(LoadOutcome(Png, FirstRowOf(Columns, Rows)), Expected::OutOfMemory) << Columns << " x " << Rows;
  }
}

// 41 bytes: a 1 x 1 header, then a text chunk stating 2 GiB that the file
// does not hold. It is a file that ends early, found before the decoder takes
// memory for the chunk: the load in a child process grows its peak memory by
// far less than the stated length (it grew by all of it, zeroed).
TEST(PNGImage, AChunkStatingMoreThanTheFileHoldsIsAShortReadThatTakesNoMemoryForIt) {
  const std::vector<std::uint8_t> File = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
      0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x7F, 0xFF, 0xFF, 0xF0, 0x74, 0x45, 0x58, 0x74};
  TPNGImage Png;
  EXPECT_EQ(LoadOutcome(Png, File), "EReadError: Stream read error");
  const FileFaults::TChildResult Child = FileFaults::RunInChild([&File] {
    rusage Before{}, After{};
    ::getrusage(RUSAGE_SELF, &Before);
    TPNGImage InChild;
    const std::string Outcome = LoadOutcome(InChild, File);
    ::getrusage(RUSAGE_SELF, &After);
    return Outcome + "|" + std::to_string((After.ru_maxrss - Before.ru_maxrss) / 1024);
  });
  ASSERT_TRUE(Child.Ran);
  const std::size_t Bar = Child.Result.find('|');
  ASSERT_NE(Bar, std::string::npos) << Child.Result;
  EXPECT_EQ(Child.Result.substr(0, Bar), "EReadError: Stream read error");
  constexpr long FarLessThanTheChunkMiB = 64;
  EXPECT_LT(std::stol(Child.Result.substr(Bar + 1)), FarLessThanTheChunkMiB) << "MiB more at the peak";
}

TEST(PNGImage, AFailedLoadKeepsThePreviousPicture) {
  TPNGImage Png;
  ASSERT_EQ(LoadOutcome(Png, WritePng(RecipeOf(PNG_COLOR_TYPE_RGB, 8))), "");
  EXPECT_NE(LoadOutcome(Png, std::vector<std::uint8_t>{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}), "");
  EXPECT_EQ(Png.Width(), Width);
  EXPECT_EQ(Png.Raster().Pixel(1, 1), Expected(1, 1));
}

TEST(PNGImage, EveryPrefixEndsInAPictureOrAShortRead) {
  const std::vector<std::uint8_t> Good = WritePng(RecipeOf(PNG_COLOR_TYPE_PALETTE, 8, true));
  for (std::size_t Size = 0; Size < Good.size(); ++Size) {
    TPNGImage Png;
    const std::string Outcome = LoadOutcome(Png, std::span(Good.data(), Size));
    EXPECT_TRUE(Outcome.empty() || Outcome == "EReadError: Stream read error") << Size << ": " << Outcome;
  }
}

}  // namespace
