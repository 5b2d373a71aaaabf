#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/JPEGImage.h"
#include "support/JpegCases.h"
#include "support/JpegWriter.h"
#include "support/LoadOutcome.h"

using namespace JpegWriter;
using namespace JpegCases;

namespace {

using TSamples = std::vector<std::uint8_t>;

// Eight colours (JpegCases::RgbCells), and the same as CMYK ink, in two rows
// of four.
const std::vector<TColor> ColorCells = {RGB(255, 0, 0),     RGB(0, 255, 0),  RGB(0, 0, 255),
                                        RGB(255, 255, 255), RGB(0, 0, 0),    RGB(255, 255, 0),
                                        RGB(0, 255, 255),   RGB(255, 0, 255)};
const std::vector<TSamples> InkCells = {{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0},
                                        {0, 0, 0, 0},     {0, 0, 0, 255},   {0, 0, 255, 0},
                                        {255, 0, 0, 0},   {0, 255, 0, 0}};

std::vector<TSamples> Inverted(std::vector<TSamples> Cells) {
  for (auto& Cell : Cells) {
    for (auto& Sample : Cell) Sample = static_cast<std::uint8_t>(255 - Sample);
  }
  return Cells;
}

TJpegRecipe CmykRecipe(bool AdobeMarker) {
  TJpegRecipe Recipe;
  Recipe.Width = 64;
  Recipe.Height = 32;
  Recipe.InputSpace = JCS_CMYK;
  Recipe.AdobeMarker = AdobeMarker;
  // An Adobe file holds 255 - ink; without the marker the ink is as stored.
  Recipe.Samples = Cells(64, 32, 4, 2, AdobeMarker ? Inverted(InkCells) : InkCells);
  return Recipe;
}

TJpegRecipe GrayRecipe() {
  TJpegRecipe Recipe;
  Recipe.Width = 64;
  Recipe.Height = 32;
  Recipe.InputSpace = JCS_GRAYSCALE;
  Recipe.Samples = Cells(64, 32, 4, 2, {{0}, {40}, {80}, {120}, {160}, {200}, {230}, {255}});
  return Recipe;
}

// What loading Bytes ends in (see LoadOutcome) for a file the decoder refuses
// with the message code Code.
std::string JpegError(int Code) { return "EInvalidGraphic: JPEG error #" + std::to_string(Code); }
constexpr const char* AnyJpegError = "EInvalidGraphic: JPEG error #";

void ExpectNear(TColor Actual, TColor Expected, int Tolerance, const std::string& Where) {
  EXPECT_NEAR(RedOf(Actual), RedOf(Expected), Tolerance) << Where;
  EXPECT_NEAR(GreenOf(Actual), GreenOf(Expected), Tolerance) << Where;
  EXPECT_NEAR(BlueOf(Actual), BlueOf(Expected), Tolerance) << Where;
}

struct TDecodeCase {
  const char* Name;
  TJpegRecipe Recipe;
  std::vector<TColor> Expected;  // per cell of the 4 x 2 grid
};

}  // namespace

TEST(JPEGImage, DecodesEveryColourLayoutToOpaqueWordsOfTheRightColours) {
  std::vector<TColor> Grays;
  for (int Level : {0, 40, 80, 120, 160, 200, 230, 255}) Grays.push_back(RGB(Level, Level, Level));
  const TDecodeCase Cases[] = {
      {"baseline 4:2:0", ColorRecipe(), ColorCells},
      {"baseline 4:4:4", ColorRecipe(false, 1), ColorCells},
      {"progressive 4:2:0", ColorRecipe(true), ColorCells},
      {"progressive 4:4:4", ColorRecipe(true, 1), ColorCells},
      {"grey", GrayRecipe(), Grays},
      {"Adobe CMYK, inverted", CmykRecipe(true), ColorCells},
      {"plain CMYK", CmykRecipe(false), ColorCells},
  };
  for (const TDecodeCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TJPEGImage Picture;
    Picture.LoadFromBytes(WriteJpeg(Case.Recipe));
    ASSERT_EQ(Picture.Width(), 64);
    ASSERT_EQ(Picture.Height(), 32);
    const TRaster& Raster = Picture.Raster();
    ASSERT_EQ(Raster.Format(), TPixelFormat::Rgb32);
    for (int Cell = 0; Cell < 8; ++Cell) {
      const int X = Cell % 4 * 16 + 8;
      const int Y = Cell / 4 * 16 + 8;
      ExpectNear(Raster.Pixel(X, Y), Case.Expected[Cell], 6, "cell " + std::to_string(Cell));
    }
    for (int Y = 0; Y < Raster.Height(); ++Y) {
      for (int X = 0; X < Raster.Width(); ++X) {
        ASSERT_EQ(Raster.Line(Y)[X * 4 + 3], 0xFF) << X << ", " << Y;
      }
    }
  }
}

TEST(JPEGImage, SizesThatAreNoWholeNumberOfBlocksKeepEveryRowAndColumn) {
  for (const auto& [Width, Height] : {std::pair{1, 1}, {17, 9}, {33, 2}, {5, 40}}) {
    TJpegRecipe Recipe;
    Recipe.Width = Width;
    Recipe.Height = Height;
    Recipe.Samples = Cells(Width, Height, 1, 1, {{30, 140, 220}});
    TJPEGImage Picture;
    Picture.LoadFromBytes(WriteJpeg(Recipe));
    ASSERT_EQ(Picture.Width(), Width);
    ASSERT_EQ(Picture.Height(), Height);
    ExpectNear(Picture.Raster().Pixel(Width - 1, Height - 1), RGB(30, 140, 220), 6,
               std::to_string(Width) + " x " + std::to_string(Height));
  }
}

class JPEGImageRefused : public testing::TestWithParam<TFileCase> {};

TEST_P(JPEGImageRefused, GivesTheDecodersMessageCode) {
  TJPEGImage Picture;
  EXPECT_EQ(LoadOutcome(Picture, GetParam().Bytes), GetParam().Failure);
  EXPECT_TRUE(Picture.Empty());
}

INSTANTIATE_TEST_SUITE_P(Files, JPEGImageRefused, testing::ValuesIn(JpegCases::Refused()),
                         FileCaseName);

TEST(JPEGImage, DamagedDataAfterTheHeaderStillGivesTheWholePicture) {
  std::vector<std::uint8_t> Bytes = WriteJpeg(ColorRecipe());
  const std::size_t Data = SegmentEnd(Bytes, FindMarker(Bytes, 0xDA));
  // Cut in the middle of the compressed data: the rest comes out grey.
  std::vector<std::uint8_t> Cut(Bytes.begin(),
                                Bytes.begin() + static_cast<std::ptrdiff_t>(Data + 8));
  TJPEGImage Picture;
  ASSERT_EQ(LoadOutcome(Picture, Cut), "");
  EXPECT_EQ(Picture.Width(), 64);
  EXPECT_EQ(Picture.Height(), 32);
  ExpectNear(Picture.Raster().Pixel(60, 28), RGB(128, 128, 128), 2, "bottom right");

  // Scribbled compressed data (no byte made or unmade a marker's FF): a
  // picture, whatever it looks like.
  for (std::size_t At = Data; At < Bytes.size() - 2; At += 7) {
    if (Bytes[At] != 0xFF && Bytes[At - 1] != 0xFF && (Bytes[At] ^ 0x5A) != 0xFF) Bytes[At] ^= 0x5A;
  }
  ASSERT_EQ(LoadOutcome(Picture, Bytes), "");
  EXPECT_EQ(Picture.Width(), 64);
}

TEST(JPEGImage, APictureOverThePixelCapIsRefusedBeforeDecoding) {
  std::vector<std::uint8_t> Huge = WriteJpeg(ColorRecipe());
  StateSize(Huge, 65000, 65000);
  TJPEGImage Picture;
  EXPECT_EQ(LoadOutcome(Picture, Huge),
            "EOSError: System Error.  Code: 12.\r\nCannot allocate memory");
  EXPECT_TRUE(Picture.Empty());
}

// Comment segments after the start-of-image marker, so that File has exactly
// Length bytes (Length - size() must be 0 or at least 4: a segment's least).
void PadWithComments(std::vector<std::uint8_t>& File, std::size_t Length) {
  constexpr std::size_t MaxSegment = 0xFFFF + 2;  // its marker, then a 16-bit length
  while (File.size() < Length) {
    std::size_t Segment = std::min(Length - File.size(), MaxSegment);
    if (Length - File.size() - Segment != 0 && Length - File.size() - Segment < 4) Segment -= 4;
    const std::size_t Stated = Segment - 2;
    std::vector<std::uint8_t> Comment = {0xFF, 0xFE, static_cast<std::uint8_t>(Stated >> 8),
                                         static_cast<std::uint8_t>(Stated)};
    Comment.resize(Segment, 'x');
    File.insert(File.begin() + 2, Comment.begin(), Comment.end());
  }
}

TEST(JPEGImage, AHugeProgressivePictureCannotTakeDecoderMemoryWithoutBound) {
  // 16000 x 16000 fits the pixel cap, but its coefficients at full-resolution
  // chroma need 1.5 GiB: more than the decoder is allowed. The file is padded
  // to a bit for each of its 12 million blocks, which a whole file would have.
  std::vector<std::uint8_t> Huge = WriteJpeg(ColorRecipe(true, 1));
  StateSize(Huge, 16000, 16000);
  PadWithComments(Huge, 3 * 2000 * 2000 / 8);
  TJPEGImage Picture;
  // The decoder would need to spill them to a file, which it has not.
  EXPECT_EQ(LoadOutcome(Picture, Huge), JpegError(JERR_NO_BACKING_STORE));
  EXPECT_TRUE(Picture.Empty());
}

// A file holds at least a bit for each block it states; one that states
// more is refused before the picture's memory is taken, whatever the pixel
// cap would allow.
TEST(JPEGImage, AFileShorterThanABitABlockIsRefused) {
  // 64 pixels wide at 4:2:0: 8 luma and 2 x 4 chroma blocks every 16 rows.
  const int Height = 4096;
  const std::size_t Blocks = std::size_t{Height} / 16 * 24;
  for (const bool Progressive : {false, true}) {
    for (const std::size_t Length : {Blocks / 8, Blocks / 8 - 1}) {
      std::vector<std::uint8_t> File = WriteJpeg(ColorRecipe(Progressive));
      StateSize(File, 64, Height);
      PadWithComments(File, Length);
      ASSERT_EQ(File.size(), Length);
      TJPEGImage Picture;
      const std::string Outcome = LoadOutcome(Picture, File);
      if (Length * 8 >= Blocks) {
        EXPECT_EQ(Outcome, "") << Progressive << " " << Length;
        EXPECT_EQ(Picture.Height(), Height);
      } else {
        EXPECT_EQ(Outcome, JpegError(JERR_INPUT_EOF)) << Progressive << " " << Length;
      }
    }
  }
  // The hostile files: a few hundred bytes stating 16000 x 16000.
  TJPEGImage Picture;
  for (const bool Progressive : {false, true}) {
    std::vector<std::uint8_t> Huge = WriteJpeg(ColorRecipe(Progressive));
    StateSize(Huge, 16000, 16000);
    EXPECT_EQ(LoadOutcome(Picture, Huge), JpegError(JERR_INPUT_EOF)) << Progressive;
  }
  // Arithmetic coding is held to the same rule: 27 bytes (found by the
  // fuzzer) stating a progressive 16394 x 12550 grey picture.
  const std::vector<std::uint8_t> Arithmetic = {
      0xFF, 0xD8, 0x0A, 0xFF, 0xCA, 0x00, 0x0B, 0x08, 0x31, 0x06, 0x40, 0x0A, 0x01, 0x01,
      0x11, 0x66, 0x00, 0x08, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x1F, 0xFF, 0xD1};
  EXPECT_EQ(LoadOutcome(Picture, Arithmetic), JpegError(JERR_INPUT_EOF));
}

// The decoder's message for the code, beside it, for the faces that are not
// the window to show.
TEST(JPEGImage, ARefusalCarriesTheDecodersCodeAndText) {
  try {
    TJPEGImage().LoadFromBytes(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF});
    FAIL() << "loaded";
  } catch (const EJpegError& Error) {
    EXPECT_EQ(Error.Message(), "JPEG error #" + std::to_string(JERR_NO_IMAGE));
    EXPECT_EQ(Error.Code, JERR_NO_IMAGE);
    EXPECT_EQ(Error.DecoderText, "JPEG datastream contains no image");
  }
}

// Rows of Picture equal to those of Whole, the same file decoded undamaged.
int RowsAsWhole(const TRaster& Picture, const TRaster& Whole) {
  int Rows = 0;
  while (Rows < Picture.Height() &&
         std::memcmp(Picture.Line(Rows), Whole.Line(Rows), static_cast<std::size_t>(Whole.Width()) * 4) == 0) {
    ++Rows;
  }
  return Rows;
}

// Every warning of missing or damaged compressed data limits the rows called
// whole to those decoded before it, and those are true to the file; a file
// that is damaged nowhere has them all.
TEST(JPEGImage, EveryWarningOfMissingOrDamagedDataLimitsTheWholeRows) {
  TJpegRecipe Recipe = ColorRecipe();
  Recipe.Height = 128;
  Recipe.Samples = Cells(64, 128, 4, 8, [] {
    std::vector<TSamples> Colors;
    for (int Cell = 0; Cell < 32; ++Cell) {
      Colors.push_back({static_cast<std::uint8_t>(Cell * 8), static_cast<std::uint8_t>(255 - Cell * 5), 90});
    }
    return Colors;
  }());
  const std::vector<std::uint8_t> Good = WriteJpeg(Recipe);
  TJPEGImage Whole;
  Whole.LoadFromBytes(Good);
  ASSERT_EQ(Whole.WholeRows(), (TRowSpan{0, 128}));

  const std::size_t Data = SegmentEnd(Good, FindMarker(Good, 0xDA));
  const std::size_t End = EntropyEnd(Good, Data);
  const std::size_t Middle = Data + (End - Data) / 2;
  auto CutAt = [&](std::size_t Length) {
    return std::vector<std::uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Length));
  };
  std::vector<std::uint8_t> CutWithEnd = CutAt(Middle);
  CutWithEnd.insert(CutWithEnd.end(), {0xFF, 0xD9});
  // Stuffed FF bytes are all one bits: no Huffman code is that long.
  std::vector<std::uint8_t> BadCode = Good;
  for (std::size_t At = Middle; At < Middle + 8; At += 2) {
    BadCode[At] = 0xFF;
    BadCode[At + 1] = 0x00;
  }
  // A restart marker where none belongs.
  std::vector<std::uint8_t> StrayRestart = Good;
  StrayRestart[Middle] = 0xFF;
  StrayRestart[Middle + 1] = 0xD3;
  std::vector<std::uint8_t> SmallClaimingLarge = Good;
  StateSize(SmallClaimingLarge, 64, 1024);
  std::vector<std::uint8_t> JunkBeforeTheEnd = Good;
  JunkBeforeTheEnd.insert(JunkBeforeTheEnd.end() - 2, {1, 2, 3});

  const struct {
    const char* Name;
    std::vector<std::uint8_t> File;
    bool Damaged;
  } Cases[] = {
      {"cut in the scan", CutAt(Middle), true},
      {"cut in the scan, an end marker appended", CutWithEnd, true},
      {"a code that is no code", BadCode, true},
      {"a stray restart marker", StrayRestart, true},
      {"stating more rows than it holds", SmallClaimingLarge, true},
      {"bytes between the scan and the end marker", JunkBeforeTheEnd, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TJPEGImage Picture;
    ASSERT_EQ(LoadOutcome(Picture, Case.File), "");
    const TRowSpan Rows = Picture.WholeRows();
    EXPECT_EQ(Rows.First, 0);
    if (!Case.Damaged) {
      EXPECT_EQ(Rows.Count, Picture.Height());
      continue;
    }
    EXPECT_LT(Rows.Count, Picture.Height());
    EXPECT_EQ(Rows.Count % 16, 0) << "whole row groups";
    EXPECT_GE(RowsAsWhole(Picture.Raster(), Whole.Raster()), Rows.Count) << "rows called whole are not";
  }
}

TEST(JPEGImage, AFailedLoadKeepsThePreviousPicture) {
  TJPEGImage Picture;
  Picture.LoadFromBytes(WriteJpeg(ColorRecipe()));
  EXPECT_EQ(LoadOutcome(Picture, std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF}),
            JpegError(JERR_NO_IMAGE));
  EXPECT_EQ(Picture.Width(), 64);
  EXPECT_EQ(Picture.Height(), 32);
  ExpectNear(Picture.Raster().Pixel(8, 8), RGB(255, 0, 0), 6, "first cell");
}

TEST(JPEGImage, EveryPrefixEndsInAPictureOrADecoderMessage) {
  for (bool Progressive : {false, true}) {
    TJpegRecipe Recipe = ColorRecipe(Progressive);
    Recipe.Width = 24;
    Recipe.Height = 20;
    Recipe.Samples = Cells(24, 20, 4, 2, RgbCells);
    const std::vector<std::uint8_t> Bytes = WriteJpeg(Recipe);
    for (std::size_t Length = 0; Length <= Bytes.size(); ++Length) {
      const std::vector<std::uint8_t> Prefix(Bytes.begin(),
                                             Bytes.begin() + static_cast<std::ptrdiff_t>(Length));
      TJPEGImage Picture;
      const std::string Message = LoadOutcome(Picture, Prefix);
      if (Message.empty()) {
        ASSERT_EQ(Picture.Width(), 24) << Length;
        ASSERT_EQ(Picture.Height(), 20) << Length;
      } else {
        ASSERT_EQ(Message.rfind(AnyJpegError, 0), 0u) << Length << ": " << Message;
        ASSERT_TRUE(Picture.Empty()) << Length;
      }
    }
  }
}
