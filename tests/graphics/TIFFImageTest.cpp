/*
 * Checks the TIFF reader against files built in memory. A recipe holds the samples and the layout
 * to store them in; it is written out, loaded through LoadOutcome, which gives an empty string on
 * success and the error's text otherwise, and the raster is compared with colours worked out from
 * the same recipe. Small hand-made files, whose tags and strip data are set directly, serve for
 * cut, corrupt and refused input. The tests also cover what surrounds the pixels: the count of
 * whole rows, the orientation, a silent stderr and a picture that survives a failed load.
 */
#include "graphics/TIFFImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/PNGImage.h"
#include "support/LoadOutcome.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/TiffWriter.h"

using namespace TiffWriter;

namespace {

// Odd sizes, so that the last strip and the tiles at the right and bottom
// edges are partly padding.
constexpr std::uint32_t Width = 37;
// With tiles of 16 the picture takes 3 x 2 tiles, the last holding 5 columns and 7 rows of it.
// With strips of five rows the last strip has three.
constexpr std::uint32_t Height = 23;

// A sample spread over its whole range, different in each pixel and channel.
std::uint32_t SampleOf(std::uint32_t X, std::uint32_t Y, int Channel, int Bits) {
  // The multiplication is meant to wrap at 32 bits: it scatters neighbouring positions over the
  // whole word.
  const std::uint32_t Mixed = (X * 7 + Y * 131 + static_cast<std::uint32_t>(Channel) * 29 + 3) * 2654435761u;
  // After the shift 25 bits are left, enough for the 16-bit samples used here. Bits must stay
  // below 32, or the shift of 1u is undefined.
  return (Mixed >> 7) % (1u << Bits);
}

// Samples counts the extra channels too, so RGB with alpha passes 4 and one entry in Extra.
// Samples are laid out pixel by pixel even for recipes later stored in planes or tiles, and
// ExpectedColor relies on that order.
TTiffRecipe Picture(std::uint16_t Photometric, std::uint16_t Bits, std::uint16_t Samples,
                    std::vector<std::uint16_t> Extra = {}) {
  TTiffRecipe R;
  R.Width = Width;
  R.Height = Height;
  R.Photometric = Photometric;
  R.BitsPerSample = Bits;
  R.SamplesPerPixel = Samples;
  R.ExtraSamples = std::move(Extra);
  for (std::uint32_t Y = 0; Y < Height; ++Y) {
    for (std::uint32_t X = 0; X < Width; ++X) {
      for (int S = 0; S < Samples; ++S) R.Samples.push_back(SampleOf(X, Y, S, Bits));
    }
  }
  return R;
}

// A palette of distinct colours, each 8-bit value v stored as Store(v).
TTiffRecipe PalettePicture(std::uint16_t Bits, const std::function<std::uint16_t(int)>& Store) {
  TTiffRecipe R = Picture(PHOTOMETRIC_PALETTE, Bits, 1);
  const int Entries = 1 << Bits;
  // The map is three runs of equal length: all reds, then all greens, then all blues.
  R.ColorMap.resize(3 * static_cast<std::size_t>(Entries));
  for (int I = 0; I < Entries; ++I) {
    // Entry 1, for instance, is red 48, green 45 and blue 254. The multipliers are odd, so in a
    // map of 256 entries no level occurs twice within a channel, and a wrong index cannot pass
    // unnoticed.
    R.ColorMap[I] = Store((I * 37 + 11) % 256);
    R.ColorMap[Entries + I] = Store((I * 101 + 200) % 256);
    R.ColorMap[2 * Entries + I] = Store(255 - I % 256);
  }
  return R;
}

// The colour a sample reads as, worked out apart from the reader: 16-bit
// samples rounded to the nearest of 256 levels.
int Level(std::uint32_t Sample, int Bits) {
  // 128 * 255 / 65535 is about 0.498 and gives 0; 129 gives about 0.502 and becomes 1.
  if (Bits == 16) return static_cast<int>(std::floor(Sample * 255.0 / 65535.0 + 0.5));
  // Exact for 1, 2, 4 and 8 bits, whose maxima 1, 3, 15 and 255 all divide 255: the 4-bit sample 9
  // becomes 153.
  return static_cast<int>(Sample * 255 / ((1u << Bits) - 1));
}

TColor ExpectedColor(const TTiffRecipe& R, std::uint32_t X, std::uint32_t Y) {
  // Steps by SamplesPerPixel, so that alpha samples are passed over on the way to the pixel.
  const std::size_t At = (std::size_t{Y} * R.Width + X) * R.SamplesPerPixel;
  const std::uint32_t* S = R.Samples.data() + At;
  switch (R.Photometric) {
    case PHOTOMETRIC_PALETTE: {
      const std::size_t N = R.ColorMap.size() / 3;
      bool Wide = false;
      // One entry above 255 anywhere makes the whole map 16-bit; otherwise its entries are taken
      // as 8-bit levels. Deciding entry by entry would go wrong on dark colours of a 16-bit map.
      for (const std::uint16_t Entry : R.ColorMap) Wide = Wide || Entry > 255;
      const auto Entry = [&](std::size_t Channel) {
        // The high byte gives v back for both ways of storing it: 48 * 257 = 12336 and 48 * 256 =
        // 12288 both shift down to 48.
        return Wide ? R.ColorMap[Channel * N + S[0]] >> 8 : R.ColorMap[Channel * N + S[0]];
      };
      return RGB(Entry(0), Entry(1), Entry(2));
    }
    case PHOTOMETRIC_MINISWHITE: {
      // The sample is inverted at its own depth before it is scaled: a 1-bit 0 becomes 1 and so
      // 255, white.
      const int Grey = Level((1u << R.BitsPerSample) - 1 - S[0], R.BitsPerSample);
      return RGB(Grey, Grey, Grey);
    }
    case PHOTOMETRIC_MINISBLACK: {
      const int Grey = Level(S[0], R.BitsPerSample);
      return RGB(Grey, Grey, Grey);
    }
    // Only the first three samples count. A fourth, alpha, neither blends the colour nor divides
    // it, even where the file calls the colours premultiplied.
    default: return RGB(Level(S[0], R.BitsPerSample), Level(S[1], R.BitsPerSample), Level(S[2], R.BitsPerSample));
  }
}

// The number of pixels that differ, and the first, so that a failure says
// where without a line for each.
void ExpectPixels(const TTIFFImage& Tiff, const TTiffRecipe& R) {
  // A fatal check leaves only this function, but that is enough to keep the loops below from
  // reading pixels outside a raster of another size.
  ASSERT_EQ(Tiff.Width(), static_cast<int>(R.Width));
  ASSERT_EQ(Tiff.Height(), static_cast<int>(R.Height));
  int Wrong = 0;
  std::string First;
  for (std::uint32_t Y = 0; Y < R.Height; ++Y) {
    for (std::uint32_t X = 0; X < R.Width; ++X) {
      const TColor Want = ExpectedColor(R, X, Y), Got = Tiff.Raster().Pixel(static_cast<int>(X), static_cast<int>(Y));
      // The count goes up only for a pixel that differs, since && stops before Wrong++ otherwise.
      // The text is made for the first such pixel alone, when the old count is 0.
      if (Want != Got && Wrong++ == 0) {
        char Text[96];
        std::snprintf(Text, sizeof Text, "(%u,%u): want %06X, got %06X", X, Y, static_cast<unsigned>(Want),
                      static_cast<unsigned>(Got));
        First = Text;
      }
    }
  }
  EXPECT_EQ(Wrong, 0) << First;
}

struct TVariant {
  const char* Name;
  TTiffRecipe Recipe;
};

// Takes the recipe by value and returns the changed copy, so shared bases such as Rgb8 stay as
// they are and calls can be nested to combine changes.
TTiffRecipe With(TTiffRecipe R, const std::function<void(TTiffRecipe&)>& Change) {
  Change(R);
  return R;
}

std::vector<TVariant> LosslessVariants() {
  const auto Rgb8 = Picture(PHOTOMETRIC_RGB, 8, 3);
  const auto Rgb16 = Picture(PHOTOMETRIC_RGB, 16, 3);
  // TIFF wants tile sides that are multiples of 16, so this is the smallest size allowed.
  const auto Tiles = [](TTiffRecipe& R) { R.TileWidth = R.TileLength = 16; };
  const auto Planes = [](TTiffRecipe& R) { R.Planar = PLANARCONFIG_SEPARATE; };
  const auto Compressed = [](std::uint16_t Compression, std::uint16_t Predictor = 0) {
    // Captures by copy because the closure is called later, inside With, when the parameters of
    // Compressed are gone.
    return [=](TTiffRecipe& R) {
      R.Compression = Compression;
      R.Predictor = Predictor;
    };
  };
  // Each entry mostly departs from a plain picture in one respect, so the name in the trace points
  // at the layout or codec that failed. The codecs used must be built into the TIFF library, as a
  // file that cannot be written or read fails the test.
  return {
      {"Rgb8", Rgb8},
      {"Rgb16", Rgb16},
      {"Rgba8", Picture(PHOTOMETRIC_RGB, 8, 4, {EXTRASAMPLE_UNASSALPHA})},
      {"Rgba16Premultiplied", Picture(PHOTOMETRIC_RGB, 16, 4, {EXTRASAMPLE_ASSOCALPHA})},
      {"Grey1", Picture(PHOTOMETRIC_MINISBLACK, 1, 1)},
      {"Grey2", Picture(PHOTOMETRIC_MINISBLACK, 2, 1)},
      {"Grey4", Picture(PHOTOMETRIC_MINISBLACK, 4, 1)},
      {"Grey8", Picture(PHOTOMETRIC_MINISBLACK, 8, 1)},
      {"Grey16", Picture(PHOTOMETRIC_MINISBLACK, 16, 1)},
      {"GreyAlpha8", Picture(PHOTOMETRIC_MINISBLACK, 8, 2, {EXTRASAMPLE_UNASSALPHA})},
      {"WhiteIsZero1", Picture(PHOTOMETRIC_MINISWHITE, 1, 1)},
      {"WhiteIsZero16", Picture(PHOTOMETRIC_MINISWHITE, 16, 1)},
      {"Palette1", PalettePicture(1, [](int V) { return static_cast<std::uint16_t>(V * 257); })},
      {"Palette2", PalettePicture(2, [](int V) { return static_cast<std::uint16_t>(V * 257); })},
      {"Palette4", PalettePicture(4, [](int V) { return static_cast<std::uint16_t>(V * 257); })},
      {"Palette8", PalettePicture(8, [](int V) { return static_cast<std::uint16_t>(V * 257); })},
      {"Palette8StoredTimes256", PalettePicture(8, [](int V) { return static_cast<std::uint16_t>(V * 256); })},
      {"Palette8OfEightBitEntries", PalettePicture(8, [](int V) { return static_cast<std::uint16_t>(V); })},
      {"Rgb8Planes", With(Rgb8, Planes)},
      {"Rgba16Planes", With(Picture(PHOTOMETRIC_RGB, 16, 4, {EXTRASAMPLE_UNASSALPHA}), Planes)},
      {"Rgb8Tiles", With(Rgb8, Tiles)},
      {"Rgb16TilesInPlanes", With(With(Rgb16, Tiles), Planes)},
      {"Grey4Tiles", With(Picture(PHOTOMETRIC_MINISBLACK, 4, 1), Tiles)},
      {"Rgb8StripsOfOneRow", With(Rgb8, [](TTiffRecipe& R) { R.RowsPerStrip = 1; })},
      {"Rgb8StripsOfFiveRows", With(Rgb8, [](TTiffRecipe& R) { R.RowsPerStrip = 5; })},
      {"Rgb16BigEndian", With(Rgb16, [](TTiffRecipe& R) { R.BigEndian = true; })},
      {"Grey16BigEndianTiles",
       With(With(Picture(PHOTOMETRIC_MINISBLACK, 16, 1), Tiles), [](TTiffRecipe& R) { R.BigEndian = true; })},
      {"Rgb8BigTiff", With(Rgb8, [](TTiffRecipe& R) { R.BigTiff = true; })},
      {"Rgb16UnsignedFormatStated", With(Rgb16, [](TTiffRecipe& R) { R.SampleFormat = SAMPLEFORMAT_UINT; })},
      {"Lzw", With(Rgb8, Compressed(COMPRESSION_LZW))},
      {"Lzw16WithPredictor", With(Rgb16, Compressed(COMPRESSION_LZW, PREDICTOR_HORIZONTAL))},
      {"PackBits", With(Rgb8, Compressed(COMPRESSION_PACKBITS))},
      {"AdobeDeflate", With(Rgb8, Compressed(COMPRESSION_ADOBE_DEFLATE))},
      {"DeflateWithPredictorInTiles", With(With(Rgb16, Tiles), Compressed(COMPRESSION_DEFLATE, PREDICTOR_HORIZONTAL))},
      {"Lzma", With(Rgb16, Compressed(COMPRESSION_LZMA))},
      {"Zstd", With(Rgb8, Compressed(COMPRESSION_ZSTD))},
      {"WebpLossless", With(Rgb8,
                            [](TTiffRecipe& R) {
                              R.Compression = COMPRESSION_WEBP;
                              // WebP can also compress with loss, which the exact comparison of
                              // pixels would not tolerate.
                              R.WebpLossless = true;
                            })},
      {"CcittGroup4", With(Picture(PHOTOMETRIC_MINISWHITE, 1, 1), Compressed(COMPRESSION_CCITTFAX4))},
      {"CcittGroup3", With(Picture(PHOTOMETRIC_MINISWHITE, 1, 1), Compressed(COMPRESSION_CCITTFAX3))},
      {"Lerc", With(Rgb8, Compressed(COMPRESSION_LERC))},
  };
}

TEST(TIFFImage, EveryLosslessVariantReadsAsStoredPixelByPixel) {
  for (const TVariant& Variant : LosslessVariants()) {
    SCOPED_TRACE(Variant.Name);
    const std::vector<std::uint8_t> File = WriteTiff(Variant.Recipe);
    TTIFFImage Tiff;
    ASSERT_EQ(LoadOutcome(Tiff, File), "");
    ExpectPixels(Tiff, Variant.Recipe);
    EXPECT_EQ(Tiff.WholeRows(), (TRowSpan{0, static_cast<int>(Height)}));
    // Whatever the file's depth or colour model, palette and 1-bit pictures included, the raster
    // comes out in this one form.
    EXPECT_EQ(Tiff.Raster().Format(), TPixelFormat::Rgb32);
    // None of these recipes sets an orientation, and the reader then reports 1, the upright one.
    EXPECT_EQ(Tiff.Orientation(), 1);
  }
}

// JPEG loses detail: flat blocks as large as a subsampled block come back
// within a few levels, away from their edges (where the decoder blends the
// colours of neighbouring blocks).
TEST(TIFFImage, JpegCompressedPicturesReadNearTheirColours) {
  for (const std::uint16_t Photometric : {PHOTOMETRIC_YCBCR, PHOTOMETRIC_MINISBLACK}) {
    SCOPED_TRACE(Photometric);
    TTiffRecipe R;
    R.Width = 64;
    R.Height = 32;
    R.Photometric = Photometric;
    R.SamplesPerPixel = Photometric == PHOTOMETRIC_YCBCR ? 3 : 1;
    R.Compression = COMPRESSION_JPEG;
    R.JpegQuality = 95;
    // Constant within each 16 x 16 block and different between neighbours. Pixel (20, 18) in
    // channel 1 is 60 + 90 + 70 = 220; sums past 255 wrap.
    const auto Block = [](std::uint32_t X, std::uint32_t Y, int S) {
      return (X / 16 * 60 + Y / 16 * 90 + S * 70) % 256;
    };
    for (std::uint32_t Y = 0; Y < R.Height; ++Y) {
      for (std::uint32_t X = 0; X < R.Width; ++X) {
        for (int S = 0; S < R.SamplesPerPixel; ++S) R.Samples.push_back(Block(X, Y, S));
      }
    }
    TTIFFImage Tiff;
    ASSERT_EQ(LoadOutcome(Tiff, WriteTiff(R)), "");
    int Worst = 0;
    // Visits offsets 2 to 13 of each block: from 13 the step of 5 lands on 18, which is offset 2
    // of the next block. Two pixels on either side of every edge are thus left out.
    for (std::uint32_t Y = 2; Y < R.Height; Y += Y % 16 == 13 ? 5 : 1) {
      for (std::uint32_t X = 2; X < R.Width; X += X % 16 == 13 ? 5 : 1) {
        const TColor Got = Tiff.Raster().Pixel(static_cast<int>(X), static_cast<int>(Y));
        const int Channels[3] = {RedOf(Got), GreenOf(Got), BlueOf(Got)};
        for (int S = 0; S < 3; ++S) {
          // A grey picture has one stored channel, so red, green and blue are all held against
          // channel 0.
          const int Want = static_cast<int>(Block(X, Y, R.SamplesPerPixel == 3 ? S : 0));
          Worst = std::max(Worst, std::abs(Channels[S] - Want));
        }
      }
    }
    EXPECT_LE(Worst, 4);
  }
}

// Every 16-bit value, read from a TIFF and from a PNG of the same samples:
// the same 8-bit level, the nearest one.
TEST(TIFFImage, SixteenBitSamplesScaleAsThePngReaderScalesThemToTheNearestLevel) {
  TTiffRecipe Tiff;
  PngWriter::TPngRecipe Png;
  Tiff.Width = Tiff.Height = 256;
  Png.Width = Png.Height = 256;
  Tiff.Photometric = PHOTOMETRIC_MINISBLACK;
  Tiff.BitsPerSample = 16;
  Tiff.SamplesPerPixel = 1;
  Png.ColorType = PNG_COLOR_TYPE_GRAY;
  Png.BitDepth = 16;
  // A 256 x 256 picture has exactly one pixel for each value: V lies at column V % 256 of row V /
  // 256.
  for (std::uint32_t V = 0; V < 65536; ++V) {
    Tiff.Samples.push_back(V);
    Png.Samples.push_back(static_cast<std::uint16_t>(V));
  }
  TTIFFImage FromTiff;
  TPNGImage FromPng;
  ASSERT_EQ(LoadOutcome(FromTiff, WriteTiff(Tiff)), "");
  ASSERT_EQ(LoadOutcome(FromPng, PngWriter::WritePng(Png)), "");
  int Wrong = 0;
  for (std::uint32_t V = 0; V < 65536; ++V) {
    const int X = static_cast<int>(V % 256), Y = static_cast<int>(V / 256);
    // The quotient equals V / 257, and as 257 is odd it never falls on an exact half, so the
    // nearest level is never in doubt.
    const int Nearest = static_cast<int>(std::lround(V * 255.0 / 65535.0));
    const TColor Got = FromTiff.Raster().Pixel(X, Y);
    // Comparing the two readers alone would let a rounding mistake they share go by, so the level
    // worked out here is checked too.
    if (Got != FromPng.Raster().Pixel(X, Y) || Got != RGB(Nearest, Nearest, Nearest)) ++Wrong;
  }
  EXPECT_EQ(Wrong, 0);
}

TEST(TIFFImage, TheOrientationTagIsReportedAndThePixelsKeptAsStored) {
  // Tags 5 to 8 exchange the axes, but ExpectPixels still wants the stored width and height.
  // Whoever shows the picture has to apply the turn.
  for (std::uint16_t Orientation = 1; Orientation <= 8; ++Orientation) {
    TTiffRecipe R = Picture(PHOTOMETRIC_RGB, 8, 3);
    R.Orientation = Orientation;
    TTIFFImage Tiff;
    ASSERT_EQ(LoadOutcome(Tiff, WriteTiff(R)), "");
    EXPECT_EQ(Tiff.Orientation(), Orientation);
    ExpectPixels(Tiff, R);
  }
}

// A grey picture in strips, the directory before the pixels.
std::vector<std::uint8_t> GreyInStrips(std::uint32_t W, std::uint32_t H, std::uint32_t RowsPerStrip) {
  std::vector<std::uint8_t> Data;
  // The first zero sample would be number 73, beyond the 40 pixels of the picture that is cut
  // below, so none of its stored pixels can be taken for the black of a missing row.
  for (std::uint32_t I = 0; I < W * H; ++I) Data.push_back(static_cast<std::uint8_t>(I * 7 + 1));
  return HandMadeGreyInStrips(W, H, RowsPerStrip, Data);
}

TEST(TIFFImage, AFileCutAmongItsStripsKeepsTheWholeStripsAndSaysHowManyRows) {
  const std::vector<std::uint8_t> Whole = GreyInStrips(5, 8, 2);
  TTIFFImage Full;
  ASSERT_EQ(LoadOutcome(Full, Whole), "");
  ASSERT_EQ(Full.WholeRows(), (TRowSpan{0, 8}));
  // Cut one byte into the fourth row's strip pair: rows 0-3 are whole.
  const std::size_t DataStart = Whole.size() - 40;
  // A strip is two rows of five bytes, and the pixels are the last 40 bytes of the file. The cut
  // leaves 21 of them: two whole strips and one byte of the third, which must not count as a row.
  const std::vector<std::uint8_t> Cut(Whole.begin(),
                                      Whole.begin() + static_cast<std::ptrdiff_t>(DataStart + 2 * 10 + 1));
  TTIFFImage Tiff;
  ASSERT_EQ(LoadOutcome(Tiff, Cut), "");
  EXPECT_EQ(Tiff.WholeRows(), (TRowSpan{0, 4}));
  for (int Y = 0; Y < 8; ++Y) {
    for (int X = 0; X < 5; ++X) {
      const TColor Want = Y < 4 ? Full.Raster().Pixel(X, Y) : RGB(0, 0, 0);
      EXPECT_EQ(Tiff.Raster().Pixel(X, Y), Want) << X << "," << Y;
    }
  }
}

// The JPEG decoder makes up the pixels past the end of a strip's data: those
// rows are not the file's.
TEST(TIFFImage, AStripWhoseJpegDataEndsEarlyEndsTheWholeRows) {
  JpegWriter::TJpegRecipe Strip;
  Strip.Width = 32;
  Strip.Height = 16;
  Strip.InputSpace = JCS_GRAYSCALE;
  for (int I = 0; I < 32 * 16; ++I) Strip.Samples.push_back(static_cast<std::uint8_t>(I * 13));
  const std::vector<std::uint8_t> Whole = JpegWriter::WriteJpeg(Strip);
  // Keeps the stream's start and drops its second half, so the decoder runs out of data within the
  // strip.
  const std::vector<std::uint8_t> Cut(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Whole.size() / 2));
  const std::vector<TEntry> Jpeg = {{TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_JPEG}}};
  // Joins the streams into one file, 16 rows to each. The byte counts are passed along because a
  // cut stream is shorter than a whole one, and each strip must end where its own stream does.
  const auto Strips = [&](const std::vector<std::vector<std::uint8_t>>& Streams) {
    std::vector<std::uint8_t> Data;
    std::vector<std::uint32_t> Sizes;
    for (const auto& Stream : Streams) {
      Data.insert(Data.end(), Stream.begin(), Stream.end());
      Sizes.push_back(static_cast<std::uint32_t>(Stream.size()));
    }
    return HandMadeGreyInStrips(32, 16 * static_cast<std::uint32_t>(Streams.size()), 16, Data, Jpeg, Sizes);
  };
  struct TCase {
    const char* Name;
    std::vector<std::vector<std::uint8_t>> Streams;
    TRowSpan Rows;
  };
  // Whole rows are counted from the top without a gap. When the first strip is cut the count is
  // therefore 0, although the second strip is complete.
  const TCase Cases[] = {
      {"BothWhole", {Whole, Whole}, {0, 32}},
      {"TheSecondCut", {Whole, Cut}, {0, 16}},
      {"TheFirstCut", {Cut, Whole}, {0, 0}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTIFFImage Tiff;
    ASSERT_EQ(LoadOutcome(Tiff, Strips(Case.Streams)), "");
    EXPECT_EQ(Tiff.WholeRows(), Case.Rows);
    // Row 20 is row 4 of the second strip, and both strips hold the same stream, so the two pixels
    // match when both are whole. In the other cases it is black, even where the second strip is
    // intact but follows a cut one.
    EXPECT_EQ(Tiff.Raster().Pixel(5, 20), Case.Rows.Count == 32 ? Tiff.Raster().Pixel(5, 4) : RGB(0, 0, 0));
  }
}

// Each prefix of a valid file ends in a picture that says which rows it
// holds, or in one of the reader's errors; never in anything else.
TEST(TIFFImage, EveryPrefixOfAFileEndsInAPictureOrAnError) {
  const std::vector<std::vector<std::uint8_t>> Files = {
      GreyInStrips(5, 8, 2), WriteTiff(With(Picture(PHOTOMETRIC_RGB, 16, 3), [](TTiffRecipe& R) {
        R.Compression = COMPRESSION_LZW;
        R.RowsPerStrip = 4;
      }))};
  // The library writes its directory after the pixels: a cut copy of its
  // file has none, and is no picture.
  const bool DirectoryFirst[] = {true, false};
  for (std::size_t Index = 0; Index < Files.size(); ++Index) {
    const std::vector<std::uint8_t>& File = Files[Index];
    int Pictures = 0;
    for (std::size_t Size = 0; Size < File.size(); ++Size) {
      TTIFFImage Tiff;
      const std::string Outcome = LoadOutcome(Tiff, {File.data(), Size});
      if (Outcome.empty()) {
        ++Pictures;
        // The load may succeed with fewer rows than the picture has, so the count is bounded and
        // not compared with the height.
        EXPECT_LE(Tiff.WholeRows().Count, Tiff.Height()) << Size;
      } else {
        EXPECT_TRUE(Outcome.starts_with("EReadError: Stream read error") ||
                    Outcome.starts_with("EInvalidGraphic: TIFF error: "))
            << Size << ": " << Outcome;
      }
    }
    // Keeps the loop from passing on errors alone: the first file must yield at least one picture
    // among its prefixes, the second none.
    EXPECT_EQ(Pictures > 0, DirectoryFirst[Index]);
  }
}

TEST(TIFFImage, RefusedFilesSayWhy) {
  const std::vector<std::uint8_t> Grey = GreyInStrips(4, 2, 2);
  // The 32 bytes of data give each of the eight pixels four bytes, what a 32-bit float or a
  // four-channel pixel takes. The entries passed in set the tags that make the file unreadable.
  const auto Hand = [](std::vector<TEntry> Changes) {
    return HandMadeGrey(4, 2, std::vector<std::uint8_t>(8 * 4, 9), Changes);
  };
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
    // The exact text expected. Empty does not stand for success here: it accepts any TIFF error,
    // for a case whose wording is not fixed.
    std::string Outcome;
  };
  // The bad magic number is 'G', 'I' read low byte first, 0x4947 or 18759. At four bytes a pixel
  // 16000 x 16000 takes 1,024,000,000 bytes, just under a cap of 2^30, so that case ends as a
  // short read; 100000 x 100000 is far over it and ends as out of memory.
  const TCase Cases[] = {
      {"Empty", {}, "EReadError: Stream read error"},
      {"CutInTheHeader", std::vector<std::uint8_t>(Grey.begin(), Grey.begin() + 6), "EReadError: Stream read error"},
      {"NotATiff",
       {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0},
       "EInvalidGraphic: TIFF error: Not a TIFF or MDI file, bad magic number 18759 (0x4947)"},
      {"FloatSamples",
       Hand({{TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {32}}, {TIFFTAG_SAMPLEFORMAT, TIFF_SHORT, {SAMPLEFORMAT_IEEEFP}}}),
       "EInvalidGraphic: TIFF error: samples of format 3 are no colours (unsigned integers only)"},
      {"TwelveBitRgb",
       Hand({{TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {12, 12, 12}},
             {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {3}},
             {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_RGB}}}),
       "EInvalidGraphic: TIFF error: RGB samples of 12 bits are not read (8 or 16)"},
      {"Cmyk",
       Hand({{TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {4}}, {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_SEPARATED}}}),
       "EInvalidGraphic: TIFF error: photometric interpretation 5 is not read (grey, palette or RGB)"},
      {"UncompressedYCbCr",
       Hand({{TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {3}}, {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_YCBCR}}}),
       "EInvalidGraphic: TIFF error: YCbCr pictures are read only when compressed as JPEG"},
      {"RgbOfOneSample", Hand({{TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_RGB}}}),
       "EInvalidGraphic: TIFF error: a pixel of 1 samples has too few for its colours"},
      {"CorruptLzw", Hand({{TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_LZW}}}), ""},
      // A picture over the pixel cap, stated in a few bytes.
      {"OverThePixelCap", HandMadeGrey(100000, 100000, {1, 2, 3}, {{TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {3}}}),
       "EOSError: System Error.  Code: 12.\r\nCannot allocate memory"},
      // Within the cap, with no pixels in the file: nothing is had for it.
      {"LargeWithoutPixels", HandMadeGrey(16000, 16000, {1, 2, 3}), "EReadError: Stream read error"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTIFFImage Tiff;
    const std::string Outcome = LoadOutcome(Tiff, Case.File);
    if (Case.Outcome.empty()) {
      EXPECT_TRUE(Outcome.starts_with("EInvalidGraphic: TIFF error: ")) << Outcome;
    } else {
      EXPECT_EQ(Outcome, Case.Outcome);
    }
    EXPECT_TRUE(Tiff.Empty());
  }
}

// The library's messages reach the exception, never the process's stderr.
TEST(TIFFImage, TheLibraryWritesNothingToStderr) {
  std::FILE* Capture = std::tmpfile();
  ASSERT_NE(Capture, nullptr);
  // Text buffered earlier belongs to the real stderr and has to leave before the descriptor is
  // changed.
  std::fflush(stderr);
  // Keeps a second descriptor for the real stderr, the only way back once descriptor 2 points at
  // the temporary file.
  const int Saved = ::dup(2);
  ::dup2(::fileno(Capture), 2);
  // Gives the library two reasons to speak: LZW data that does not decode, and a tag, 999, that it
  // does not know.
  const std::vector<std::uint8_t> Corrupt =
      HandMadeGrey(4, 2, std::vector<std::uint8_t>(32, 0xFF),
                   {{TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_LZW}}, {999, TIFF_SHORT, {1}}});
  // Outcomes are gathered now and checked once stderr is back in place.
  std::vector<std::string> Outcomes;
  for (const std::vector<std::uint8_t>& File :
       {Corrupt, HandMadeGrey(4, 2, {1}), std::vector<std::uint8_t>{'I', 'I', 42, 0, 0xFF, 0, 0, 0}}) {
    TTIFFImage Tiff;
    Outcomes.push_back(LoadOutcome(Tiff, File));
  }
  // Flushed while descriptor 2 still leads to the capture; later, buffered text would reach the
  // real stderr and escape the check.
  std::fflush(stderr);
  ::dup2(Saved, 2);
  ::close(Saved);
  // Descriptor 2 and the capture share one file offset after dup2, so anything written to stderr
  // would have moved this position from 0.
  EXPECT_EQ(std::ftell(Capture), 0);
  std::fclose(Capture);
  for (const std::string& Outcome : Outcomes) EXPECT_NE(Outcome, "");
}

}  // namespace

namespace {

TEST(TIFFImage, AFailedLoadKeepsThePreviousPicture) {
  TTiffRecipe R = Picture(PHOTOMETRIC_RGB, 8, 3);
  // An orientation other than 1, so that a failed load which reset it would be noticed.
  R.Orientation = ORIENTATION_LEFTBOT;
  TTIFFImage Tiff;
  ASSERT_EQ(LoadOutcome(Tiff, WriteTiff(R)), "");
  // A well-formed file turned down for its float samples, not for a bad signature, so the load
  // fails only after the reader has gone through its tags.
  const std::vector<std::uint8_t> Refused = HandMadeGrey(
      2, 2, std::vector<std::uint8_t>(16, 0),
      {{TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {32}}, {TIFFTAG_SAMPLEFORMAT, TIFF_SHORT, {SAMPLEFORMAT_IEEEFP}}});
  EXPECT_NE(LoadOutcome(Tiff, Refused), "");
  ExpectPixels(Tiff, R);
  EXPECT_EQ(Tiff.Orientation(), ORIENTATION_LEFTBOT);
}

}  // namespace
