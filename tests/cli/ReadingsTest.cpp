// What the program reads off the scene, through each of its options, against
// the temperatures the scene was painted with.
#include <nlohmann/json.hpp>

#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>

#include "CliFixture.h"
#include "readings/RowTemperatures.h"
#include "scale/TemperatureText.h"

namespace {

using ::testing::HasSubstr;
using TJson = nlohmann::json;

// Shared ground for the tests below: RunJson gives the parsed document of a run expected to
// succeed in silence, and Painted gives the temperature a pixel should read. Tests that expect a
// warning, a failure or the plain table call Run themselves and check the exit code and stderr on
// their own.
class CliReadings : public TCliTest {
protected:
  // The arguments come by value, so adding --json leaves the caller's list as it was; a test can
  // pass the same list to Run afterwards and get the table. The checks are EXPECT because
  // GoogleTest's ASSERT macros need a function returning void. Text that is not JSON makes parse
  // throw, which fails the test.
  TJson RunJson(std::vector<std::string> Arguments) const {
    Arguments.push_back("--json");
    const TCommandResult Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Err, "");
    return TJson::parse(Result.Out);
  }

  // The temperature of the row painted at (X, Y), as the window computes it.
  double Painted(int X, int Y, double Top = 37, double Bottom = 24) const {
    // The third argument is the index of the last row, not the number of rows: with 96 rows the
    // scale runs from Top at row 0 to Bottom at row 95, and passing 96 would shift each reading
    // below the first row.
    return LinearTemperature(Top, Bottom, Scene.Rows - 1, PaintedRow(X, Y));
  }
};

// Two lossless files and two points give four reading lines, which must all show distance 0.00,
// then one line a picture for the bar and one for the range.
TEST_F(CliReadings, PointsReadTheRowPaintedThereFromEveryFileKindAndTheTableLinesThemUp) {
  const TCommandResult Result = Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "100,120", "--at", "10,10", Bmp, Png});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(Result.Err, "");
  // The expected cells go through the program's own formatter with a dot for the decimal sign, so
  // this test checks the values and the layout, not the rounding.
  const auto Cell = [&](int X, int Y) { return FormatTemperature(Painted(X, Y), U'.'); };
  const std::string Bar = std::to_string(Scene.BarX) + "," + std::to_string(Scene.BarY) + ",14,100";
  // The picture column is as wide as the longest name; numbers are right-aligned.
  const std::string Pad(Bmp.size() - 7, ' ');
  // The frame's grey rows at each end, against the scene's palette.
  const std::string Frame = "a jump of 127 at the hot end, a jump of 128 at the cold end (the bar's median step is 13)";
  // The widths are worked out by hand. "picture" has 7 letters, hence the 7 taken off in Pad, and
  // the layout holds as long as the Bmp and Png names are equally long. " (given)" adds 8
  // characters to the box while the heading "bar" has 3, hence Bar.size() + 5. Of the 100 rows
  // cut, 2 go at each end, which leaves 96.
  const std::string Expected =
      "picture" + Pad + "      x,y     °C  row  distance  flags\n" +
      Bmp + "  100,120  " + Cell(100, 120) + "   " + std::to_string(PaintedRow(100, 120)) + "      0.00\n" +
      Bmp + "    10,10  " + Cell(10, 10) + "   " + std::to_string(PaintedRow(10, 10)) + "      0.00\n" +
      Png + "  100,120  " + Cell(100, 120) + "   " + std::to_string(PaintedRow(100, 120)) + "      0.00\n" +
      Png + "    10,10  " + Cell(10, 10) + "   " + std::to_string(PaintedRow(10, 10)) + "      0.00\n\n" +
      // Where the bar, its hot end and the range came from, in words.
      "picture" + Pad + "  bar" + std::string(Bar.size() + 5, ' ') +
      "  hot end        rows cut  rows  trimmed hot  trimmed cold  trimmed for\n" +
      Bmp + "  " + Bar + " (given)  top (default)       100    96            2             2  " + Frame + "\n" +
      Png + "  " + Bar + " (given)  top (default)       100    96            2             2  " + Frame + "\n\n" +
      "picture" + Pad + "  top °C  bottom °C  range\n" +
      Bmp + "   37.00      24.00  given\n" +
      Png + "   37.00      24.00  given\n\n";
  EXPECT_EQ(Result.Out, Expected);
}

TEST_F(CliReadings, TheJsonDocumentHoldsTheBarReadingsAndRegions) {
  const TJson Run = RunJson({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "100,120", "--region", "0,0,50,40", Jpeg, Png});
  EXPECT_EQ(Run["unit"], "°C");
  // The JSON library compares numbers by value across integer and floating types, so 37 also
  // matches a 37.0 in the document.
  EXPECT_EQ(Run["top"], 37);
  EXPECT_EQ(Run["bottom"], 24);
  EXPECT_EQ(Run["failed"], 0);
  ASSERT_EQ(Run["pictures"].size(), 2u);
  const TJson& Picture = Run["pictures"][1];
  EXPECT_EQ(Picture["file"], Png);
  EXPECT_EQ(Picture["ok"], true);
  EXPECT_EQ(Picture["width"], 320);
  EXPECT_EQ(Picture["bar"]["source"], "given");
  // The box option is already a list of numbers with commas, so brackets around it make the JSON
  // array to compare with.
  EXPECT_EQ(Picture["bar"]["box"], TJson::parse("[" + BarBox + "]"));
  EXPECT_EQ(Picture["bar"]["hot_end"], "top");
  EXPECT_EQ(Picture["bar"]["hot_end_source"], "default");
  EXPECT_EQ(Picture["range"], TJson::parse(R"({"source": "given", "top": 37.0, "bottom": 24.0})"));
  EXPECT_EQ(Picture["flags"], TJson::parse(R"({"no_reading": {"max_distance": null, "source": "default"}})"));
  EXPECT_EQ(Picture["bar"]["rows_cut"], 100);
  EXPECT_EQ(Picture["bar"]["rows"], 96);
  EXPECT_EQ(Picture["bar"]["trimmed"], TJson::parse(R"({"hot": 2, "cold": 2})"));
  // The range belongs to the ends of the trimmed bar: 37 sits on row 0 of the 96 kept rows and 24
  // on row 95, not on the first and last of the 100 rows cut.
  EXPECT_EQ(Picture["anchors"], TJson::parse(R"([{"row": 0, "temperature": 37.0}, {"row": 95, "temperature": 24.0}])"));
  const TJson& Point = Picture["points"][0];
  // Equality of doubles holds only if the document writes enough digits to give the same double
  // back when parsed; shortening the output would break this line.
  EXPECT_EQ(Point["temperature"].get<double>(), Painted(100, 120));  // bit for bit
  EXPECT_EQ(Point["row"], PaintedRow(100, 120));
  EXPECT_EQ(Point["distance"], 0.0);
  EXPECT_EQ(Point["ambiguous"], false);
  const TJson& Region = Picture["regions"][0];
  // 50 x 40 pixels, with none left out for want of a reading.
  EXPECT_EQ(Region["count"], 2000);
  EXPECT_EQ(Region["no_reading"], 0);
  // Both start beyond any temperature of the scene, so the first pixel replaces them.
  double Low = 1e9, High = -1e9;
  for (int Y = 0; Y < 40; ++Y) {
    for (int X = 0; X < 50; ++X) {
      Low = std::min(Low, Painted(X, Y));
      High = std::max(High, Painted(X, Y));
    }
  }
  // A region's extremes are expected in single precision, unlike a point's temperature, so the
  // painted value is narrowed to float before the comparison.
  EXPECT_EQ(Region["min"].get<double>(), static_cast<float>(Low));
  EXPECT_EQ(Region["max"].get<double>(), static_cast<float>(High));
  // The JPEG's readings are near, not equal.
  EXPECT_NEAR(Run["pictures"][0]["points"][0]["temperature"].get<double>(), Painted(100, 120), 2 * 13.0 / 95);
  // No --grid was given; the key is still there, holding null.
  EXPECT_EQ(Picture["grid"], nullptr);
}

TEST_F(CliReadings, AColourMapInTheWindowsFormReadsAsTheBarCutFromThePicture) {
  const TJson FromMap = RunJson({"--colormap", ColorMap, "--top", "37", "--bottom", "24", "--at", "100,120", "--at", "30,200", Png});
  const TJson FromBar = RunJson({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "100,120", "--at", "30,200", Png});
  // Whole point objects are compared, so row, distance and flags must agree as well as the
  // temperature.
  EXPECT_EQ(FromMap["pictures"][0]["points"], FromBar["pictures"][0]["points"]);
  // Nothing was cut from the picture, so the bar has no box, hot end or trimmed counts. The
  // comparison covers the whole object, and an added key would fail it.
  EXPECT_EQ(FromMap["pictures"][0]["bar"], TJson::parse(R"({"source": "colormap", "rows": 96})"));
  EXPECT_EQ(FromMap["colormap"], ColorMap);
}

TEST_F(CliReadings, AColourMapAloneIsReadWithTheWindowsRangeAndSaysSoOnce) {
  const std::string Text = "--colormap without --top and --bottom: every picture is read with the window's range, "
                           "37 .. 24 °C, not its camera's";
  const std::string Warning = "thermal-grid: warning: " + Text + "\n";
  // Run is used in place of RunJson because the warning on stderr is expected here. Two pictures
  // are given so that a warning repeated for each would show.
  const TCommandResult Json = Run({"--colormap", ColorMap, "--at", "100,120", "--json", Png, Bmp});
  ASSERT_EQ(Json.ExitCode, 0) << Json.Err;
  EXPECT_EQ(Json.Err, Warning);  // one line for the run, not one a picture
  const TJson Document = TJson::parse(Json.Out);
  // An array of exactly one element: the same text as on stderr, without the program's prefix.
  EXPECT_EQ(Document["warnings"], TJson::array({Text}));
  for (const TJson& Picture : Document["pictures"]) {
    EXPECT_EQ(Picture["range"], TJson::parse(R"({"source": "default", "top": 37.0, "bottom": 24.0})"));
    EXPECT_EQ(Picture["points"][0]["temperature"].get<double>(), Painted(100, 120));
  }
  const TCommandResult Table = Run({"--colormap", ColorMap, "--at", "100,120", Png});
  EXPECT_EQ(Table.Err, Warning);
  EXPECT_THAT(Table.Out, HasSubstr("top °C  bottom °C  range\n" + Png + "   37.00      24.00  default\n"));
}

// The default range is the same one in the other unit: 37 * 9 / 5 + 32 = 98.6 and 24 * 9 / 5 + 32
// = 75.2.
TEST_F(CliReadings, FahrenheitTakesAndGivesDegreesFahrenheitWithTheWindowsRangeAsTheColourMapsDefault) {
  const TCommandResult Result = Run({"--colormap", ColorMap, "--fahrenheit", "--at", "100,120", "--json", Png});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_THAT(Result.Err, HasSubstr("the window's range, 98.6 .. 75.2 °F"));
  const TJson Run = TJson::parse(Result.Out);
  EXPECT_EQ(Run["unit"], "°F");
  EXPECT_EQ(Run["top"], 98.6);
  EXPECT_EQ(Run["bottom"], 75.2);
  const double Reading = Run["pictures"][0]["points"][0]["temperature"];
  // Exact, because the reading is expected to be interpolated between the Fahrenheit ends
  // themselves. Converting the Celsius reading afterwards rounds differently, so the next check
  // allows 1e-9.
  EXPECT_EQ(Reading, Painted(100, 120, 98.6, 75.2));
  EXPECT_NEAR(Reading, Painted(100, 120) * 9 / 5 + 32, 1e-9);
  // The local document named Run hides the fixture's method, hence this->. The 100 and 75.2 given
  // here must be taken as Fahrenheit already, not converted again.
  const TCommandResult Table =
      this->Run({"--bar", BarBox, "--fahrenheit", "--top", "100", "--bottom", "75.2", "--at", "100,120", Png});
  EXPECT_THAT(Table.Out, HasSubstr("°F"));
  EXPECT_THAT(Table.Out, HasSubstr(FormatTemperature(Painted(100, 120, 100, 75.2), U'.')));
}

TEST_F(CliReadings, CalibrationPointsReadAsGivenAndBendTheRowsBetween) {
  // A field pixel and its painted row; the reading there becomes the given value.
  const int Row = PaintedRow(100, 120);
  // The calibrated point and the point read are the same pixel, so the reading must be the given
  // 30 and not the value of the straight line from 37 to 24.
  const TJson Run = RunJson({"--bar", BarBox, "--top", "37", "--bottom", "24", "--calibrate", "100,120=30", "--at", "100,120", Png});
  const TJson& Picture = Run["pictures"][0];
  // Anchors are listed by row, with the ends of the bar first and last, so a single calibration
  // point lands at index 1.
  EXPECT_EQ(Picture["anchors"][1]["row"], Row);
  EXPECT_EQ(Picture["points"][0]["temperature"], 30.0);

  // Two points, given coldest first: the rows between them read on the
  // straight line through both, those beyond on the lines to the ends.
  std::map<int, int> ColumnOfRow;  // along the picture's row 120
  // The map sorts by row, hottest first, and emplace keeps the first column found for a row, so a
  // row painted several times is stood for by its leftmost pixel.
  for (int X = 0; X < Scene.FieldWidth; ++X) ColumnOfRow.emplace(PaintedRow(X, 120), X);
  // Twenty rows keep the four picks apart and in order: with exactly 20 they are entries 1, 4, 10
  // and 16. With too few, the middle one could fall outside the two calibrated rows and the
  // expected lines would not apply.
  ASSERT_GE(ColumnOfRow.size(), 20u);
  const auto Nth = [&](std::size_t N) { return *std::next(ColumnOfRow.begin(), static_cast<std::ptrdiff_t>(N)); };
  const auto [HotRow, HotX] = Nth(4);
  const auto [ColdRow, ColdX] = Nth(ColumnOfRow.size() - 4);
  const auto [MidRow, MidX] = Nth(ColumnOfRow.size() / 2);
  const auto [HotterRow, HotterX] = Nth(1);
  const auto At = [](int X) { return std::to_string(X) + ",120"; };
  const TJson Two = RunJson({"--bar", BarBox, "--top", "37", "--bottom", "24", "--calibrate", At(ColdX) + "=26", "--calibrate", At(HotX) + "=34",
                             "--at", At(MidX), "--at", At(HotterX), "--at", At(HotX), Png});
  const TJson& Bent = Two["pictures"][0];
  // The points were given coldest first, yet the anchors must come out in row order, between the
  // two ends of the bar.
  EXPECT_EQ(Bent["anchors"], TJson::parse("[{\"row\": 0, \"temperature\": 37.0}, {\"row\": " + std::to_string(HotRow) +
                                          ", \"temperature\": 34.0}, {\"row\": " + std::to_string(ColdRow) +
                                          ", \"temperature\": 26.0}, {\"row\": 95, \"temperature\": 24.0}]"));
  // Between the calibrated rows the line falls 8 degrees, from 34 to 26. The 8.0 stands first so
  // that the division is not done in integers.
  EXPECT_NEAR(Bent["points"][0]["temperature"].get<double>(),
              34 - 8.0 * (MidRow - HotRow) / (ColdRow - HotRow), 1e-9);
  // Above the hotter calibrated row the line runs from 37 at row 0 to 34 at HotRow, a fall of 3
  // degrees.
  EXPECT_NEAR(Bent["points"][1]["temperature"].get<double>(), 37 - 3.0 * HotterRow / HotRow, 1e-9);
  EXPECT_EQ(Bent["points"][2]["temperature"], 34.0);
}

TEST_F(CliReadings, AHorizontalBarRunsColdToHotUnlessReversedAndTwinColoursAreAmbiguous) {
  // Thirty rows, hottest first: red to blue, then red again to yellow, so
  // that pure red is both row 0 and row 15. Laid across the top of the
  // picture hottest at the left: the wrong way round unless reversed.
  std::vector<TColor> Bar;
  // Steps of 17 keep the channels in range: row 0 is (255, 0, 0) and row 14 is (17, 0, 238). The
  // second loop starts again at (255, 0, 0) for row 15 and ends at (255, 238, 0) for row 29.
  for (int Row = 0; Row < 15; ++Row) Bar.push_back(RGB(255 - 17 * Row, 0, 17 * Row));
  for (int Row = 15; Row < 30; ++Row) Bar.push_back(RGB(255, 17 * (Row - 15), 0));
  std::vector<TColor> Pixels(40 * 12, ThermalScene::Background);
  // The picture is 40 pixels wide and the bar 30, so each copy starts at a multiple of 40 and
  // leaves ten background pixels at its right.
  for (int Y = 0; Y < 3; ++Y) std::copy(Bar.begin(), Bar.end(), Pixels.begin() + Y * 40);
  // Index 8 * 40 + 5 is the point 5,8, which has the colour of a single row of the bar; its
  // neighbour 6,8 gets the red that two rows share.
  Pixels[8 * 40 + 5] = Bar[7];
  Pixels[8 * 40 + 6] = RGB(255, 0, 0);
  const std::string Picture = Folder.Write("across.bmp", BmpWriter::WriteBmp24(40, 12, Pixels));
  // Thirty rows that come back to red are no bar by the finder's tests: read as given.
  const std::vector<std::string> Reading = {"--bar", "0,0,30,3", "--bar-unchecked", "--top", "37", "--bottom", "24",
                                            "--at", "5,8", "--at", "6,8", Picture};

  std::vector<std::string> Reversed = Reading;
  Reversed.push_back("--bar-reversed");
  const TJson Right = RunJson(Reversed);
  const TJson& Cut = Right["pictures"][0]["bar"];
  EXPECT_EQ(Cut["horizontal"], true);
  EXPECT_EQ(Cut["rows"], 30);
  EXPECT_EQ(Cut["trimmed"], TJson::parse(R"({"hot": 0, "cold": 0})"));  // the jump in the middle stays
  EXPECT_EQ(Cut["hot_end"], "left");
  EXPECT_EQ(Cut["hot_end_source"], "given");
  const TJson& Points = Right["pictures"][0]["points"];
  EXPECT_EQ(Points[0]["row"], 7);
  // Thirty rows make 29 the last index: 37 - 13 * 7 / 29 is about 33.86.
  EXPECT_EQ(Points[0]["temperature"].get<double>(), LinearTemperature(37, 24, 29, 7));
  EXPECT_EQ(Points[0]["ambiguous"], false);
  EXPECT_EQ(Points[1]["row"], 0);  // the lower of two equal rows, as the window's search
  EXPECT_EQ(Points[1]["ambiguous"], true);
  // Reversed itself never got --json, so this run prints the table, where the twin colour shows as
  // a flag.
  EXPECT_THAT(Run(Reversed).Out, ::testing::ContainsRegex("  6,8 +37\\.00 +0 +0\\.00  ambiguous\n"));

  const TJson Wrong = RunJson(Reading);
  // Read from the other end, row r becomes 29 - r: row 7 turns into 22, and the two reds at 0 and
  // 15 turn into 29 and 14, of which the lower, 14, is reported.
  EXPECT_EQ(Wrong["pictures"][0]["points"][0]["row"], 22);
  EXPECT_EQ(Wrong["pictures"][0]["points"][1]["row"], 14);
  EXPECT_EQ(Wrong["pictures"][0]["points"][1]["ambiguous"], true);
}

TEST_F(CliReadings, MaxDistanceAndInterpolateShowInTheFlagsAndRows) {
  // The background beside the bar is far from every row.
  const TCommandResult Result =
      Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--max-distance", "20", "--interpolate", "--at", "310,5", "--at", "100,120", Jpeg});
  ASSERT_EQ(Result.ExitCode, 0);
  // Beyond the given distance a dash takes the temperature's place, while the row, with two
  // decimals because of --interpolate, and the distance are still printed.
  EXPECT_THAT(Result.Out, ::testing::ContainsRegex("310,5 +- +[0-9]+\\.[0-9][0-9] +[0-9.]+  no reading\n"));
  const TJson Run = RunJson({"--bar", BarBox, "--top", "37", "--bottom", "24", "--max-distance", "20", "--interpolate", "--at", "310,5", Jpeg});
  EXPECT_EQ(Run["pictures"][0]["points"][0]["temperature"], nullptr);
  EXPECT_EQ(Run["pictures"][0]["points"][0]["no_reading"], true);
  EXPECT_EQ(Run["max_distance"], 20.0);
  EXPECT_EQ(Run["pictures"][0]["flags"]["no_reading"], TJson::parse(R"({"max_distance": 20.0, "source": "given"})"));
}

TEST_F(CliReadings, AColourFarFromTheBarIsFlaggedFarAndCountedWithoutBeingAsked) {
  // The background beside the bar is far from every row; the field is on it.
  const std::string Background = "310,5", Field = "100,120", Corner = "300,0,20,10";
  const TCommandResult Table =
      Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", Background, "--at", Field, Png});
  ASSERT_EQ(Table.ExitCode, 0);
  // Without --max-distance a far colour keeps its temperature and is merely marked, in contrast to
  // the "no reading" of the test above.
  EXPECT_THAT(Table.Out, ::testing::ContainsRegex("310,5 +[0-9]+\\.[0-9][0-9] +[0-9]+ +[0-9.]+  far\n"));
  EXPECT_THAT(Table.Out, ::testing::ContainsRegex("100,120 +[0-9]+\\.[0-9][0-9] +[0-9]+ +0\\.00\n"));
  const TJson Run = RunJson({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", Background, "--at", Field,
                             "--region", Corner, "--region", "0,0,50,40", Png});
  const TJson& Picture = Run["pictures"][0];
  EXPECT_EQ(Picture["points"][0]["far"], true);
  EXPECT_NE(Picture["points"][0]["temperature"], nullptr);
  EXPECT_EQ(Picture["points"][1]["far"], false);
  // The corner region holds the background point 310,5, so at least one pixel must count as far;
  // the other region lies on the field and must count none.
  EXPECT_GT(Picture["regions"][0]["far"].get<int>(), 0);
  EXPECT_EQ(Picture["regions"][1]["far"], 0);
}

TEST_F(CliReadings, FoldersGiveTheirPicturesInNameOrderWhateverTheJobs) {
  const std::filesystem::path Dir = Folder.Path() / "batch";
  std::filesystem::create_directory(Dir);
  const std::vector<std::uint8_t> File = PngWriter::WritePngRgb(Scene.Width, Scene.Height, Scene.Pixels);
  // Names not singled out below receive the PNG's bytes, notes.txt among them, so it is the
  // extension and not the content that keeps it out. A.PNG shows that the extension's case does
  // not matter.
  for (const char* Name : {"c.png", "A.PNG", "b.jpg", "notes.txt", "d.bmp"}) {
    std::filesystem::copy_file(std::string(Name) == "b.jpg" ? Jpeg : std::string(Name) == "d.bmp" ? Bmp : Png,
                               Dir / Name);
  }
  std::filesystem::create_directory(Dir / "sub.png");  // a folder is not a picture
  const TJson One = RunJson({"--bar", BarBox, "--top", "37", "--bottom", "24", "--jobs", "1", "--at", "50,60", Dir.string()});
  std::vector<std::string> Names;
  for (const TJson& Picture : One["pictures"]) Names.push_back(Picture["file"]);
  // This order is the same whether or not case counts in sorting, so the test does not settle
  // which of the two is used.
  EXPECT_EQ(Names, (std::vector<std::string>{(Dir / "A.PNG").string(), (Dir / "b.jpg").string(),
                                             (Dir / "c.png").string(), (Dir / "d.bmp").string()}));
  const TJson Many = RunJson({"--bar", BarBox, "--top", "37", "--bottom", "24", "--jobs", "4", "--at", "50,60", Dir.string()});
  // The whole documents are compared, so anything that varies with the number of jobs or the order
  // of finishing must stay out of them.
  EXPECT_EQ(One, Many);

  // A folder with no pictures is a warning of the run, in the document too.
  std::filesystem::create_directory(Folder.Path() / "empty");
  const std::string Empty = (Folder.Path() / "empty").string();
  const TCommandResult WithEmpty =
      Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "50,60", "--json", Empty, Png});
  // An empty folder does not fail the run: the warning is given and the PNG named after it is
  // still read.
  EXPECT_EQ(WithEmpty.ExitCode, 0);
  const std::string Note =
      Empty + ": no pictures (.bmp .jpg .jpeg .png .tif .tiff) or videos (.mp4 .mov .m4v .mkv .webm .avi) in this folder";
  EXPECT_EQ(WithEmpty.Err, "thermal-grid: warning: " + Note + "\n");
  EXPECT_EQ(TJson::parse(WithEmpty.Out)["warnings"], TJson::array({Note}));
}

TEST_F(CliReadings, WithoutPointsOrRegionsTheWholePictureIsSummarised) {
  const TCommandResult Result = Run({"--bar", BarBox, "--top", "37", "--bottom", "24", Png});
  ASSERT_EQ(Result.ExitCode, 0);
  // 76800 is 320 x 240, each pixel of the picture.
  EXPECT_THAT(Result.Out, ::testing::ContainsRegex(Png + "  +all +76800 +0 +"));
  // No terminal: no progress line.
  EXPECT_EQ(Result.Err, "");
}

TEST_F(CliReadings, OnATerminalAProgressLineCountsThePicturesAndMakesWayForMessages) {
  const std::vector<std::uint8_t> Junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  const std::string Bad = Folder.Write("junk.png", Junk);
  // One job keeps the pictures in order, and the bad file stands between two good ones, so its
  // message arrives while a progress line is on show and another must follow.
  const std::vector<std::string> Arguments = {"--bar", BarBox, "--top", "37", "--bottom", "24", "--jobs", "1", "--at", "5,5", Png, Bad, Bmp};
  TCommandResult Result;
  try {
    Result = Run(Arguments, TErrTo::Terminal);
  } catch (const std::runtime_error& Error) {
    // Where the run on a terminal cannot be set up, the test is skipped with the reason rather
    // than failed.
    GTEST_SKIP() << Error.what();
  }
  // One unreadable picture makes the exit code 1, although the count still goes on to 3 of 3.
  EXPECT_EQ(Result.ExitCode, 1);
  // Each picture done redraws the line in place: a bar, the count, the rate
  // and, until the last, the time left.
  const std::string Redraw = "\r\033[K";
  // The bar has 30 cells, so one picture of three fills 10. Redraw is a carriage return and the
  // terminal's sequence for clearing to the end of the line.
  EXPECT_THAT(Result.Err, ::testing::ContainsRegex("\\[#{10} {20}\\] 1/3 pictures, [0-9.]+/s, [0-9]+ s left"));
  EXPECT_THAT(Result.Err, ::testing::ContainsRegex("\\[#{30}\\] 3/3 pictures, [0-9.]+/s\r"));
  EXPECT_THAT(Result.Err, ::testing::EndsWith("/s" + Redraw));  // and the line is gone at the end
  // A message takes the line away first, and the line comes back after it.
  EXPECT_THAT(Result.Err, HasSubstr(Redraw + "thermal-grid: " + Bad + ": PNG error: Not a PNG file: the file is not a PNG "
                                                  "picture (or was copied as text); check what it is and its "
                                                  "extension\n" + Redraw + "["));
  // The results on stdout are those of a run without a terminal.
  EXPECT_EQ(Result.Out, Run(Arguments).Out);
}

}  // namespace
