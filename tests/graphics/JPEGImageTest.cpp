#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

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

TEST(JPEGImage, AHugeProgressivePictureCannotTakeDecoderMemoryWithoutBound) {
  // 16000 x 16000 fits the pixel cap, but its coefficients at full-resolution
  // chroma need 1.5 GiB: more than the decoder is allowed.
  std::vector<std::uint8_t> Huge = WriteJpeg(ColorRecipe(true, 1));
  StateSize(Huge, 16000, 16000);
  TJPEGImage Picture;
  // The decoder would need to spill them to a file, which it has not.
  EXPECT_EQ(LoadOutcome(Picture, Huge), JpegError(JERR_NO_BACKING_STORE));
  EXPECT_TRUE(Picture.Empty());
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
