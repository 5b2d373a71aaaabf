// The bar and its range on pictures real cameras saved (tests/data/realpictures,
// with their authors and licences). Where the range cannot be read with
// certainty the clear message is the right answer; a wrong range never is.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "barfind/ColorBar.h"
#include "graphics/Bitmap.h"
#include "graphics/JPEGImage.h"

namespace {

struct TRealPicture {
  const char* File;
  TPixelBox Bar;  // measured from the pixels: the coloured strip alone
  TBarOrientation Orientation;
  double Hot;
  double Cold;
  bool Readable;  // read today; the others must end in the clear message
  // The unit printed away from the bar (with the spot or centre readout),
  // None where the picture prints none there.
  TPrintedUnit UnitElsewhere = TPrintedUnit::None;
};

std::ostream& operator<<(std::ostream& Stream, const TRealPicture& Picture) { return Stream << Picture.File; }

constexpr TBarOrientation V = TBarOrientation::Vertical;
constexpr TBarOrientation H = TBarOrientation::Horizontal;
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
  const std::optional<TFoundBar> Bar = FindColorBar(Picture);
  ASSERT_TRUE(Bar.has_value());
  EXPECT_EQ(Bar->Orientation, Expected.Orientation);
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
    Range = ReadBarRange(Picture, Bar->Box, Bar->Orientation);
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
  const std::optional<TFoundBar> Bar = FindColorBar(Picture);
  ASSERT_TRUE(Bar.has_value());
  const TBarRange Range = ReadBarRange(Picture, Bar->Box, Bar->Orientation);
  const TUnitElsewhere Unit = ReadUnitElsewhere(Picture, Bar->Box, Range);
  EXPECT_EQ(Unit.Unit, Expected.UnitElsewhere) << Unit.Sightings.size() << " sightings";
  for (const TUnitSighting& Sighting : Unit.Sightings) {
    EXPECT_EQ(Sighting.Unit, Expected.UnitElsewhere) << Sighting.Text;
    EXPECT_FALSE(Sighting.TextBox == Range.Start.TextBox || Sighting.TextBox == Range.End.TextBox);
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
