// thermal-grid on videos the tests encode: time series, the bar and the
// range followed from frame to frame, the grids and the plot, and what a
// bad video gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"
#include "support/TempFolder.h"
#include "support/ThermalVideo.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TCommandResult RunProgram(const std::vector<std::string>& Arguments, TErrTo ErrTo = TErrTo::Pipe) {
  return RunCommand(THERMAL_GRID_PROGRAM, Arguments, ErrTo);
}

TVideoRecipe Recipe(const char* Encoder, const char* Container) {
  TVideoRecipe R;
  R.Encoder = Encoder;
  R.Container = Container;
  R.FrameRate = 10;
  if (std::string(Encoder) == "libx264") R.Options = "crf=18";
  return R;
}

std::vector<std::vector<std::string>> CsvLines(const std::string& Text) {
  std::vector<std::vector<std::string>> Lines;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) {
    std::vector<std::string> Fields(1);
    bool Quoted = false;
    for (const char C : Line) {
      if (C == '"') {
        Quoted = !Quoted;
      } else if (C == ',' && !Quoted) {
        Fields.emplace_back();
      } else {
        Fields.back() += C;
      }
    }
    Lines.push_back(Fields);
  }
  return Lines;
}

// The scene's frames: 12 at 10 frames a second, the bar where the scene
// puts it (its box with the frame below), the range 37 to 24.
class TVideoCli : public ::testing::Test {
protected:
  std::string Write(const std::string& Name, const TVideoRecipe& R, int Count = 12) {
    const std::string File = (Folder.Path() / Name).string();
    ThermalVideo::WriteVideo(File, R, Layout, Count);
    return File;
  }
  template <class TVary>
  std::string Write(const std::string& Name, const TVideoRecipe& R, int Count, TVary Vary) {
    const std::string File = (Folder.Path() / Name).string();
    ThermalVideo::WriteVideo(File, R, Layout, Count, Vary);
    return File;
  }
  ThermalScene::TScene Frame(int Index, int Count = 12) const {
    ThermalVideo::TFrameLayout At = Layout;
    At.Phase = 2 * M_PI * Index / Count;
    return ThermalVideo::MakeFrame(At);
  }
  std::string BarBox() const {
    const ThermalScene::TScene Scene = Frame(0);
    return std::to_string(Scene.BarX) + "," + std::to_string(Scene.BarY) + "," + std::to_string(Scene.BarBoxWidth) +
           "," + std::to_string(Scene.BarBoxHeight);
  }
  std::string Path(const std::string& Name) const { return (Folder.Path() / Name).string(); }
  // The coloured strip alone, as the finder finds it.
  std::string BarStrip() const {
    const ThermalScene::TScene Scene = Frame(0);
    const int Edge = ThermalScene::FrameWidth;
    return std::to_string(Scene.BarX + Edge) + "," + std::to_string(Scene.BarY + Edge) + "," +
           std::to_string(Scene.BarBoxWidth - 2 * Edge) + "," + std::to_string(Scene.BarBoxHeight - 2 * Edge);
  }

  const TTempFolder Folder;
  ThermalVideo::TFrameLayout Layout;
  const double Row = 13.0 / 95;
};

// A lossless video read with the bar's box: one CSV line per frame, each
// point's reading the truth painted there within half a row, and each
// region's mean that of the truth within half a row.
TEST_F(TVideoCli, EachFrameIsOneLineOfTheTimeSeries) {
  const std::string Video = Write("scene.mkv", Recipe("ffv1", "matroska"));
  const TCommandResult Result =
      RunProgram({"--bar", BarBox(), "--at", "60,120", "--at", "150,60", "--region", "20,20,100,80", Video});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(Result.Err, "");
  const auto Lines = CsvLines(Result.Out);
  ASSERT_EQ(Lines.size(), 13u);
  EXPECT_THAT(Lines[0], ElementsAre("frame", "time s", "at 60,120 °C", "at 150,60 °C", "region 20,20,100,80 min °C",
                                    "region 20,20,100,80 max °C", "region 20,20,100,80 mean °C",
                                    "region 20,20,100,80 median °C", "region 20,20,100,80 std dev °C"));
  for (int Index = 0; Index < 12; ++Index) {
    SCOPED_TRACE(Index);
    const auto& Line = Lines[static_cast<std::size_t>(Index) + 1];
    ASSERT_EQ(Line.size(), 9u);
    EXPECT_EQ(Line[0], std::to_string(Index));
    EXPECT_NEAR(std::stod(Line[1]), Index * 0.1, 1e-9);
    const ThermalScene::TScene Scene = Frame(Index);
    EXPECT_NEAR(std::stod(Line[2]), Scene.TruthAt(60, 120), Row / 2 + 0.005);
    EXPECT_NEAR(std::stod(Line[3]), Scene.TruthAt(150, 60), Row / 2 + 0.005);
    double Sum = 0;
    for (int Y = 20; Y < 100; ++Y) {
      for (int X = 20; X < 120; ++X) Sum += Scene.TruthAt(X, Y);
    }
    EXPECT_NEAR(std::stod(Line[6]), Sum / 8000, Row / 2 + 0.005);
  }
}

// The range printed beside the bar changes twice, the overlay is off for
// frames 4 and 5 and comes back 12 pixels lower at frame 8.
void Vary(int Index, ThermalVideo::TFrameLayout& At) {
  if (Index >= 3) At.Top = 36, At.Bottom = 22;
  if (Index >= 7) At.Top = 44, At.Bottom = 26;
  if (Index >= 8) At.BarDown = 12;
  if (Index == 4 || Index == 5) At.WithBar = false;
}

double TruthMean(const ThermalScene::TScene& Scene) {
  double Sum = 0;
  for (int Y = 20; Y < 100; ++Y) {
    for (int X = 20; X < 120; ++X) Sum += Scene.TruthAt(X, Y);
  }
  return Sum / 8000;
}

// Each frame read is read against its own bar and range: the frames
// without a bar are reported and left out, never read against the bar
// before them; the bar is looked for again only where it is no longer at
// its place, and the numbers are read again only where they changed or the
// bar moved. (Lossless: the recogniser does not read the pixel font's
// figures once a lossy encoder has blurred them.)
TEST_F(TVideoCli, TheBarAndTheRangeAreFollowedFromFrameToFrame) {
  const std::string Video = Write("moving.mkv", Recipe("ffv1", "matroska"), 12, Vary);
  const TCommandResult Result = RunProgram({"--bar", "auto", "--range", "auto", "--region", "20,20,100,80", "--json", Video});
  EXPECT_EQ(Result.ExitCode, 1) << Result.Err;
  for (const char* Frame : {"frame 4 (0.400 s)", "frame 5 (0.500 s)"}) {
    EXPECT_THAT(Result.Err, HasSubstr("moving.mkv: " + std::string(Frame) + " left out: the bar is no longer at " +
                                      BarStrip() + " and no colour bar was found on the frame\n"));
  }
  const nlohmann::json Document = nlohmann::json::parse(Result.Out);
  const nlohmann::json& Read = Document["videos"][0];
  ASSERT_EQ(Read["frames"].size(), 10u) << Result.Err;
  ASSERT_EQ(Read["left_out"].size(), 2u);
  EXPECT_EQ(Read["left_out"][0]["frame"], 4);
  EXPECT_EQ(Read["left_out"][1]["frame"], 5);
  EXPECT_EQ(Read["left_out"][1]["why"], "bar_gone");
  for (const nlohmann::json& One : Read["frames"]) {
    const int Index = One["frame"];
    SCOPED_TRACE(Index);
    ThermalVideo::TFrameLayout At = Layout;
    Vary(Index, At);
    EXPECT_EQ(One["top"], At.Top);
    EXPECT_EQ(One["bottom"], At.Bottom);
    At.Phase = 2 * M_PI * Index / 12;
    EXPECT_NEAR(One["regions"][0]["mean"].get<double>(), TruthMean(ThermalVideo::MakeFrame(At)),
                (At.Top - At.Bottom) / 95 / 2);
  }
  // The first frame, frames 4 and 5, and the move at frame 8; frame 6 has
  // its bar back where it was.
  EXPECT_EQ(Read["bar_searches"], 4);
  // The first frame, the changes at frames 3 and 7, and the move.
  EXPECT_EQ(Read["range_reads"], 4);
}

// A frame's numbers are taken in a unit as a picture's are: the one printed
// with them, else the unit given, checked against the frame's, else the
// frame's (the scale's heading). Where none says one the frames are left
// out with what to give, as a picture fails; they were once read as if
// printed in the run's unit, a camera's °F as °C.
TEST_F(TVideoCli, AFramesNumbersAreTakenInAUnitAsAPicturesAre) {
  const double Top = (Layout.Top - 32) * 5 / 9, Bottom = (Layout.Bottom - 32) * 5 / 9;
  const struct {
    const char* Name;
    const char* Printed;
    std::vector<std::string> Given;
    std::string LeftOut;  // each frame's reason, "" where the frames are read
  } Cases[] = {
      {"none printed, none given", "", {},
       "the numbers beside the bar carry no unit and the picture prints none: give --printed-unit C or F"},
      {"none printed, F given", "", {"--printed-unit", "F"}, ""},
      {"F printed", "°F", {}, ""},
      {"C printed, F given", "°C", {"--printed-unit", "F"},
       "--printed-unit F: the picture prints its temperatures in °C (\"°C\" at 294,26,22,14)"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Layout.Unit = Case.Printed;
    const std::string Video = Write("units.mkv", Recipe("ffv1", "matroska"), 3);
    std::vector<std::string> Arguments{"--bar", "auto", "--range", "auto", "--json", Video};
    Arguments.insert(Arguments.begin(), Case.Given.begin(), Case.Given.end());
    const TCommandResult Result = RunProgram(Arguments);
    const nlohmann::json Read = nlohmann::json::parse(Result.Out)["videos"][0];
    if (!Case.LeftOut.empty()) {
      EXPECT_EQ(Result.ExitCode, 1);
      EXPECT_EQ(Read["frames"].size(), 0u);
      ASSERT_EQ(Read["left_out"].size(), 3u);
      EXPECT_EQ(Read["left_out"][2]["why"], "no_unit");
      EXPECT_EQ(Read["left_out"][2]["reason"], Case.LeftOut);
      EXPECT_THAT(Result.Err, HasSubstr("units.mkv: frame 0 (0.000 s) left out: " + Case.LeftOut + "\n"));
      continue;
    }
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    ASSERT_EQ(Read["frames"].size(), 3u);
    for (const nlohmann::json& One : Read["frames"]) {
      EXPECT_DOUBLE_EQ(One["top"].get<double>(), Top);
      EXPECT_DOUBLE_EQ(One["bottom"].get<double>(), Bottom);
    }
  }
}

// The same through libx264 with the range given: the bar is followed as
// its colours come out of a lossy encoder.
TEST_F(TVideoCli, TheBarIsFollowedThroughALossyEncoder) {
  const std::string Video = Write("moving.mp4", Recipe("libx264", "mp4"), 12, [](int Index, ThermalVideo::TFrameLayout& At) {
    Vary(Index, At);
    At.Top = 37, At.Bottom = 24;
  });
  const TCommandResult Result = RunProgram({"--bar", "auto", "--region", "20,20,100,80", "--json", Video});
  EXPECT_EQ(Result.ExitCode, 1) << Result.Err;
  const nlohmann::json Read = nlohmann::json::parse(Result.Out)["videos"][0];
  ASSERT_EQ(Read["left_out"].size(), 2u);
  EXPECT_EQ(Read["left_out"][0]["frame"], 4);
  EXPECT_EQ(Read["left_out"][1]["frame"], 5);
  EXPECT_EQ(Read["left_out"][1]["why"], "bar_gone");
  ASSERT_EQ(Read["frames"].size(), 10u) << Result.Err;
  EXPECT_EQ(Read["bar_searches"], 4);
  for (const nlohmann::json& One : Read["frames"]) {
    const int Index = One["frame"];
    SCOPED_TRACE(Index);
    // The mean of errors that each stay within libx264's bound (about
    // three rows, tests/video) and mostly cancel: within one row.
    EXPECT_NEAR(One["regions"][0]["mean"].get<double>(), TruthMean(Frame(Index)), Row);
  }
}

TEST_F(TVideoCli, GridsStackInOneNpyOrGoOneFilePerFrame) {
  const std::string Video = Write("scene.mkv", Recipe("ffv1", "matroska"), 4);
  ASSERT_EQ(RunProgram({"--bar", BarBox(), "--grid", Path("stack.npy"), "--region", "0,0,10,10", Video}).ExitCode, 0);
  std::ifstream In(Path("stack.npy"), std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  ASSERT_GE(Bytes.size(), 128u);
  EXPECT_THAT(Bytes.substr(0, 128), HasSubstr("{'descr': '<f4', 'fortran_order': False, 'shape': (4, 240, 320), }"));
  EXPECT_EQ(Bytes[127], '\n');
  EXPECT_EQ(Bytes.size(), 128u + 4u * 240 * 320 * 4);
  // Frame 2's value at 60,120 where the stack holds it.
  float Value = 0;
  std::memcpy(&Value, Bytes.data() + 128 + ((2 * 240 + 120) * 320 + 60) * 4, 4);
  EXPECT_NEAR(Value, Frame(2, 4).TruthAt(60, 120), Row / 2 + 1e-4);

  ASSERT_EQ(RunProgram({"--bar", BarBox(), "--grid", Path("grids"), "--grid-format", "npy", "--every", "2", Video}).ExitCode, 0);
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Path("grids"))) Names.push_back(Entry.path().filename());
  std::sort(Names.begin(), Names.end());
  EXPECT_THAT(Names, ElementsAre("scene-frame-000000.npy", "scene-frame-000002.npy"));
}

TEST_F(TVideoCli, ThePlotIsAPngOfTheRegionsOverTime) {
  const std::string Video = Write("scene.mkv", Recipe("ffv1", "matroska"), 6);
  const TCommandResult Result = RunProgram({"--bar", BarBox(), "--region", "20,20,100,80", "--plot", Path("series.png"), Video});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  std::ifstream In(Path("series.png"), std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  ASSERT_GT(Bytes.size(), 24u);
  EXPECT_EQ(Bytes.substr(1, 3), "PNG");
}

// The first frame and the hottest, one above the other beside their grids:
// the PNG is the preview of a picture twice the frame's height.
TEST_F(TVideoCli, ThePreviewShowsTheFirstAndTheHottestFrame) {
  const std::string Video = Write("scene.mkv", Recipe("ffv1", "matroska"), 12);
  const TCommandResult Result =
      RunProgram({"--bar", BarBox(), "--region", "200,20,90,200", "--preview", Path("preview.png"), "--json", Video});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const nlohmann::json Read = nlohmann::json::parse(Result.Out)["videos"][0];
  ASSERT_TRUE(Read.contains("preview"));
  EXPECT_EQ(Read["preview"]["first"], 0);
  const int Hottest = Read["preview"]["hottest"];
  double Highest = -1, HighestFirst = 0;
  int Expected = 0;
  for (const nlohmann::json& One : Read["frames"]) {
    const double Max = One["regions"][0]["max"];
    if (One["frame"] == 0) HighestFirst = Max;
    if (Max > Highest) Highest = Max, Expected = One["frame"];
  }
  EXPECT_GT(Highest, HighestFirst) << "the scene has a hotter frame than its first";
  EXPECT_EQ(Hottest, Expected);
  std::ifstream In(Path("preview.png"), std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  ASSERT_GT(Bytes.size(), 24u);
  const auto Big = [&Bytes](std::size_t At) {
    return (static_cast<unsigned char>(Bytes[At]) << 24) | (static_cast<unsigned char>(Bytes[At + 1]) << 16) |
           (static_cast<unsigned char>(Bytes[At + 2]) << 8) | static_cast<unsigned char>(Bytes[At + 3]);
  };
  EXPECT_GE(static_cast<int>(Big(20)), 2 * 240);  // IHDR's height
}

TEST_F(TVideoCli, FramesAreChosenByCountTimeStartAndEnd) {
  const std::string Video = Write("scene.mkv", Recipe("ffv1", "matroska"), 20);
  const struct {
    std::vector<std::string> Options;
    std::vector<std::string> Frames;
  } Cases[] = {
      {{"--every", "4"}, {"0", "4", "8", "12", "16"}},
      {{"--every", "0.75s"}, {"0", "8", "15"}},
      {{"--start", "0.5", "--end", "0:00.8"}, {"5", "6", "7", "8"}},
      {{"--every", "3", "--start", "1s"}, {"10", "13", "16", "19"}},
  };
  for (const auto& Case : Cases) {
    std::vector<std::string> Arguments{"--bar", BarBox(), "--at", "10,10", Video};
    Arguments.insert(Arguments.end(), Case.Options.begin(), Case.Options.end());
    const TCommandResult Result = RunProgram(Arguments);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    std::vector<std::string> Frames;
    const auto Lines = CsvLines(Result.Out);
    for (std::size_t I = 1; I < Lines.size(); ++I) Frames.push_back(Lines[I][0]);
    EXPECT_EQ(Frames, Case.Frames) << Case.Options[0];
  }
}

// Matched on one thread or four, the series is the same to the last digit.
TEST_F(TVideoCli, TheJobsChangeNothingButTheSpeed) {
  const std::string Video = Write("scene.mp4", Recipe("libx264", "mp4"), 16);
  const std::vector<std::string> Arguments{"--bar", "auto", "--top", "37", "--bottom", "24",
                                          "--region", "20,20,100,80", "--at", "60,60", Video};
  std::vector<std::string> One = Arguments, Four = Arguments;
  One.insert(One.end(), {"--jobs", "1"});
  Four.insert(Four.end(), {"--jobs", "4"});
  const TCommandResult A = RunProgram(One), B = RunProgram(Four);
  ASSERT_EQ(A.ExitCode, 0) << A.Err;
  EXPECT_EQ(A.Out, B.Out);
  EXPECT_EQ(CsvLines(A.Out).size(), 17u);
}

// Without a grid or a preview only the pixels read are converted: the
// regions, the points, the bar's cut and the printed numbers' boxes. The
// readings are those of the run that converts whole frames for its grid,
// through the bar's moves and the range's changes, on one thread and on
// several.
TEST_F(TVideoCli, ReadingWhatIsAskedGivesTheWholeFramesReadings) {
  struct TCase {
    const char* Name;
    TVideoRecipe Recipe;
    std::vector<std::string> Range;
  };
  const TCase Cases[] = {
      {"moving.mkv", Recipe("ffv1", "matroska"), {"--range", "auto"}},
      {"moving.mp4", Recipe("libx264", "mp4"), {"--top", "37", "--bottom", "24"}},
      {"moving.avi", Recipe("mjpeg", "avi"), {"--top", "37", "--bottom", "24", "--calibrate", "100,110=30"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Video = Write(Case.Name, Case.Recipe, 12, Vary);
    for (const char* Jobs : {"1", "3"}) {
      std::vector<std::string> Arguments{"--bar", "auto", "--region", "20,20,100,80", "--region", "150,200,33,7",
                                         "--at", "3,3", "--at", "319,239", "--json", "--jobs", Jobs, Video};
      Arguments.insert(Arguments.begin(), Case.Range.begin(), Case.Range.end());
      std::vector<std::string> WithGrid = Arguments;
      WithGrid.insert(WithGrid.begin(), {"--grid", Path("stack.npy")});
      const TCommandResult Asked = RunProgram(Arguments), Whole = RunProgram(WithGrid);
      ASSERT_EQ(Asked.ExitCode, 1) << Asked.Err;  // the frames without a bar
      EXPECT_EQ(Asked.Err, Whole.Err);
      nlohmann::json A = nlohmann::json::parse(Asked.Out)["videos"][0];
      nlohmann::json B = nlohmann::json::parse(Whole.Out)["videos"][0];
      B.erase("grid");
      EXPECT_EQ(A, B);
      EXPECT_EQ(A["frames"].size(), 10u);
    }
  }
}

TEST_F(TVideoCli, ProgressIsCountedInFramesOnATerminal) {
  const std::string Video = Write("scene.mkv", Recipe("ffv1", "matroska"), 4);
  const TCommandResult Result = RunProgram({"--bar", BarBox(), "--at", "10,10", Video}, TErrTo::Terminal);
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_THAT(Result.Err, HasSubstr("4/4 frames"));
}

// A recording cut short is read up to the cut with a warning saying where;
// a file that is no video is named with the reader's words; neither stops
// the other videos of the run.
TEST_F(TVideoCli, BadVideosAreReportedAndTheRunGoesOn) {
  const std::string Whole = Write("whole.mkv", Recipe("ffv1", "matroska"), 12);
  std::ifstream In(Whole, std::ios::binary);
  std::vector<char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  Bytes.resize(Bytes.size() * 2 / 3);
  const std::string Cut = Path("cut.mkv");
  std::ofstream(Cut, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  const std::string Zeros = Folder.Write("zeros.mp4", std::vector<std::uint8_t>(2048, 0));
  const TCommandResult Result = RunProgram({"--bar", BarBox(), "--at", "10,10", Cut, Zeros, Whole});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_THAT(Result.Err, HasSubstr("cut.mkv: warning: the file ends early after frame "));
  EXPECT_THAT(Result.Err, HasSubstr("zeros.mp4: not a video file, or its header is damaged or cut short (Invalid data "
                                    "found when processing input)\n"));
  const auto Lines = CsvLines(Result.Out);
  ASSERT_GT(Lines.size(), 13u);
  EXPECT_EQ(Lines[0][0], "video");
  int FromWhole = 0, FromCut = 0;
  for (const auto& Line : Lines) {
    FromWhole += Line[0] == Whole;
    FromCut += Line[0] == Cut;
  }
  EXPECT_EQ(FromWhole, 12);
  EXPECT_GT(FromCut, 3);
  EXPECT_LT(FromCut, 12);
}

// A folder stands for its videos as for its pictures: those of a video's
// name, in name order, other files left alone. One that holds both is read
// as the two named together are, which is a usage error.
TEST_F(TVideoCli, AFolderOfVideosReadsItsVideosInNameOrder) {
  const std::filesystem::path Videos = Folder.Path() / "flights";
  std::filesystem::create_directory(Videos);
  ThermalVideo::WriteVideo((Videos / "b.MKV").string(), Recipe("ffv1", "matroska"), Layout, 3);
  ThermalVideo::WriteVideo((Videos / "a.avi").string(), Recipe("mjpeg", "avi"), Layout, 2);
  std::ofstream(Videos / "notes.txt") << "not read\n";
  const TCommandResult Result = RunProgram({"--bar", BarBox(), "--top", "37", "--bottom", "24", "--at", "10,10", Videos.string()});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  std::vector<std::string> Read;
  for (const auto& Line : CsvLines(Result.Out)) Read.push_back(Line[0] + " " + Line[1]);
  const std::string A = (Videos / "a.avi").string(), B = (Videos / "b.MKV").string();
  EXPECT_THAT(Read, ElementsAre("video frame", A + " 0", A + " 1", B + " 0", B + " 1", B + " 2"));

  Folder.Write("flights/still.png", {});
  const TCommandResult Mixed = RunProgram({"--bar", BarBox(), "--at", "10,10", Videos.string()});
  EXPECT_EQ(Mixed.ExitCode, 2);
  EXPECT_THAT(Mixed.Err, HasSubstr((Videos / "still.png").string() + ": pictures and videos are read in runs of their own"));
}

TEST_F(TVideoCli, OptionsThatDoNotFitVideosAreUsageErrors) {
  const std::string Video = Write("scene.mkv", Recipe("ffv1", "matroska"), 2);
  const std::string Picture = Folder.Write("still.png", {});
  const struct {
    std::vector<std::string> Arguments;
    const char* Message;
  } Cases[] = {
      {{"--grid", Path("x.csv")}, "a video's grids stack in one .npy file"},
      {{"--plot", Path("x.jpg")}, "the plot is a PNG: give PATH.png"},
      {{"--start", "2", "--end", "1"}, "--end must be after --start"},
      {{"--preview", Path("p.jpg")}, "the preview is a PNG: give PATH.png"},
      {{"--every", "0"}, "expected a frame count like 5 or a time step like 0.5s, got '0'"},
  };
  for (const auto& Case : Cases) {
    std::vector<std::string> Arguments{"--bar", BarBox(), Video};
    Arguments.insert(Arguments.end(), Case.Arguments.begin(), Case.Arguments.end());
    const TCommandResult Result = RunProgram(Arguments);
    EXPECT_EQ(Result.ExitCode, 2) << Case.Message;
    EXPECT_THAT(Result.Err, HasSubstr(Case.Message));
  }
}

}  // namespace
