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
#include "support/JpegWriter.h"
#include "support/LoadOutcome.h"

using namespace JpegWriter;

namespace {

using TSamples = std::vector<std::uint8_t>;

// Eight colours as RGB, and the same as CMYK ink, in two rows of four.
const std::vector<TSamples> RgbCells = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},   {255, 255, 255},
                                        {0, 0, 0},   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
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

TJpegRecipe ColorRecipe(bool Progressive = false, int LumaSampling = 2) {
  TJpegRecipe Recipe;
  Recipe.Width = 64;
  Recipe.Height = 32;
  Recipe.Samples = Cells(64, 32, 4, 2, RgbCells);
  Recipe.Progressive = Progressive;
  Recipe.LumaSampling = LumaSampling;
  return Recipe;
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

TEST(JPEGImage, RefusedFilesGiveTheDecodersMessageCode) {
  const std::vector<std::uint8_t> Good = WriteJpeg(ColorRecipe());
  const std::size_t FirstScan = FindMarker(Good, 0xDA);
  const std::size_t FrameHeader = FindMarker(Good, 0xC0);
  ASSERT_NE(FirstScan, std::string::npos);
  ASSERT_NE(FrameHeader, std::string::npos);

  std::vector<std::uint8_t> NoSoi = Good;
  NoSoi[0] = 0x00;
  std::vector<std::uint8_t> ZeroWidth = Good;
  StateSize(ZeroWidth, 0, 32);

  // A progressive file whose first scan is repeated past any encoder's count.
  std::vector<std::uint8_t> ManyScans = WriteJpeg(ColorRecipe(true));
  const std::size_t ProgressiveScan = FindMarker(ManyScans, 0xDA);
  const std::vector<std::uint8_t> Scan = ScanAt(ManyScans, ProgressiveScan);
  for (int Copy = 0; Copy < 120; ++Copy) {
    ManyScans.insert(ManyScans.begin() + static_cast<std::ptrdiff_t>(ProgressiveScan), Scan.begin(),
                     Scan.end());
  }

  const struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    int Code;
  } Cases[] = {
      {"empty", {}, JERR_INPUT_EMPTY},
      {"no start-of-image marker", NoSoi, JERR_NO_SOI},
      {"garbage after the start-of-image marker",
       {0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8},
       JERR_NO_IMAGE},
      {"a marker no JPEG has after start-of-image",
       {0xFF, 0xD8, 0xFF, 0x02, 0, 4, 0, 0},
       JERR_UNKNOWN_MARKER},
      {"cut before the frame header",
       {Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(FrameHeader)},
       JERR_NO_IMAGE},
      {"cut after the header, before the first scan",
       {Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(FirstScan)},
       JERR_SOF_NO_SOS},
      {"a frame of width 0", ZeroWidth, JERR_EMPTY_IMAGE},
      {"too many progressive scans", ManyScans, JERR_BAD_PROGRESSION},
  };
  for (const auto& Case : Cases) {
    TJPEGImage Picture;
    EXPECT_EQ(LoadOutcome(Picture, Case.Bytes), JpegError(Case.Code)) << Case.Name;
    EXPECT_TRUE(Picture.Empty()) << Case.Name;
  }
}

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
