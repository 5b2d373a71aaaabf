// --bar auto, --range auto and the detect command through the built program:
// the built-in sample (its bar and its "37" and "24"), the scene whose bar
// has no numbers printed beside it, and a picture with no bar at all.
#include <nlohmann/json.hpp>

#include "CliFixture.h"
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
  EXPECT_EQ(Picture["range"]["source"], "printed");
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

TEST_F(CliFound, TheTableShowsWhatWasFound) {
  const TCommandResult Result = Run({"--bar", "auto", "--range", "auto", "--fahrenheit", "--at", "200,120", Sample});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  // The numbers beside the bar carry no unit: the picture's "36.3°C" in its
  // corner gives theirs, and the table says where it was printed.
  EXPECT_THAT(Result.Out, HasSubstr("bar found  hot end  top °F  bottom °F          top printed        bottom printed"
                                    "                         printed unit\n"));
  EXPECT_THAT(Result.Out, HasSubstr("  291,79,16,96      top   98.60      75.20  \"37\" at 293,64,12,8  \"24\" at 293,180,12,8  "
                                    "°C printed at 108,4,74,9 (\"36.3°C\")\n"));
}

TEST_F(CliFound, AFoundBarWithoutARangeReadsWithTheGivenOneHotAtTheTop) {
  const TCommandResult Found = Run({"--bar", "auto", "--at", "100,120", "--at", "10,10", "--json", Png});
  ASSERT_EQ(Found.ExitCode, 0) << Found.Err;
  const TJson Picture = TJson::parse(Found.Out)["pictures"][0];
  // The strip alone, its grey frame left out.
  EXPECT_EQ(Picture["bar"]["box"], TJson::parse(InnerBox()));
  EXPECT_EQ(Picture["range"], TJson::parse(R"({"source": "given", "top": 37.0, "bottom": 24.0})"));
  const TJson Given = TJson::parse(Run({"--bar", BarBox, "--at", "100,120", "--at", "10,10", "--json", Png}).Out);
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

TEST_F(CliFound, NoNumbersBesideTheBarOrNoBarFailsThatPictureWithTheClearMessage) {
  const TCommandResult Result = Run({"--bar", "auto", "--range", "auto", "--at", "10,10", "--json", Png, Sample, WithoutBar});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "thermal-grid: " + Png + ": " + NoRange + "\nthermal-grid: " + WithoutBar + ": " + NoBar + "\n");
  const TJson Document = TJson::parse(Result.Out);
  EXPECT_EQ(Document["failed"], 2);
  EXPECT_EQ(Document["pictures"][0]["ok"], false);
  EXPECT_EQ(Document["pictures"][0]["error"], NoRange);
  EXPECT_FALSE(Document["pictures"][0].contains("range"));
  EXPECT_EQ(Document["pictures"][1]["ok"], true);
  EXPECT_EQ(Document["pictures"][2]["error"], NoBar);

  // A box the user placed keeps its hot end: "37" printed at the top of a
  // bar said to be hottest at the bottom is no range.
  const TCommandResult Reversed = Run({"--bar", "291,79,16,96", "--bar-reversed", "--range", "auto", "--at", "10,10", Sample});
  EXPECT_EQ(Reversed.ExitCode, 1);
  EXPECT_EQ(Reversed.Err, "thermal-grid: " + Sample + ": " + NoRange +
                              " (the larger number, \"37\", is at the top end, not at the hot end given)\n");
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
      {{"--bar", "auto", "--range", "auto", "--bar-reversed"}, "--bar-reversed does not go with --bar auto --range auto"},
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
