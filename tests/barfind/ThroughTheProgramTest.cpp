// Drawn pictures saved as files and read by the built thermal-grid with
// --bar auto --range auto: the bar it cut from, the range in the run's unit
// (°F printed becomes °C unless --fahrenheit, °C becomes °F with it), and
// the clear message where no numbers are printed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>

#include "BarPictures.h"
#include "PngFile.h"
#include "graphics/JPEGImage.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

namespace {

using namespace BarPictures;
using TJson = nlohmann::json;

struct TCase {
  const char* Name;
  TPalette Palette;
  TSide Side;
  bool Framed;
  const char* Hot;
  const char* Cold;
  bool Jpeg;
  bool Fahrenheit;  // the run's unit
  double Top;       // in it
  double Bottom;
};

class ThroughTheProgram : public ::testing::Test {
protected:
  std::string Save(const TCase& Case, TPixelBox& Bar) const {
    TLayout Layout;
    Layout.Palette = Case.Palette;
    Layout.Side = Case.Side;
    Layout.Framed = Case.Framed;
    Layout.Hot = QString::fromUtf8(Case.Hot);
    Layout.Cold = QString::fromUtf8(Case.Cold);
    Layout.Labels = *Case.Hot == '\0' ? TLabels::None : TLabels::Boxed;
    const TDrawn Drawn = Draw(Layout);
    Bar = Drawn.Bar;
    const TRaster Raster = RasterOf(Drawn.Picture);
    const std::string Name = std::string(Case.Name) + (Case.Jpeg ? ".jpg" : ".png");
    return Folder.Write(Name, Case.Jpeg ? JpegFile(Raster, 75) : PngFile::Write(Raster));
  }

  const TTempFolder Folder;
};

TEST_F(ThroughTheProgram, ReadsTheRangePrintedInTheRunsUnitOffTheBarItFound) {
  const TCase Cases[] = {
      {"fahrenheit-as-celsius", TPalette::Rainbow, TSide::Right, false, "98°F", "-4°F", false, false, (98 - 32) * 5.0 / 9, -20},
      {"fahrenheit-kept", TPalette::Rainbow, TSide::Right, false, "98°F", "-4°F", true, true, 98, -4},
      {"celsius-as-fahrenheit", TPalette::Grey, TSide::Bottom, false, "45.5°C", "8.0°C", false, true,
       45.5 * 9 / 5 + 32, 8.0 * 9 / 5 + 32},
      {"no-unit-negative", TPalette::Iron, TSide::Left, true, "-2.5", "-40.0", true, false, -2.5, -40},
      {"horizontal-framed", TPalette::Rainbow, TSide::Bottom, true, "-12.5", "-30.0", true, false, -12.5, -30},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TPixelBox Drawn;
    const std::string File = Save(Case, Drawn);
    std::vector<std::string> Arguments{"--bar", "auto", "--range", "auto", "--at", "40,40", "--json", File};
    if (Case.Fahrenheit) Arguments.push_back("--fahrenheit");
    // These pictures print no unit elsewhere: the bare numbers' is given.
    if (!std::string(Case.Hot).ends_with('C') && !std::string(Case.Hot).ends_with('F')) {
      Arguments.insert(Arguments.end(), {"--printed-unit", "C"});
    }
    const TCommandResult Result = RunCommand(THERMAL_GRID_PROGRAM, Arguments);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    const TJson Picture = TJson::parse(Result.Out)["pictures"][0];
    const TJson& Box = Picture["bar"]["box"];
    EXPECT_LE(std::abs(Box[0].get<int>() - Drawn.X), 2);
    EXPECT_LE(std::abs(Box[1].get<int>() - Drawn.Y), 2);
    EXPECT_LE(std::abs(Box[0].get<int>() + Box[2].get<int>() - Drawn.X - Drawn.Width), 2);
    EXPECT_LE(std::abs(Box[1].get<int>() + Box[3].get<int>() - Drawn.Y - Drawn.Height), 2);
    EXPECT_EQ(Picture["bar"]["horizontal"], Case.Side == TSide::Bottom);
    EXPECT_EQ(Picture["range"]["top"].get<double>(), Case.Top);
    EXPECT_EQ(Picture["range"]["bottom"].get<double>(), Case.Bottom);
    // The cut runs from the hot end: its first anchor holds the top.
    EXPECT_EQ(Picture["anchors"][0]["temperature"].get<double>(), Case.Top);
  }
}

TEST_F(ThroughTheProgram, ACameraPictureCutFreeOfItsBarFailsWithTheRangeTypedAndSaysToGiveTheBar) {
  // The E60's picture without the bar and its numbers (x 0-289): a strip of
  // sky along its top edge, of one colour across and smooth along, must not
  // be read as the bar, though a range is typed and none needs reading.
  TJPEGImage Camera;
  Camera.LoadFromFile(std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_e60_moving_car.jpg");
  TRaster Cropped = TRaster::Allocate(TPixelFormat::Rgb32, 290, Camera.Height());
  for (int Y = 0; Y < Camera.Height(); ++Y) std::memcpy(Cropped.Line(Y), Camera.Raster().Line(Y), 290 * 4);
  const std::string File = Folder.Write("e60-without-bar.png", PngFile::Write(Cropped));
  const TCommandResult Result =
      RunCommand(THERMAL_GRID_PROGRAM, {"--bar", "auto", "--top", "13", "--bottom", "-11", "--at", "158,118", File});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "thermal-grid: " + File + ": no colour bar found on the picture: give --bar X,Y,W,H\n");
  EXPECT_EQ(Result.Out, "");
}

TEST_F(ThroughTheProgram, ABarWithoutNumbersFailsWithTheClearMessage) {
  for (const bool Jpeg : {false, true}) {
    TPixelBox Drawn;
    const std::string File = Save({"unlabelled", TPalette::Iron, TSide::Bottom, true, "", "", Jpeg, false, 0, 0}, Drawn);
    const TCommandResult Result = RunCommand(THERMAL_GRID_PROGRAM, {"--bar", "auto", "--range", "auto", File});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err, "thermal-grid: " + File + ": no range printed beside the bar: give --top and --bottom\n");
    EXPECT_EQ(Result.Out, "");
  }
}

}  // namespace
