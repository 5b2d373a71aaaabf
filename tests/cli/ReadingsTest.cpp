// What the program reads off the scene, through each of its options, against
// the temperatures the scene was painted with.
#include <nlohmann/json.hpp>

#include <cmath>

#include "CliFixture.h"
#include "readings/RowTemperatures.h"
#include "scale/TemperatureText.h"

namespace {

using ::testing::HasSubstr;
using TJson = nlohmann::json;

class CliReadings : public TCliTest {
protected:
  TJson RunJson(std::vector<std::string> Arguments) const {
    Arguments.push_back("--json");
    const TCommandResult Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Err, "");
    return TJson::parse(Result.Out);
  }

  // The temperature of the row painted at (X, Y), as the window computes it.
  double Painted(int X, int Y, double Top = 37, double Bottom = 24) const {
    return LinearTemperature(Top, Bottom, Scene.Rows - 1, PaintedRow(X, Y));
  }
};

TEST_F(CliReadings, PointsReadTheRowPaintedThereFromEveryFileKindAndTheTableLinesThemUp) {
  const TCommandResult Result = Run({"--bar", BarBox, "--at", "100,120", "--at", "10,10", Bmp, Png});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(Result.Err, "");
  const auto Cell = [&](int X, int Y) { return FormatTemperature(Painted(X, Y), U'.'); };
  const std::string Bar = std::to_string(Scene.BarX) + "," + std::to_string(Scene.BarY) + ",14,100";
  // The picture column is as wide as the longest name; numbers are right-aligned.
  const std::string Pad(Bmp.size() - 7, ' ');
  const std::string Expected =
      "picture" + Pad + "      x,y     °C  row  distance  flags\n" +
      Bmp + "  100,120  " + Cell(100, 120) + "   " + std::to_string(PaintedRow(100, 120)) + "      0.00\n" +
      Bmp + "    10,10  " + Cell(10, 10) + "   " + std::to_string(PaintedRow(10, 10)) + "      0.00\n" +
      Png + "  100,120  " + Cell(100, 120) + "   " + std::to_string(PaintedRow(100, 120)) + "      0.00\n" +
      Png + "    10,10  " + Cell(10, 10) + "   " + std::to_string(PaintedRow(10, 10)) + "      0.00\n\n" +
      "picture" + Pad + "            bar  rows cut  rows  trimmed hot  trimmed cold\n" +
      Bmp + "  " + Bar + "       100    96            2             2\n" +
      Png + "  " + Bar + "       100    96            2             2\n\n";
  EXPECT_EQ(Result.Out, Expected);
}

TEST_F(CliReadings, TheJsonDocumentHoldsTheBarReadingsAndRegions) {
  const TJson Run = RunJson({"--bar", BarBox, "--at", "100,120", "--region", "0,0,50,40", Jpeg, Png});
  EXPECT_EQ(Run["unit"], "°C");
  EXPECT_EQ(Run["top"], 37);
  EXPECT_EQ(Run["bottom"], 24);
  EXPECT_EQ(Run["failed"], 0);
  ASSERT_EQ(Run["pictures"].size(), 2u);
  const TJson& Picture = Run["pictures"][1];
  EXPECT_EQ(Picture["file"], Png);
  EXPECT_EQ(Picture["ok"], true);
  EXPECT_EQ(Picture["width"], 320);
  EXPECT_EQ(Picture["bar"]["source"], "box");
  EXPECT_EQ(Picture["bar"]["box"], TJson::parse("[" + BarBox + "]"));
  EXPECT_EQ(Picture["bar"]["rows_cut"], 100);
  EXPECT_EQ(Picture["bar"]["rows"], 96);
  EXPECT_EQ(Picture["bar"]["trimmed"], TJson::parse(R"({"hot": 2, "cold": 2})"));
  EXPECT_EQ(Picture["anchors"], TJson::parse(R"([{"row": 0, "temperature": 37.0}, {"row": 95, "temperature": 24.0}])"));
  const TJson& Point = Picture["points"][0];
  EXPECT_EQ(Point["temperature"].get<double>(), Painted(100, 120));  // bit for bit
  EXPECT_EQ(Point["row"], PaintedRow(100, 120));
  EXPECT_EQ(Point["distance"], 0.0);
  EXPECT_EQ(Point["ambiguous"], false);
  const TJson& Region = Picture["regions"][0];
  EXPECT_EQ(Region["count"], 2000);
  EXPECT_EQ(Region["no_reading"], 0);
  double Low = 1e9, High = -1e9;
  for (int Y = 0; Y < 40; ++Y) {
    for (int X = 0; X < 50; ++X) {
      Low = std::min(Low, Painted(X, Y));
      High = std::max(High, Painted(X, Y));
    }
  }
  EXPECT_EQ(Region["min"].get<double>(), static_cast<float>(Low));
  EXPECT_EQ(Region["max"].get<double>(), static_cast<float>(High));
  // The JPEG's readings are near, not equal.
  EXPECT_NEAR(Run["pictures"][0]["points"][0]["temperature"].get<double>(), Painted(100, 120), 2 * 13.0 / 95);
  EXPECT_EQ(Picture["grid"], nullptr);
}

TEST_F(CliReadings, AColourMapInTheWindowsFormReadsAsTheBarCutFromThePicture) {
  const TJson FromMap = RunJson({"--colormap", ColorMap, "--at", "100,120", "--at", "30,200", Png});
  const TJson FromBar = RunJson({"--bar", BarBox, "--at", "100,120", "--at", "30,200", Png});
  EXPECT_EQ(FromMap["pictures"][0]["points"], FromBar["pictures"][0]["points"]);
  EXPECT_EQ(FromMap["pictures"][0]["bar"], TJson::parse(R"({"source": "colormap", "rows": 96})"));
  EXPECT_EQ(FromMap["colormap"], ColorMap);
}

TEST_F(CliReadings, FahrenheitTakesAndGivesDegreesFahrenheitWithTheWindowsRangeAsDefault) {
  const TJson Run = RunJson({"--bar", BarBox, "--fahrenheit", "--at", "100,120", Png});
  EXPECT_EQ(Run["unit"], "°F");
  EXPECT_EQ(Run["top"], 98.6);
  EXPECT_EQ(Run["bottom"], 75.2);
  const double Reading = Run["pictures"][0]["points"][0]["temperature"];
  EXPECT_EQ(Reading, Painted(100, 120, 98.6, 75.2));
  EXPECT_NEAR(Reading, Painted(100, 120) * 9 / 5 + 32, 1e-9);
  const TCommandResult Table = this->Run({"--bar", BarBox, "--fahrenheit", "--top", "100", "--at", "100,120", Png});
  EXPECT_THAT(Table.Out, HasSubstr("°F"));
  EXPECT_THAT(Table.Out, HasSubstr(FormatTemperature(Painted(100, 120, 100, 75.2), U'.')));
}

TEST_F(CliReadings, CalibrationPointsReadAsGivenAndBendTheRowsBetween) {
  // A field pixel and its painted row; the reading there becomes the given value.
  const int Row = PaintedRow(100, 120);
  const TJson Run = RunJson({"--bar", BarBox, "--calibrate", "100,120=30", "--at", "100,120", Png});
  const TJson& Picture = Run["pictures"][0];
  EXPECT_EQ(Picture["anchors"][1]["row"], Row);
  EXPECT_EQ(Picture["points"][0]["temperature"], 30.0);
}

TEST_F(CliReadings, MaxDistanceAndInterpolateShowInTheFlagsAndRows) {
  // The background beside the bar is far from every row.
  const TCommandResult Result =
      Run({"--bar", BarBox, "--max-distance", "20", "--interpolate", "--at", "310,5", "--at", "100,120", Jpeg});
  ASSERT_EQ(Result.ExitCode, 0);
  EXPECT_THAT(Result.Out, ::testing::ContainsRegex("310,5 +- +[0-9]+\\.[0-9][0-9] +[0-9.]+  no reading\n"));
  const TJson Run = RunJson({"--bar", BarBox, "--max-distance", "20", "--interpolate", "--at", "310,5", Jpeg});
  EXPECT_EQ(Run["pictures"][0]["points"][0]["temperature"], nullptr);
  EXPECT_EQ(Run["pictures"][0]["points"][0]["no_reading"], true);
  EXPECT_EQ(Run["max_distance"], 20.0);
}

TEST_F(CliReadings, FoldersGiveTheirPicturesInNameOrderWhateverTheJobs) {
  const std::filesystem::path Dir = Folder.Path() / "batch";
  std::filesystem::create_directory(Dir);
  const std::vector<std::uint8_t> File = PngWriter::WritePngRgb(Scene.Width, Scene.Height, Scene.Pixels);
  for (const char* Name : {"c.png", "A.PNG", "b.jpg", "notes.txt", "d.bmp"}) {
    std::filesystem::copy_file(std::string(Name) == "b.jpg" ? Jpeg : std::string(Name) == "d.bmp" ? Bmp : Png,
                               Dir / Name);
  }
  std::filesystem::create_directory(Dir / "sub.png");  // a folder is not a picture
  const TJson One = RunJson({"--bar", BarBox, "--jobs", "1", "--at", "50,60", Dir.string()});
  std::vector<std::string> Names;
  for (const TJson& Picture : One["pictures"]) Names.push_back(Picture["file"]);
  EXPECT_EQ(Names, (std::vector<std::string>{(Dir / "A.PNG").string(), (Dir / "b.jpg").string(),
                                             (Dir / "c.png").string(), (Dir / "d.bmp").string()}));
  const TJson Many = RunJson({"--bar", BarBox, "--jobs", "4", "--at", "50,60", Dir.string()});
  EXPECT_EQ(One, Many);
}

TEST_F(CliReadings, WithoutPointsOrRegionsTheWholePictureIsSummarised) {
  const TCommandResult Result = Run({"--bar", BarBox, Png});
  ASSERT_EQ(Result.ExitCode, 0);
  EXPECT_THAT(Result.Out, ::testing::ContainsRegex(Png + "  +all +76800 +0 +"));
  // No terminal: no progress line.
  EXPECT_EQ(Result.Err, "");
}

}  // namespace
