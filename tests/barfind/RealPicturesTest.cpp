// The bar and its range on pictures real cameras saved (tests/data/realpictures,
// with their authors and licences). Where the range cannot be read with
// certainty the clear message is the right answer; a wrong range never is.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BarPictures.h"
#include "barfind/ColorBar.h"
#include "graphics/Bitmap.h"
#include "graphics/JPEGImage.h"

namespace {

struct TRealPicture {
  const char* File;
  TPixelBox Bar;  // measured from the pixels: the coloured strip alone
  TBarAxis Axis;
  double Hot;
  double Cold;
  bool Readable;  // read today; the others must end in the clear message
  // The unit printed away from the bar (with the spot or centre readout),
  // None where the picture prints none there.
  TPrintedUnit UnitElsewhere = TPrintedUnit::None;
};

std::ostream& operator<<(std::ostream& Stream, const TRealPicture& Picture) { return Stream << Picture.File; }

constexpr TBarAxis V = TBarAxis::Vertical;
constexpr TBarAxis H = TBarAxis::Horizontal;
constexpr TPrintedUnit Cels = TPrintedUnit::Celsius;
constexpr TPrintedUnit Fahr = TPrintedUnit::Fahrenheit;

class RealPicture : public ::testing::TestWithParam<TRealPicture> {
protected:
  // The picture's own reader keeps its raster.
  const TRaster& Load() {
    const std::string Path = std::string(THERMAL_REAL_PICTURES_DIR) + "/" + GetParam().File;
    if (Path.ends_with(".bmp")) {
      auto Bitmap = std::make_unique<TBitmap>();
      Bitmap->LoadFromFile(Path);
      FGraphic = std::move(Bitmap);
      return static_cast<TBitmap&>(*FGraphic).Raster();
    }
    auto Jpeg = std::make_unique<TJPEGImage>();
    Jpeg->LoadFromFile(Path);
    FGraphic = std::move(Jpeg);
    return static_cast<TJPEGImage&>(*FGraphic).Raster();
  }

private:
  std::unique_ptr<TGraphic> FGraphic;
};

TEST_P(RealPicture, GivesTheBarWithin2PixelsAndNeverAWrongRange) {
  const TRealPicture& Expected = GetParam();
  const TRaster& Picture = Load();
  const std::optional<TBar> Bar = FindColorBar(Picture);
  ASSERT_TRUE(Bar.has_value());
  EXPECT_EQ(Bar->Axis, Expected.Axis);
  EXPECT_LE(std::abs(Bar->Box.X - Expected.Bar.X), 2);
  EXPECT_LE(std::abs(Bar->Box.Y - Expected.Bar.Y), 2);
  EXPECT_LE(std::abs(Bar->Box.X + Bar->Box.Width - Expected.Bar.X - Expected.Bar.Width), 2);
  EXPECT_LE(std::abs(Bar->Box.Y + Bar->Box.Height - Expected.Bar.Y - Expected.Bar.Height), 2);
  // Given back as a box, the strip found passes the same tests and loses
  // nothing more.
  const TBarCheck Check = CheckColorBar(Picture, Bar->Box);
  EXPECT_EQ(Check.Failed, "");
  EXPECT_EQ(Check.Strip, Bar->Box);
  EXPECT_EQ(Check.Trim.Start + Check.Trim.End + Check.Trim.SideStart + Check.Trim.SideEnd, 0);

  std::optional<TBarRange> Range;
  try {
    Range = ReadBarRange(Picture, Bar->Box, Bar->Axis);
  } catch (const ENoPrintedRange& Error) {
    // A refusal names the end and what was seen there.
    ASSERT_NE(Error.Seen(), nullptr) << Error.Message();
    EXPECT_NE(Error.Message().find("\"" + Error.Seen()->Text + "\""), std::string::npos) << Error.Message();
    EXPECT_NE(Error.Message().find(std::string("the ") + BarEndName(Error.Failed()) + " end"), std::string::npos)
        << Error.Message();
  }
  if (Expected.Readable) {
    ASSERT_TRUE(Range.has_value());
  }
  if (Range) {
    EXPECT_EQ(Range->Hot().Value, Expected.Hot);
    EXPECT_EQ(Range->Cold().Value, Expected.Cold);
    // Both ends' attempts are kept, the one taken last.
    ASSERT_FALSE(Range->StartSearch.Attempts.empty());
    ASSERT_FALSE(Range->EndSearch.Attempts.empty());
    EXPECT_EQ(Range->StartSearch.Attempts.back().Verdict, TAttemptVerdict::Read);
    EXPECT_EQ(Range->StartSearch.Attempts.back().TextBox, Range->Start.TextBox);
    EXPECT_EQ(Range->EndSearch.Attempts.back().TextBox, Range->End.TextBox);
  }
}

// The numbers beside these bars are bare; the unit is printed with the
// camera's spot or centre readout, or nowhere.
TEST_P(RealPicture, ReadsTheUnitPrintedAwayFromTheBar) {
  const TRealPicture& Expected = GetParam();
  if (!Expected.Readable) GTEST_SKIP() << "no range read";
  const TRaster& Picture = Load();
  const std::optional<TBar> Bar = FindColorBar(Picture);
  ASSERT_TRUE(Bar.has_value());
  const TBarRange Range = ReadBarRange(Picture, Bar->Box, Bar->Axis);
  const TUnitElsewhere Unit = ReadUnitElsewhere(Picture, Bar->Box, Range);
  EXPECT_EQ(Unit.Unit, Expected.UnitElsewhere) << Unit.Sightings.size() << " sightings";
  for (const TUnitSighting& Sighting : Unit.Sightings) {
    EXPECT_EQ(Sighting.Unit, Expected.UnitElsewhere) << Sighting.Text;
    EXPECT_FALSE(Sighting.TextBox == Range.Start.TextBox || Sighting.TextBox == Range.End.TextBox);
  }
}

// What an outside tester makes of a camera's picture: saved again, scaled,
// cropped. Where the bar is cut away, or where only it is left, nothing on
// the picture says which strip is the bar but the strip itself.
struct TVariant {
  std::string Name;
  QImage Picture;
  std::optional<TPixelBox> Bar;  // where the bar lies on it, if it does
  double Scale = 1;
};

QImage ImageOf(const TRaster& Raster) {
  QImage Image(Raster.Width(), Raster.Height(), QImage::Format_RGB32);
  for (int Y = 0; Y < Raster.Height(); ++Y) {
    for (int X = 0; X < Raster.Width(); ++X) {
      const TColor Color = Raster.Pixel(X, Y);
      Image.setPixel(X, Y, qRgb(RedOf(Color), GreenOf(Color), BlueOf(Color)));
    }
  }
  return Image;
}

TRaster SavedAsJpeg(const QImage& Picture, int Quality) {
  TJPEGImage Jpeg;
  Jpeg.LoadFromBytes(BarPictures::JpegFile(BarPictures::RasterOf(Picture), Quality));
  TRaster Copy = TRaster::Allocate(TPixelFormat::Rgb32, Jpeg.Width(), Jpeg.Height());
  for (int Y = 0; Y < Jpeg.Height(); ++Y) {
    std::memcpy(Copy.Line(Y), Jpeg.Raster().Line(Y), static_cast<std::size_t>(Jpeg.Width()) * 4);
  }
  return Copy;
}

std::vector<TVariant> VariantsOf(const QImage& Picture, const TPixelBox& Bar) {
  std::vector<TVariant> Variants;
  for (const int Quality : {95, 75, 50}) {
    Variants.push_back({"JPEG " + std::to_string(Quality), ImageOf(SavedAsJpeg(Picture, Quality)), Bar});
  }
  for (const double Scale : {0.5, 0.75, 1.5, 2.0}) {
    const auto Scaled = [Scale](int Value) { return static_cast<int>(std::lround(Value * Scale)); };
    Variants.push_back({"scaled " + std::to_string(Scale),
                        Picture.scaled(Scaled(Picture.width()), Scaled(Picture.height()), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation),
                        TPixelBox{Scaled(Bar.X), Scaled(Bar.Y), Scaled(Bar.Width), Scaled(Bar.Height)}, Scale});
  }
  // The picture on each side of the bar, cut just beyond its frame (3
  // pixels), and again beyond its labels' reach, as a crop that keeps the
  // scene alone; a piece shorter than a bar could be is left out.
  const int Right = Bar.X + Bar.Width;
  const int Bottom = Bar.Y + Bar.Height;
  for (const int Beyond : {3, 16}) {
    const struct {
      const char* Side;
      QRect Kept;
    } Crops[] = {{"left of", QRect(0, 0, Bar.X - Beyond, Picture.height())},
                 {"right of", QRect(Right + Beyond, 0, Picture.width() - Right - Beyond, Picture.height())},
                 {"above", QRect(0, 0, Picture.width(), Bar.Y - Beyond)},
                 {"below", QRect(0, Bottom + Beyond, Picture.width(), Picture.height() - Bottom - Beyond)}};
    for (const auto& Crop : Crops) {
      if (std::min(Crop.Kept.width(), Crop.Kept.height()) < 48) continue;
      Variants.push_back({std::string("the scene ") + Crop.Side + " the bar, " + std::to_string(Beyond) + " px beyond",
                          Picture.copy(Crop.Kept), std::nullopt});
    }
  }
  // The bar alone with its frame, and the band across the picture that
  // holds it, its labels cut off.
  const int Left = std::max(0, Bar.X - 3);
  const int Top = std::max(0, Bar.Y - 3);
  const QRect Alone(Left, Top, std::min(Picture.width(), Right + 3) - Left, std::min(Picture.height(), Bottom + 3) - Top);
  Variants.push_back({"the bar alone", Picture.copy(Alone), TPixelBox{Bar.X - Left, Bar.Y - Top, Bar.Width, Bar.Height}});
  const bool Across = Bar.Width > Bar.Height;
  const QRect Band = Across ? QRect(Alone.x(), 0, Alone.width(), Picture.height())
                            : QRect(0, Alone.y(), Picture.width(), Alone.height());
  Variants.push_back({"the bar without its labels", Picture.copy(Band),
                      TPixelBox{Bar.X - Band.x(), Bar.Y - Band.y(), Bar.Width, Bar.Height}});
  return Variants;
}

// With the range typed, the strip the search puts first is read as the bar:
// it must be the bar (across where the bar lies, over half of its length at
// least) or nothing, never a strip of the scene; on a picture without its
// bar, nothing.
TEST_P(RealPicture, TakesNoStripOfTheSceneForTheBarOnCopiesCropsAndScales) {
  const TPixelBox& Bar = GetParam().Bar;
  for (const TVariant& Variant : VariantsOf(ImageOf(Load()), Bar)) {
    SCOPED_TRACE(Variant.Name);
    const std::optional<TBar> Found = FindColorBar(BarPictures::RasterOf(Variant.Picture));
    if (!Variant.Bar) {
      EXPECT_FALSE(Found.has_value()) << "found " << Found->Box.X << "," << Found->Box.Y << "," << Found->Box.Width
                                      << "," << Found->Box.Height;
      continue;
    }
    if (!Found) continue;
    const TPixelBox& On = *Variant.Bar;
    const TPixelBox& Box = Found->Box;
    const double Tolerance = 2 * Variant.Scale + (Variant.Scale == 1 ? 0 : 1);
    const bool Horizontal = On.Width > On.Height;
    const auto Near = [&](int A, int B) { return std::abs(A - B) <= Tolerance; };
    const bool Across = Horizontal ? Near(Box.Y, On.Y) && Near(Box.Y + Box.Height, On.Y + On.Height)
                                   : Near(Box.X, On.X) && Near(Box.X + Box.Width, On.X + On.Width);
    const int Shared = Horizontal ? std::min(Box.X + Box.Width, On.X + On.Width) - std::max(Box.X, On.X)
                                  : std::min(Box.Y + Box.Height, On.Y + On.Height) - std::max(Box.Y, On.Y);
    EXPECT_TRUE(Across && 2 * Shared >= (Horizontal ? On.Width : On.Height))
        << "found " << Box.X << "," << Box.Y << "," << Box.Width << "," << Box.Height << " for the bar at " << On.X
        << "," << On.Y << "," << On.Width << "," << On.Height;
  }
}

// A bar found on a copy neither runs on past either end of the bar nor stops
// short of it by more than the copy's blur (2 pixels, scaled, and one more
// for resampling), unless it says which end the picture does not place:
// readings near an end found that far off are off by that many of its rows.
// A grey bar's black end on a black background, and a white end under a
// flat label ground, scaled, ran on into them; JPEG's noise across a dark
// end broke the search's columns short of it.
TEST_P(RealPicture, RunsOnPastNoEndOfTheBarNorStopsShortOfOneOnCopiesAndScales) {
  const TPixelBox& Bar = GetParam().Bar;
  for (const TVariant& Variant : VariantsOf(ImageOf(Load()), Bar)) {
    if (!Variant.Bar) continue;
    SCOPED_TRACE(Variant.Name);
    const auto Found = FindColorBar(BarPictures::RasterOf(Variant.Picture));
    if (!Found) continue;
    const TPixelBox& On = *Variant.Bar;
    const TPixelBox& Box = Found->Box;
    const double Tolerance = 2 * Variant.Scale + (Variant.Scale == 1 ? 0 : 1);
    const bool Horizontal = On.Width > On.Height;
    const int Before = Horizontal ? On.X - Box.X : On.Y - Box.Y;  // rows found before the bar's first
    const int After = Horizontal ? Box.X + Box.Width - On.X - On.Width : Box.Y + Box.Height - On.Y - On.Height;
    const std::string Text = "found " + BoxText(Box);
    EXPECT_LE(Before, Tolerance) << Text;
    EXPECT_LE(After, Tolerance) << Text;
    if (Found->UnplacedEnd) continue;
    EXPECT_GE(Before, -Tolerance) << Text;
    EXPECT_GE(After, -Tolerance) << Text;
  }
}

// A grey bar's black end on a black ground, its last 30 rows as a re-save
// at JPEG quality 70 left them (each row's median across the bar): six rows
// within 2 levels of one another stand still at 14..18 there, as the ground
// beside does, yet the bar goes on down to black past them. The end must be
// found, or said to be unplaced, never read 15 rows short.
TEST(RealPictureResaved, ABlackEndOnBlackIsFoundOrSaidUnplaced) {
  TBitmap Bitmap;
  Bitmap.LoadFromFile(std::string(THERMAL_REAL_PICTURES_DIR) + "/unit_IMG_LargeRange.bmp");
  QImage Picture = ImageOf(Bitmap.Raster());
  const TPixelBox On{225, 58, 10, 195};
  constexpr int Resaved[][3] = {{32, 34, 33}, {29, 31, 30}, {27, 29, 28}, {25, 27, 26}, {25, 27, 26}, {25, 27, 26},
                                {25, 27, 26}, {20, 22, 21}, {16, 18, 17}, {17, 19, 18}, {18, 20, 19}, {14, 16, 15},
                                {15, 17, 16}, {16, 18, 17}, {12, 14, 13}, {10, 10, 10}, {10, 10, 10}, {9, 9, 9},
                                {7, 7, 7},    {5, 5, 5},    {3, 3, 3},    {2, 2, 2},    {1, 1, 1},    {0, 0, 0},
                                {1, 1, 1},    {0, 0, 0},    {0, 0, 0},    {1, 1, 1},    {0, 0, 0},    {4, 4, 4}};
  const int First = On.Y + On.Height + 2 - static_cast<int>(std::size(Resaved));  // through the two black rows past
  for (int Row = 0; Row < static_cast<int>(std::size(Resaved)); ++Row) {
    for (int X = On.X; X < On.X + On.Width; ++X) {
      Picture.setPixel(X, First + Row, qRgb(Resaved[Row][0], Resaved[Row][1], Resaved[Row][2]));
    }
  }
  // As it is, and upside down, the black end first.
  for (const bool Flipped : {false, true}) {
    SCOPED_TRACE(Flipped ? "upside down" : "as it is");
    const auto Found = FindColorBar(BarPictures::RasterOf(Flipped ? Picture.mirrored(false, true) : Picture));
    ASSERT_TRUE(Found.has_value());
    const TPixelBox& Box = Found->Box;
    const int Hot = Flipped ? Picture.height() - Box.Y - Box.Height : Box.Y;  // rows above the hot end, as it is
    const int Black = Flipped ? Picture.height() - Box.Y : Box.Y + Box.Height;  // past the black end
    const std::string Text = "found " + BoxText(Box);
    EXPECT_EQ(Hot, On.Y) << Text;
    if (!Found->UnplacedEnd) {
      EXPECT_LE(std::abs(Black - On.Y - On.Height), 2) << Text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, RealPicture,
    ::testing::Values(TRealPicture{"flir_e60_moving_car.jpg", {306, 69, 8, 102}, V, 13, -11, true, Cels},
                      TRealPicture{"flir_i7_ducks.jpg", {57, 225, 126, 7}, H, 64, 45, true, Fahr},
                      TRealPicture{"flir_sc640_200deg_neutral.jpg", {51, 225, 138, 7}, H, 161, 90, true, Fahr},
                      TRealPicture{"flir_infracam_linear_load.jpg", {51, 225, 138, 7}, H, 171, 88, true, Fahr},
                      // A speck of the scene above its bar was taken for a
                      // shape of "19", which the recogniser read without it.
                      TRealPicture{"flir_i60_laboratory.jpg", {51, 225, 138, 7}, H, 33, 19, true, Cels},
                      TRealPicture{"flir_t420_solar_halo.jpg", {310, 44, 10, 156}, V, 0.0, -32.0, true},
                      TRealPicture{"flir_e30bx_photovoltaic.jpg", {734, 75, 33, 450}, V, 12.6, -5.5, true},
                      // A lone "9" with a speck of the scene after it, read
                      // as "9." or nothing at the larger scales.
                      TRealPicture{"flir_e30bx_radiator_wall.jpg", {306, 69, 8, 102}, V, 9, -7, true},
                      TRealPicture{"unit_IMG_ROI.bmp", {225, 58, 10, 195}, V, 63.5, 21.2, true, Cels},
                      TRealPicture{"unit_IMG_Fahrenheit.bmp", {225, 58, 10, 195}, V, 71.0, 67.6, true, Fahr},
                      // Its black cold end runs on into black rows and a
                      // three-row band of label ground.
                      TRealPicture{"unit_IMG_LargeRange.bmp", {225, 58, 10, 195}, V, 150.0, 18.5, true, Cels},
                      // Its "-40.0" stands on a label box whose light
                      // surroundings the minus touches, and whose right edge
                      // runs on to the picture's edge beside the number.
                      TRealPicture{"flir_t440_windmill_kujawy.jpg", {306, 69, 8, 102}, V, -0.2, -40.0, true, Cels},
                      // Its "14.0" has a point of two pixels, blurred into the
                      // grey of the wall.
                      TRealPicture{"unit_IMG_NegativeTemp.bmp", {225, 58, 10, 195}, V, 14.0, -5.2, true, Cels},
                      // The recogniser reads the thin first 7 of "74.7" as 4
                      // at most scales: a refusal, never 44.7.
                      TRealPicture{"flir_e60_windmill_black_hills.jpg", {612, 138, 16, 204}, V, 74.7, 46.7, false}),
    [](const auto& Info) {
      // flir_e60_moving_car.jpg -> FlirE60MovingCar
      std::string Name;
      bool Upper = true;
      for (const char* C = Info.param.File; *C != '.'; ++C) {
        if (*C == '_') {
          Upper = true;
        } else {
          Name += Upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*C))) : *C;
          Upper = false;
        }
      }
      return Name;
    });

}  // namespace
