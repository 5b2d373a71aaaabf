// --bar auto, --range auto and the detect command through the built program:
// the built-in sample (its bar and its "37" and "24"), the scene whose bar
// has no numbers printed beside it, and a picture with no bar at all.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "CliFixture.h"
#include "support/NoisyEndBar.h"
#include "graphics/Bitmap.h"
#include "graphics/PNGImage.h"

namespace {

using ::testing::HasSubstr;
using TJson = nlohmann::json;

constexpr const char* NoRange = "no range printed beside the bar: give --top and --bottom";
constexpr const char* NoBar = "no colour bar found on the picture: give --bar X,Y,W,H";

class CliFound : public TCliTest {
protected:
  CliFound() : Sample(std::string(THERMAL_ASSETS_DIR) + "/SourceImage.bmp") {
    std::vector<TColor> Pixels = Scene.Pixels;
    for (int Y = 0; Y < Scene.Height; ++Y) {
      for (int X = Scene.FieldWidth; X < Scene.Width; ++X) {
        Pixels[static_cast<std::size_t>(Y) * Scene.Width + X] = ThermalScene::Background;
      }
    }
    WithoutBar = Folder.Write("nobar.png", PngWriter::WritePngRgb(Scene.Width, Scene.Height, Pixels));
  }

  // The scene's bar inside its frame.
  std::string InnerBox() const {
    const int Frame = ThermalScene::FrameWidth;
    return "[" + std::to_string(Scene.BarX + Frame) + "," + std::to_string(Scene.BarY + Frame) + "," +
           std::to_string(ThermalScene::BarWidth) + "," + std::to_string(Scene.Rows) + "]";
  }

  const std::string Sample;
  std::string WithoutBar;
};

TEST_F(CliFound, TheSamplesBarAndItsPrinted37And24ReadAsIfGiven) {
  const TCommandResult Found = Run({"--bar", "auto", "--range", "auto", "--at", "200,120", "--at", "150,200", "--json", Sample});
  ASSERT_EQ(Found.ExitCode, 0) << Found.Err;
  EXPECT_EQ(Found.Err, "");
  const TJson Document = TJson::parse(Found.Out);
  EXPECT_EQ(Document["bar"], "auto");
  EXPECT_EQ(Document["range"], "auto");
  EXPECT_FALSE(Document.contains("top"));
  const TJson& Picture = Document["pictures"][0];
  EXPECT_EQ(Picture["bar"]["source"], "found");
  EXPECT_EQ(Picture["bar"]["box"], TJson::parse("[291, 79, 16, 96]"));
  EXPECT_EQ(Picture["bar"]["horizontal"], false);
  EXPECT_EQ(Picture["bar"]["rows"], 96);
  EXPECT_EQ(Picture["bar"]["hot_end"], "top");
  EXPECT_EQ(Picture["bar"]["hot_end_source"], "read");
  EXPECT_EQ(Picture["range"]["source"], "read");
  EXPECT_EQ(Picture["range"]["top"], 37);
  EXPECT_EQ(Picture["range"]["bottom"], 24);
  const TJson& Printed = Picture["range"]["printed"];
  EXPECT_EQ(Printed["hot"]["text"], "37");
  EXPECT_EQ(Printed["cold"]["text"], "24");
  EXPECT_EQ(Printed["unit"], nullptr);
  // "37" stands above the bar, "24" below it.
  EXPECT_LT(Printed["hot"]["box"][1].get<int>() + Printed["hot"]["box"][3].get<int>(), 79);
  EXPECT_GT(Printed["cold"]["box"][1].get<int>(), 79 + 96);

  const TCommandResult Given =
      Run({"--bar", "291,79,16,96", "--top", "37", "--bottom", "24", "--at", "200,120", "--at", "150,200", "--json", Sample});
  const TJson GivenPicture = TJson::parse(Given.Out)["pictures"][0];
  EXPECT_EQ(Picture["points"], GivenPicture["points"]);
  EXPECT_EQ(Picture["anchors"], GivenPicture["anchors"]);
  EXPECT_EQ(GivenPicture["range"], TJson::parse(R"({"source": "given", "top": 37.0, "bottom": 24.0})"));

  // --range auto is what a bar on the picture does without --top and --bottom.
  const TCommandResult Default = Run({"--bar", "auto", "--at", "200,120", "--at", "150,200", "--json", Sample});
  EXPECT_EQ(TJson::parse(Default.Out), Document);
}

// Cameras that print their range's numbers bare print the unit with the
// spot or maximum readout; the bare numbers take it, a given unit must not
// contradict it, and a picture that prints none needs one given.
TEST_F(CliFound, NumbersPrintedWithoutAUnitTakeTheOnePrintedElsewhereOrTheGivenOne) {
  const std::string Fahrenheit = std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_sc640_200deg_neutral.jpg";
  const std::string Unprinted = std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_t420_solar_halo.jpg";
  const TCommandResult Read = Run({"--bar", "auto", "--range", "auto", "--at", "10,10", "--json", Fahrenheit});
  ASSERT_EQ(Read.ExitCode, 0) << Read.Err;
  const TJson Range = TJson::parse(Read.Out)["pictures"][0]["range"];
  EXPECT_NEAR(Range["top"].get<double>(), (161 - 32) * 5.0 / 9, 1e-9);
  EXPECT_NEAR(Range["bottom"].get<double>(), (90 - 32) * 5.0 / 9, 1e-9);
  EXPECT_EQ(Range["unit"]["value"], "°F");
  EXPECT_EQ(Range["unit"]["source"], "read");
  EXPECT_EQ(Range["unit"]["where"], "picture");
  // "136 °F" in the top left corner.
  EXPECT_LT(Range["unit"]["box"][0].get<int>(), 60);
  EXPECT_LT(Range["unit"]["box"][1].get<int>(), 30);

  const TCommandResult Contradicted =
      Run({"--bar", "auto", "--range", "auto", "--printed-unit", "C", "--at", "10,10", Fahrenheit});
  EXPECT_EQ(Contradicted.ExitCode, 1);
  EXPECT_THAT(Contradicted.Err, HasSubstr(Fahrenheit + ": --printed-unit C: the picture prints its temperatures in °F (\""));

  const TCommandResult None = Run({"--bar", "auto", "--range", "auto", "--at", "10,10", Unprinted});
  EXPECT_EQ(None.ExitCode, 1);
  EXPECT_EQ(None.Err, "thermal-grid: " + Unprinted +
                          ": the numbers beside the bar carry no unit and the picture prints none: give --printed-unit C or F\n");
  const TCommandResult Given =
      Run({"--bar", "auto", "--range", "auto", "--printed-unit", "F", "--fahrenheit", "--at", "10,10", "--json", Unprinted});
  ASSERT_EQ(Given.ExitCode, 0) << Given.Err;
  const TJson GivenRange = TJson::parse(Given.Out)["pictures"][0]["range"];
  EXPECT_EQ(GivenRange["top"], 0);
  EXPECT_EQ(GivenRange["bottom"], -32);
  EXPECT_EQ(GivenRange["unit"], TJson::parse(R"({"value": "°F", "source": "given"})"));

  // A unit printed with the bar's own numbers comes first, and says so.
  const TCommandResult Own = Run({"--bar", "auto", "--range", "auto", "--at", "10,10", "--json",
                                  std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_e30bx_photovoltaic.jpg"});
  ASSERT_EQ(Own.ExitCode, 0) << Own.Err;
  const TJson OwnUnit = TJson::parse(Own.Out)["pictures"][0]["range"]["unit"];
  EXPECT_EQ(OwnUnit["source"], "read");
  EXPECT_EQ(OwnUnit["where"], "bar");
  EXPECT_EQ(OwnUnit["text"], "12.6°C");
}

TEST_F(CliFound, TheTableShowsWhatWasFoundAndWhereEachFactCameFrom) {
  const TCommandResult Result = Run({"--bar", "auto", "--range", "auto", "--fahrenheit", "--at", "200,120", Sample});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_THAT(Result.Out, HasSubstr("  291,79,16,96 (found)  top (read)        96    96            0             0  -\n"));
  // The numbers beside the bar carry no unit: the picture's "36.3°C" in its
  // corner gives theirs, and the table says where it was printed.
  EXPECT_THAT(Result.Out, HasSubstr("top °F  bottom °F  range  top printed          bottom printed        printed unit\n"));
  EXPECT_THAT(Result.Out, HasSubstr("   98.60      75.20  read   \"37\" at 293,64,12,8  \"24\" at 293,180,12,8  "
                                    "°C printed at 108,4,74,9 (\"36.3°C\")\n"));
}

TEST_F(CliFound, WithoutTopAndBottomTheRangeIsReadOffThePictureNotTheWindowsDefault) {
  // The camera prints 13 and -11 beside its bar and 6.2 °C at its spot; the
  // window's 37 .. 24 °C would make the spot 33.52.
  const std::string Camera = std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_e60_moving_car.jpg";
  for (const char* Bar : {"auto", "306,69,8,102"}) {
    SCOPED_TRACE(Bar);
    const TCommandResult Result = Run({"--bar", Bar, "--at", "159,119", "--json", Camera});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    const TJson Picture = TJson::parse(Result.Out)["pictures"][0];
    EXPECT_EQ(Picture["range"]["source"], "read");
    EXPECT_EQ(Picture["range"]["top"], 13);
    EXPECT_EQ(Picture["range"]["bottom"], -11);
    // Near the camera's value: the crosshair is drawn over the spot, and a
    // box's cut trims rows the search keeps.
    EXPECT_NEAR(Picture["points"][0]["temperature"].get<double>(), 6.2, 2.0);
  }
}

TEST_F(CliFound, AFoundBarWithAGivenRangeReadsHotAtTheTopAsTheBoxDoes) {
  const TCommandResult Found =
      Run({"--bar", "auto", "--top", "37", "--bottom", "24", "--at", "100,120", "--at", "10,10", "--json", Png});
  ASSERT_EQ(Found.ExitCode, 0) << Found.Err;
  const TJson Picture = TJson::parse(Found.Out)["pictures"][0];
  // The strip alone, its grey frame left out.
  EXPECT_EQ(Picture["bar"]["box"], TJson::parse(InnerBox()));
  EXPECT_EQ(Picture["bar"]["hot_end"], "top");
  EXPECT_EQ(Picture["bar"]["hot_end_source"], "default");
  EXPECT_EQ(Picture["range"], TJson::parse(R"({"source": "given", "top": 37.0, "bottom": 24.0})"));
  const TJson Given = TJson::parse(
      Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "100,120", "--at", "10,10", "--json", Png}).Out);
  EXPECT_EQ(Picture["points"], Given["pictures"][0]["points"]);
}

TEST_F(CliFound, AFoundBarKeepsEveryRowOfTheStrip) {
  // This camera's bar changes faster near its hot end: a trim by the steps
  // would take true rows off it.
  const std::string Camera = std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_e60_moving_car.jpg";
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"--bar", "auto", "--range", "auto", "--at", "10,10", "--json", Camera},
        {"detect", "--json", Camera}}) {
    const TCommandResult Result = Run(Arguments);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    const TJson Bar = TJson::parse(Result.Out)["pictures"][0]["bar"];
    EXPECT_EQ(Bar["box"], TJson::parse("[306, 69, 8, 102]"));
    EXPECT_EQ(Bar["rows_cut"], 102);
    EXPECT_EQ(Bar["rows"], 102);
    EXPECT_EQ(Bar["trimmed"], TJson::parse(R"({"hot": 0, "cold": 0})"));
  }
}

TEST_F(CliFound, DetectsBoxGivenBackReadsExactlyAsTheBarFound) {
  // Every camera picture kept for the tests: detect's box, given as --bar,
  // passes the bar's tests and reads the same rows, trim and readings.
  std::vector<std::string> Pictures;
  for (const auto& Entry : std::filesystem::directory_iterator(THERMAL_REAL_PICTURES_DIR)) {
    if (Entry.path().extension() != ".md") Pictures.push_back(Entry.path().string());
  }
  std::sort(Pictures.begin(), Pictures.end());
  std::vector<std::string> Detect{"detect", "--json"};
  Detect.insert(Detect.end(), Pictures.begin(), Pictures.end());
  const TJson Detected = TJson::parse(Run(Detect).Out);
  ASSERT_EQ(Detected["pictures"].size(), Pictures.size());
  for (std::size_t Index = 0; Index < Pictures.size(); ++Index) {
    SCOPED_TRACE(Pictures[Index]);
    const TJson& Box = Detected["pictures"][Index]["bar"]["box"];
    const std::string Given = std::to_string(Box[0].get<int>()) + "," + std::to_string(Box[1].get<int>()) + "," +
                              std::to_string(Box[2].get<int>()) + "," + std::to_string(Box[3].get<int>());
    const std::vector<std::string> Reading = {"--top", "40", "--bottom", "0", "--at", "5,5", "--at", "120,110", "--json"};
    std::vector<std::string> Auto = {"--bar", "auto", Pictures[Index]};
    std::vector<std::string> Boxed = {"--bar", Given, Pictures[Index]};
    Auto.insert(Auto.end(), Reading.begin(), Reading.end());
    Boxed.insert(Boxed.end(), Reading.begin(), Reading.end());
    const TCommandResult Found = Run(Auto);
    const TCommandResult Placed = Run(Boxed);
    ASSERT_EQ(Found.ExitCode, 0) << Found.Err;
    ASSERT_EQ(Placed.ExitCode, 0) << Placed.Err;
    const TJson A = TJson::parse(Found.Out)["pictures"][0];
    const TJson B = TJson::parse(Placed.Out)["pictures"][0];
    EXPECT_EQ(A["bar"]["box"], Box);
    for (const char* Key : {"box", "rows", "rows_cut", "trimmed", "trim_reason"}) EXPECT_EQ(A["bar"][Key], B["bar"][Key]) << Key;
    EXPECT_EQ(A["points"], B["points"]);
  }
}

TEST_F(CliFound, ABoxThatHoldsNoBarFailsItsPictureWithTheTestItFailedUnlessUnchecked) {
  // The camera's bar inside its frame reads as the bar found: the E60 bar's
  // hot end keeps its 7 rows of uneven steps that a trim by the steps took.
  const std::string Camera = std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_e60_moving_car.jpg";
  const TJson Framed = TJson::parse(Run({"--bar", "305,68,10,104", "--top", "13", "--bottom", "-11", "--at", "159,119", "--json", Camera}).Out);
  const TJson Found = TJson::parse(Run({"--bar", "auto", "--top", "13", "--bottom", "-11", "--at", "159,119", "--json", Camera}).Out);
  EXPECT_EQ(Framed["pictures"][0]["bar"]["rows"], 102);
  EXPECT_EQ(Framed["pictures"][0]["bar"]["trimmed"], TJson::parse(R"({"hot": 1, "cold": 1})"));
  EXPECT_EQ(Framed["pictures"][0]["points"], Found["pictures"][0]["points"]);

  const struct {
    const char* Box;
    const char* Failed;
  } Cases[] = {
      {"306,69,8,1", "it is 8 rows long and 1 across: a bar is at least 48 rows long"},
      {"0,0,320,240", "it is not of one colour across"},
      {"10,10,30,30", "it is 30 rows long and 21 across"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Box);
    // The batch goes on past the picture that fails.
    const TCommandResult Result = Run({"--bar", Case.Box, "--at", "5,5", Camera, Sample});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_THAT(Result.Err, HasSubstr("thermal-grid: " + Camera + ": --bar " + Case.Box + ": no colour bar in the box: " +
                                      Case.Failed));
    EXPECT_THAT(Result.Err, HasSubstr("(--bar-unchecked reads it as given)\n"));
    const TCommandResult Unchecked = Run({"--bar", Case.Box, "--bar-unchecked", "--top", "13", "--bottom", "-11", "--at", "5,5", "--json", Camera});
    ASSERT_EQ(Unchecked.ExitCode, 0) << Unchecked.Err;
    EXPECT_EQ(TJson::parse(Unchecked.Out)["pictures"][0]["bar"]["trimmed"], TJson::parse(R"({"hot": 0, "cold": 0})"));
  }
  EXPECT_THAT(Run({"--bar-unchecked", "--bar", "auto", Camera}).Err, HasSubstr("--bar-unchecked goes with --bar X,Y,W,H"));
  // The colour map for the window is cut by the same tests and trim.
  const std::string Map = Path("map.bmp");
  const TCommandResult Refused = Run({"colormap", Camera, "--bar", "10,10,30,30", "-o", Map});
  EXPECT_EQ(Refused.ExitCode, 1);
  EXPECT_THAT(Refused.Err, HasSubstr("--bar 10,10,30,30: no colour bar in the box: it is 30 rows long"));
  EXPECT_FALSE(std::filesystem::exists(Map));
  EXPECT_EQ(Run({"colormap", Camera, "--bar", "10,10,30,30", "--bar-unchecked", "-o", Map}).ExitCode, 0);
  const TCommandResult FramedMap = Run({"colormap", Camera, "--bar", "305,68,10,104", "-o", Map});
  EXPECT_THAT(FramedMap.Out, HasSubstr("(104 rows cut, 1 trimmed at the hot end, 1 at the cold end: "));
}

TEST_F(CliFound, WhenTheRangeIsReadABarWithItsNumbersBeatsAStripWithout) {
  // The sample with a framed rainbow strip painted at its left, ranging
  // further than the sample's bar and with no numbers beside it: the strip
  // is the best by its colours alone, the bar with its "37" and "24" when
  // the range is read.
  TBitmap Original;
  Original.LoadFromFile(Sample);
  const TRaster& Raster = Original.Raster();
  std::vector<TColor> Pixels;
  for (int Y = 0; Y < Raster.Height(); ++Y) {
    for (int X = 0; X < Raster.Width(); ++X) Pixels.push_back(Raster.Pixel(X, Y));
  }
  const TColor Stops[] = {RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 255, 255), RGB(0, 0, 255), RGB(255, 0, 255)};
  for (int Y = 59; Y <= 181; ++Y) {
    for (int X = 9; X <= 20; ++X) {
      TColor Color = clBlack;  // the frame
      if (Y >= 60 && Y <= 180 && X >= 10 && X <= 19) {
        const int Along = (Y - 60) * 5;  // 0 .. 600: five segments of 120
        const TColor A = Stops[Along / 120 < 5 ? Along / 120 : 4], B = Stops[Along / 120 < 5 ? Along / 120 + 1 : 5];
        const int T = Along / 120 < 5 ? Along % 120 : 120;
        Color = RGB((RedOf(A) * (120 - T) + RedOf(B) * T) / 120, (GreenOf(A) * (120 - T) + GreenOf(B) * T) / 120,
                    (BlueOf(A) * (120 - T) + BlueOf(B) * T) / 120);
      }
      Pixels[static_cast<std::size_t>(Y) * Raster.Width() + X] = Color;
    }
  }
  const std::string Decoyed = Folder.Write("decoyed.png", PngWriter::WritePngRgb(Raster.Width(), Raster.Height(), Pixels));
  const TJson ByColours = TJson::parse(Run({"--bar", "auto", "--top", "37", "--bottom", "24", "--at", "1,1", "--json", Decoyed}).Out);
  EXPECT_EQ(ByColours["pictures"][0]["bar"]["box"], TJson::parse("[10, 60, 10, 121]"));
  const TJson ByNumbers = TJson::parse(Run({"--bar", "auto", "--range", "auto", "--at", "1,1", "--json", Decoyed}).Out);
  EXPECT_EQ(ByNumbers["pictures"][0]["bar"]["box"], TJson::parse("[291, 79, 16, 96]"));
  EXPECT_EQ(ByNumbers["pictures"][0]["range"]["top"], 37);
  const TJson Detected = TJson::parse(Run({"detect", "--json", Decoyed}).Out);
  EXPECT_EQ(Detected["pictures"][0]["bar"]["box"], TJson::parse("[291, 79, 16, 96]"));
}

TEST_F(CliFound, ABarFoundGoingOnPastAnEndFailsThatPictureSayingWhichEndAndToGiveTheBar) {
  // Its last four rows' columns disagree by 32, as JPEG's noise breaks up a
  // dark end: the bar is found four rows short of its end, which readings
  // near that end would be off by. Given, the box reads.
  const NoisyEndBar::TPicture Drawn = NoisyEndBar::Make(4);
  const std::string Noisy = Folder.Write("noisy.png", PngWriter::WritePngRgb(Drawn.Width, Drawn.Height, Drawn.Pixels));
  const TCommandResult Result = Run({"--bar", "auto", "--top", "37", "--bottom", "24", "--at", "1,1", Noisy});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Out, "");
  EXPECT_EQ(Result.Err, "thermal-grid: " + Noisy +
                            ": --bar auto 20,12,10,96: the bar goes on past its bottom end, where the picture does not "
                            "say it ends: give --bar X,Y,W,H\n");
  const TCommandResult Given = Run({"--bar", "20,12,10,100", "--top", "37", "--bottom", "24", "--at", "1,1", Noisy});
  EXPECT_EQ(Given.ExitCode, 0) << Given.Err;
}

TEST_F(CliFound, NoNumbersBesideTheBarOrNoBarFailsThatPictureWithTheClearMessage) {
  const TCommandResult Result = Run({"--bar", "auto", "--range", "auto", "--at", "10,10", "--json", Png, Sample, WithoutBar});
  EXPECT_EQ(Result.ExitCode, 1);
  // The same without --range auto: a bar on the picture has its range read.
  EXPECT_EQ(Run({"--bar", "auto", "--at", "10,10", "--json", Png, Sample, WithoutBar}).Out, Result.Out);
  const TCommandResult Box = Run({"--bar", BarBox, "--at", "10,10", Png});
  EXPECT_EQ(Box.ExitCode, 1);
  EXPECT_EQ(Box.Err, "thermal-grid: " + Png + ": " + NoRange + "\n");
  EXPECT_EQ(Result.Err, "thermal-grid: " + Png + ": " + NoRange + "\nthermal-grid: " + WithoutBar + ": " + NoBar + "\n");
  const TJson Document = TJson::parse(Result.Out);
  EXPECT_EQ(Document["failed"], 2);
  EXPECT_EQ(Document["pictures"][0]["ok"], false);
  EXPECT_EQ(Document["pictures"][0]["error"], NoRange);
  EXPECT_FALSE(Document["pictures"][0].contains("range"));
  EXPECT_EQ(Document["pictures"][1]["ok"], true);
  EXPECT_EQ(Document["pictures"][2]["error"], NoBar);

  // A box the user placed keeps its hot end: "37" printed at the top of a
  // bar said to be hottest at the bottom fails the picture, saying so.
  const TCommandResult Reversed = Run({"--bar", "291,79,16,96", "--bar-reversed", "--at", "10,10", Sample});
  EXPECT_EQ(Reversed.ExitCode, 1);
  EXPECT_EQ(Reversed.Err, "thermal-grid: " + Sample +
                              ": --bar 291,79,16,96: the larger number printed beside the bar (\"37\") is at its top, "
                              "but the options put the hot end at the bottom: leave out --bar-reversed if the bar is "
                              "hottest at its top, or give --top and --bottom\n");
  EXPECT_EQ(Reversed.Out, "");
  const TCommandResult Placed = Run({"--bar", "290,78,18,98", "--range", "auto", "--at", "10,10", "--json", Sample});
  EXPECT_EQ(TJson::parse(Placed.Out)["pictures"][0]["range"]["top"], 37);
}

TEST_F(CliFound, AutoOptionsThatDoNotFitTogetherAreUsageErrors) {
  const struct {
    std::vector<std::string> Arguments;
    std::string Err;
  } Cases[] = {
      {{"--bar", "auto", "--range", "auto", "--top", "40"},
       "--range auto reads --top and --bottom off each picture: give one or the other"},
      {{"--bar", "auto", "--range", "auto", "--bottom", "4"}, "give one or the other"},
      {{"--colormap", "{map}", "--range", "auto"},
       "--range auto reads the numbers beside a bar on the picture: it goes with --bar, not --colormap"},
      {{"--bar", "auto", "--range", "auto", "--bar-reversed"},
       "--bar-reversed does not go with --bar auto when the range is read off the picture: the printed numbers say "
       "which end is hot (give --top and --bottom to read with the hot end you say)"},
      {{"--bar", "auto", "--bar-reversed"}, "--bar-reversed does not go with --bar auto when the range is read"},
      {{"--bar", "auto", "--range", "37,24"}, "--range: expected auto, got '37,24'"},
      {{"--bar", "Auto"}, "--bar: expected X,Y,W,H"},
      {{"--bar", "auto", "--range", "auto", "--printed-unit", "K"}, "--printed-unit: expected C or F, got 'K'"},
      {{"--bar", "auto", "--top", "40", "--bottom", "20", "--printed-unit", "F"},
       "--printed-unit is the unit of numbers read off the picture: --top and --bottom are in the run's unit"},
      {{"--range", "auto"}, "say where the bar is: --colormap FILE or --bar X,Y,W,H (or --bar auto to find it)"},
  };
  for (const auto& Case : Cases) {
    std::vector<std::string> Arguments;
    for (const std::string& Argument : Case.Arguments) Arguments.push_back(Argument == "{map}" ? ColorMap : Argument);
    Arguments.push_back(Png);
    const TCommandResult Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, 2) << Case.Err;
    EXPECT_THAT(Result.Err, HasSubstr(Case.Err));
  }
}

TEST_F(CliFound, DetectShowsTheBarItsRowsAndTheRangeWithTheBoxesItCameFrom) {
  const std::string Preview = Path("found.png");
  const TCommandResult Result = Run({"detect", Sample, "--preview", Preview});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(Result.Err, "");
  EXPECT_THAT(Result.Out, ::testing::StartsWith(Sample + "\n"
                                                "  bar      291,79,16,96, vertical, hot end at the top\n"
                                                "  rows     96 (96 cut, 0 trimmed at the hot end, 0 at the cold end)\n"
                                                "  range    37 to 24 (no unit printed)\n"
                                                "  hot      \"37\" at "));
  EXPECT_THAT(Result.Out, HasSubstr("\n  cold     \"24\" at "));
  EXPECT_THAT(Result.Out, HasSubstr("\n  top end    \"37\" at 293,64,12,8: read\n"));
  EXPECT_THAT(Result.Out, HasSubstr("\n  bottom end \"24\" at 293,180,12,8: read\n"));
  EXPECT_THAT(Result.Out, HasSubstr("\n  preview  " + Preview + "\n\n"));

  // The preview: the sample twice as large, the bar outlined in green just
  // outside it, its own pixels untouched.
  TPNGImage Shown;
  Shown.LoadFromFile(Preview);
  ASSERT_EQ(Shown.Width(), 640);
  ASSERT_EQ(Shown.Height(), 480);
  const TRaster& Pixels = Shown.Raster();
  EXPECT_EQ(Pixels.Pixel(2 * 291 - 1, 2 * 120), RGB(0x30, 0xFF, 0x30));
  EXPECT_EQ(Pixels.Pixel(2 * (291 + 16), 2 * 120), RGB(0x30, 0xFF, 0x30));
  TBitmap Original;
  Original.LoadFromFile(Sample);
  for (const auto& [X, Y] : {std::pair{295, 120}, std::pair{291, 79}, std::pair{100, 100}}) {
    EXPECT_EQ(Pixels.Pixel(2 * X, 2 * Y), Original.Raster().Pixel(X, Y));
    EXPECT_EQ(Pixels.Pixel(2 * X + 1, 2 * Y + 1), Original.Raster().Pixel(X, Y));
  }
}

TEST_F(CliFound, DetectSaysWhatItCouldNotFindAndFails) {
  const TCommandResult Result = Run({"detect", "--json", Png, WithoutBar});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "thermal-grid: " + Png + ": " + NoRange + "\nthermal-grid: " + WithoutBar + ": " + NoBar + "\n");
  const TJson Document = TJson::parse(Result.Out);
  EXPECT_EQ(Document["failed"], 2);
  const TJson& Unlabelled = Document["pictures"][0];
  EXPECT_EQ(Unlabelled["bar"]["box"], TJson::parse(InnerBox()));
  EXPECT_EQ(Unlabelled["bar"]["hot_end"], "top");
  EXPECT_EQ(Unlabelled["range"], nullptr);
  // Nothing printed at either end: both were looked at, and say so.
  EXPECT_EQ(Unlabelled["range_attempts"], TJson::parse(R"([{"end": "top", "attempts": []},
                                                           {"end": "bottom", "attempts": []}])"));
  EXPECT_THAT(Run({"detect", Png}).Out, HasSubstr("\n  top end    nothing printed\n  bottom end nothing printed\n"));
  EXPECT_EQ(Document["pictures"][1]["bar"], nullptr);
  EXPECT_EQ(Document["pictures"][1]["error"], NoBar);
}

}  // namespace
