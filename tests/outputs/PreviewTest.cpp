// The preview decoded back with libpng (a decoder other than the one that
// wrote it): its size, the picture copied exactly, the grey of known values,
// magenta where there is no reading, the legend strip and its two labels.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "OutputTesting.h"
#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "outputs/PixelFont.h"
#include "outputs/Preview.h"
#include "support/BmpWriter.h"
#include "support/TempFolder.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A decoded picture, three bytes a pixel and no padding between rows. At gives 0xRRGGBB and does
// not check its range, so the tests first assert the size against the layout.
struct TDecoded {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgb;

  std::uint32_t At(int X, int Y) const {
    const std::uint8_t* P = &Rgb[(static_cast<std::size_t>(Y) * Width + X) * 3];
    return static_cast<std::uint32_t>(P[0]) << 16 | P[1] << 8 | P[2];
  }
};

TDecoded DecodePng(const std::string& Path) {
  // libpng's simplified reading needs the structure zeroed and its version set before the first
  // call.
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  TDecoded Decoded;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) {
    ADD_FAILURE() << Image.message;
    // The size stays 0 x 0, so the caller's fatal size check stops the test before a pixel is
    // read.
    return Decoded;
  }
  // Until it is overwritten below, format tells what the file holds.
  EXPECT_EQ(Image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "8-bit RGB as written";
  // Must be set before PNG_IMAGE_SIZE, which computes the buffer from the wanted format.
  Image.format = PNG_FORMAT_RGB;
  Decoded.Width = static_cast<int>(Image.width);
  Decoded.Height = static_cast<int>(Image.height);
  Decoded.Rgb.resize(PNG_IMAGE_SIZE(Image));
  // A row stride of 0 means rows packed without gaps, which At relies on.
  if (!png_image_finish_read(&Image, nullptr, Decoded.Rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << Image.message;
  }
  return Decoded;
}

// Multiplying repeats the level in all three channels: 128 gives 0x808080. Level must lie in 0 ..
// 255.
std::uint32_t Grey(int Level) { return static_cast<std::uint32_t>(Level) * 0x010101u; }

// A picture of distinct colours, so that a shifted or swapped channel shows.
TRaster MakePicture(int Width, int Height) {
  TRaster Picture = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  for (int Y = 0; Y < Height; ++Y) {
    auto* Line = reinterpret_cast<std::uint32_t*>(Picture.Line(Y));
    for (int X = 0; X < Width; ++X) {
      // Each channel must fit its byte, or it would spill into its neighbour: X * 17 does up to X
      // = 15 and Y * 29 up to Y = 8, enough for the 13 x 9 picture, the largest made here.
      Line[X] = 0xFF000000u | static_cast<std::uint32_t>(X * 17) << 16 | static_cast<std::uint32_t>(Y * 29) << 8 |
                static_cast<std::uint32_t>((X * Y) & 0xFF);
    }
  }
  return Picture;
}

// Compares every pixel of the picture with its place in the preview. Wrong pixels are counted and
// reported once, not one by one. The preview's size must have been checked before.
void ExpectPictureCopied(const TDecoded& Png, const TPixelBox& Where, const TRaster& Picture) {
  int Wrong = 0;
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    for (int X = 0; X < Picture.Width(); ++X) {
      const TColor Color = Picture.Pixel(X, Y);
      const std::uint32_t Expected = static_cast<std::uint32_t>(RedOf(Color)) << 16 | GreenOf(Color) << 8 | BlueOf(Color);
      if (Png.At(Where.X + X, Where.Y + Y) != Expected) ++Wrong;
    }
  }
  EXPECT_EQ(Wrong, 0);
}

// Ink where the font has it, background everywhere else in the label's box.
void ExpectLabel(const TDecoded& Png, const TPixelBox& Where, const std::string& Text) {
  const PixelFont::TText Expected = PixelFont::Render(Text, PreviewTextScale);
  // A fatal failure in a helper leaves only the helper; the calling test goes on.
  ASSERT_EQ(Where.Width, Expected.Width);
  ASSERT_EQ(Where.Height, Expected.Height);
  int Wrong = 0, Ink = 0;
  for (int Y = 0; Y < Where.Height; ++Y) {
    for (int X = 0; X < Where.Width; ++X) {
      // The ink is counted because a label rendered blank would match an empty background and pass
      // unnoticed.
      Ink += Expected.At(X, Y);
      if (Png.At(Where.X + X, Where.Y + Y) != (Expected.At(X, Y) ? PreviewInk : PreviewBackground)) ++Wrong;
    }
  }
  EXPECT_EQ(Wrong, 0) << Text;
  EXPECT_GT(Ink, 0) << Text;
}

// Folder comes before Path, which is built from it when the members are initialised.
class Preview : public testing::Test {
protected:
  TTempFolder Folder;
  std::string Path = (Folder.Path() / "preview.png").string();
};

TEST_F(Preview, ShowsThePictureTheGreyGridAndTheLegend) {
  const int Width = 13, Height = 9;
  const TRaster Picture = MakePicture(Width, Height);
  std::vector<float> Values(Width * Height, 30.0f);
  // Known values along the first row, the grey each must get on 20 .. 40.
  const struct {
    float Value;
    // On 20 .. 40 the grey is (value - 20) / 20 * 255, rounded: 25 gives 63.75 and so 64, 39.9
    // gives 253.7 and so 254. Values outside the range take the nearest end, and NaN takes its own
    // colour.
    std::uint32_t Rgb;
  } Cases[] = {{20.0f, Grey(0)},    {40.0f, Grey(255)}, {30.0f, Grey(128)}, {25.0f, Grey(64)},
               {45.0f, Grey(255)},  {-5.0f, Grey(0)},   {NaN, PreviewNoReading}, {39.9f, Grey(254)}};
  for (std::size_t I = 0; I < std::size(Cases); ++I) Values[I] = Cases[I].Value;
  Values[Width * Height - 1] = NaN;
  WritePreviewPng(Path, Picture, Values, Width, Height, 20.0, 40.0, "\u00B0C");

  const TDecoded Png = DecodePng(Path);
  // The layout depends on the size of the labels, so they must be the same texts the writer makes
  // of 40.0 and 20.0, the high one first.
  const TPreviewLayout Layout = PreviewLayout(Width, Height, "40.00 \u00B0C", "20.00 \u00B0C");
  ASSERT_EQ(Png.Width, Layout.Width);
  ASSERT_EQ(Png.Height, Layout.Height);
  ExpectPictureCopied(Png, Layout.Picture, Picture);
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    EXPECT_EQ(Png.At(Layout.Grid.X + static_cast<int>(I), Layout.Grid.Y), Cases[I].Rgb) << Cases[I].Value;
  }
  // A cell further down that still holds the 30.0 of the fill, so a grid with only its first row
  // right would fail.
  EXPECT_EQ(Png.At(Layout.Grid.X + 3, Layout.Grid.Y + 4), Grey(128));
  EXPECT_EQ(Png.At(Layout.Grid.X + Width - 1, Layout.Grid.Y + Height - 1), PreviewNoReading);
  const TPixelBox& Strip = Layout.Strip;
  EXPECT_EQ(Png.At(Strip.X, Strip.Y), Grey(255));
  EXPECT_EQ(Png.At(Strip.X + Strip.Width - 1, Strip.Y + Strip.Height - 1), Grey(0));
  for (int Y = Strip.Y + 1; Y < Strip.Y + Strip.Height; ++Y) {
    // For greys the 0xRRGGBB numbers are in the same order as the levels, so comparing them whole
    // is enough.
    EXPECT_LE(Png.At(Strip.X, Y), Png.At(Strip.X, Y - 1)) << "the strip darkens downwards";
  }
  ExpectLabel(Png, Layout.HighLabel, "40.00 \u00B0C");
  ExpectLabel(Png, Layout.LowLabel, "20.00 \u00B0C");
  EXPECT_EQ(Png.At(0, 0), PreviewBackground);
  EXPECT_EQ(Png.At(Layout.Width - 1, Layout.Height - 1), PreviewBackground);
}

// A palette picture copies through its palette; a single pixel still gets a
// strip tall enough for both labels.
TEST_F(Preview, APalettePictureAndOnePixel) {
  const std::vector<TColor> Palette = {RGB(10, 20, 30), RGB(200, 100, 0), RGB(0, 255, 7)};
  TBitmap Bitmap;
  // The second row is the first one reversed, so a picture copied upside down would show.
  Bitmap.LoadFromBytes(BmpWriter::WriteBmp8(3, 2, Palette, {0, 1, 2, 2, 1, 0}));
  // Makes sure the bitmap kept its palette; a raster already turned into RGB would not test the
  // copy through it.
  ASSERT_EQ(Bitmap.Raster().Format(), TPixelFormat::Indexed8);
  WritePreviewPng(Path, Bitmap.Raster(), std::vector<float>(6, 98.6f), 3, 2, 50.0, 100.0, "\u00B0F");
  TDecoded Png = DecodePng(Path);
  TPreviewLayout Layout = PreviewLayout(3, 2, "100.00 \u00B0F", "50.00 \u00B0F");
  ASSERT_EQ(Png.Width, Layout.Width);
  ASSERT_EQ(Png.Height, Layout.Height);
  ExpectPictureCopied(Png, Layout.Picture, Bitmap.Raster());
  EXPECT_EQ(Png.At(Layout.Grid.X, Layout.Grid.Y), Grey(248));  // 247.86
  ExpectLabel(Png, Layout.HighLabel, "100.00 \u00B0F");
  ExpectLabel(Png, Layout.LowLabel, "50.00 \u00B0F");

  const TRaster One = MakePicture(1, 1);
  // With no reading at all, the legend still shows the range it was given.
  WritePreviewPng(Path, One, std::vector<float>{NaN}, 1, 1, -10.0, 0.0, "\u00B0C");
  Png = DecodePng(Path);
  Layout = PreviewLayout(1, 1, "0.00 \u00B0C", "-10.00 \u00B0C");
  ASSERT_EQ(Png.Width, Layout.Width);
  ASSERT_EQ(Png.Height, Layout.Height);
  EXPECT_GE(Layout.LowLabel.Y, Layout.HighLabel.Y + Layout.HighLabel.Height) << "the labels overlap";
  ExpectPictureCopied(Png, Layout.Picture, One);
  EXPECT_EQ(Png.At(Layout.Grid.X, Layout.Grid.Y), PreviewNoReading);
  ExpectLabel(Png, Layout.LowLabel, "-10.00 \u00B0C");
}

TEST_F(Preview, GreyAndLabelRules) {
  // An empty range has no scale to divide by, and gives the middle grey.
  EXPECT_EQ(PreviewGrey(30.0f, 30.0, 30.0), 128);
  EXPECT_EQ(PreviewGrey(24.0f, 24.0, 37.0), 0);
  EXPECT_EQ(PreviewGrey(37.0f, 24.0, 37.0), 255);
  EXPECT_EQ(PreviewGrey(30.5f, 24.0, 37.0), 128);  // 127.5 rounds up
  // Infinity is clamped like any value above the range; it does not count as a missing reading.
  EXPECT_EQ(PreviewGrey(std::numeric_limits<float>::infinity(), 24.0, 37.0), 255);
  // What rounds to zero loses its minus sign, and 98.625, an exact half, goes to the even
  // hundredth, as in the CSV files.
  EXPECT_EQ(PreviewLabel(-0.001, "\u00B0C"), "0.00 \u00B0C");
  EXPECT_EQ(PreviewLabel(98.625, "\u00B0F"), "98.62 \u00B0F");
}

TEST_F(Preview, TheFontHasTheLegendsCharactersAndSpacesForOthers) {
  const PixelFont::TText Eight = PixelFont::Render("8", 1);
  ASSERT_EQ(Eight.Width, 5);
  ASSERT_EQ(Eight.Height, 7);
  const char* Rows[] = {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."};
  for (int Y = 0; Y < 7; ++Y) {
    for (int X = 0; X < 5; ++X) EXPECT_EQ(Eight.At(X, Y), Rows[Y][X] == '#') << X << "," << Y;
  }
  const PixelFont::TText Scaled = PixelFont::Render("8", 2);
  EXPECT_EQ(Scaled.Width, 10);
  // At scale 2 each font pixel becomes a 2 x 2 block: the inked pixel (1, 0) covers columns 2 and
  // 3 of rows 0 and 1, the blank (0, 0) covers columns 0 and 1.
  EXPECT_TRUE(Scaled.At(2, 0) && Scaled.At(3, 1) && !Scaled.At(0, 0) && !Scaled.At(1, 1));
  for (const char* Text : {"0123456789", "-.", "\u00B0", "C", "F"}) {
    const PixelFont::TText Drawn = PixelFont::Render(Text, 1);
    int Ink = 0;
    for (std::uint8_t Pixel : Drawn.Ink) Ink += Pixel;
    EXPECT_GT(Ink, 0) << Text;
  }
  // Each character, known or not, takes one cell: "°" is one character.
  EXPECT_EQ(PixelFont::Render("-1.5 \u00B0F", 1).Width, 7 * 6 - 1);
  // \xFF is never valid in UTF-8, yet it takes a cell as one unknown character. A cell is five
  // columns and a gap of one, with no gap after the last: 2 * 6 - 1 = 11.
  const PixelFont::TText Unknown = PixelFont::Render("x\xFF", 1);
  EXPECT_EQ(Unknown.Width, 2 * 6 - 1);
  for (std::uint8_t Pixel : Unknown.Ink) EXPECT_EQ(Pixel, 0);
}

TEST_F(Preview, APictureOfAnotherSizeIsRefused) {
  const TRaster Picture = MakePicture(4, 3);
  // 3 x 4 also has twelve cells, so the count of values agrees and only the picture's shape gives
  // the mistake away.
  EXPECT_THROW(WritePreviewPng(Path, Picture, std::vector<float>(12), 3, 4, 0, 1, "\u00B0C"), EInvalidOperation);
  // Here the shape agrees and one value is missing.
  EXPECT_THROW(WritePreviewPng(Path, Picture, std::vector<float>(11), 4, 3, 0, 1, "\u00B0C"), EInvalidOperation);
  EXPECT_TRUE(OutputTesting::Entries(Folder.Path()).empty());
}

// The encoder's write failing part way: the error raised in its output
// callback comes out, and the old preview stays.
TEST_F(Preview, AFullDiskKeepsTheOldPreview) {
  WritePreviewPng(Path, MakePicture(1, 1), std::vector<float>{1.0f}, 1, 1, 0, 1, "\u00B0C");
  const std::string Old = OutputTesting::Contents(Path);
  const int Width = 300, Height = 200;
  TRaster Noise = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  // Noise hardly compresses, so the picture's 180,000 bytes of colour stay far above the limit of
  // 50,000. A plain picture could shrink below it and be written whole.
  std::uint32_t State = 1;
  for (int Y = 0; Y < Height; ++Y) {
    auto* Line = reinterpret_cast<std::uint32_t*>(Noise.Line(Y));
    for (int X = 0; X < Width; ++X) Line[X] = State = State * 1664525u + 1013904223u;
  }
  // The error's message comes back from the child as text, as the body must not throw there.
  const std::string Result = OutputTesting::RunWithFileSizeLimit(50000, [&] {
    try {
      WritePreviewPng(Path, Noise, std::vector<float>(Width * Height, 0.5f), Width, Height, 0, 1, "\u00B0C");
    } catch (const EFCreateError& Error) {
      return Error.Message();
    }
    return std::string("written");
  });
  EXPECT_EQ(Result, OutputTesting::CreateError(Path, "File too large"));
  EXPECT_EQ(OutputTesting::Contents(Path), Old);
  // The old preview is the only entry: no temporary file is left beside it.
  EXPECT_EQ(OutputTesting::Entries(Folder.Path()), std::vector<std::string>{"preview.png"});
}

}  // namespace
