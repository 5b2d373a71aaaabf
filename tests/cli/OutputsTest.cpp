// The files the program writes: grids that read back as the readings, the
// preview, the colour map, and where each goes with one picture and with
// several.
#include <tiffio.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "CliFixture.h"
#include "../outputs/OutputTesting.h"
#include "cli/Found.h"
#include "cli/Options.h"
#include "graphics/Bitmap.h"
#include "graphics/PNGImage.h"
#include "readings/Bar.h"
#include "readings/Grid.h"
#include "readings/Picture.h"
#include "readings/RowTemperatures.h"

namespace {

using ::testing::HasSubstr;

// Stands for a run without --max-distance; the tests tell the two kinds of run apart with
// std::isfinite.
constexpr double Unlimited = std::numeric_limits<double>::infinity();

// A file that cannot be opened gives an empty vector rather than an error, so a missing output
// shows up in the comparison that follows.
std::vector<std::uint8_t> Bytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Flattens the rows into one list. A value is stored when its comma or newline arrives, so the
// last row must end in a newline to be counted. An empty field is a pixel without a reading:
// "36.50,,24.00\n" gives 36.5, NaN, 24.
std::vector<float> ReadCsv(const std::string& Path) {
  std::vector<float> Values;
  const std::vector<std::uint8_t> Text = Bytes(Path);
  std::string Field;
  for (const std::uint8_t Byte : Text) {
    if (Byte == ',' || Byte == '\n') {
      Values.push_back(Field.empty() ? std::numeric_limits<float>::quiet_NaN() : std::stof(Field));
      Field.clear();
    } else {
      Field += static_cast<char>(Byte);
    }
  }
  return Values;
}

// Called only after the run's exit code has been asserted, because the header length is taken
// straight from the file.
std::vector<float> ReadNpy(const std::string& Path) {
  const std::vector<std::uint8_t> File = Bytes(Path);
  // Ten bytes come before the header text: the magic, the version and a little-endian 16-bit
  // length. Length bytes 118 and 0 put the first value at byte 128.
  const std::size_t Header = 10 + (File[8] | File[9] << 8);
  std::vector<float> Values((File.size() - Header) / 4);
  // The data is copied as it lies in the file, so it must be 32-bit floats in the byte order of
  // the machine running the test.
  std::memcpy(Values.data(), File.data() + Header, Values.size() * 4);
  return Values;
}

// A file that does not open gives an empty list, which SameBits then refuses because the sizes
// differ.
std::vector<float> ReadTiff(const std::string& Path) {
  std::vector<float> Values;
  TIFF* Tiff = TIFFOpen(Path.c_str(), "r");
  if (Tiff == nullptr) return Values;
  std::uint32_t Width = 0, Height = 0;
  TIFFGetField(Tiff, TIFFTAG_IMAGEWIDTH, &Width);
  TIFFGetField(Tiff, TIFFTAG_IMAGELENGTH, &Height);
  // One scanline fills exactly this buffer when the image has a single 32-bit float sample per
  // pixel.
  std::vector<float> Row(Width);
  for (std::uint32_t Y = 0; Y < Height; ++Y) {
    TIFFReadScanline(Tiff, Row.data(), Y, 0);
    Values.insert(Values.end(), Row.begin(), Row.end());
  }
  TIFFClose(Tiff);
  return Values;
}

// What the tool must have written: the library's grid of the same picture.
std::vector<float> ExpectedGrid(const std::string& Picture, const std::string& BarBox, double MaxDistance) {
  const TLoadedPicture Read = LoadPicture(Picture);
  const TPixelBox Box = *ParseBox(BarBox);
  const TBar Bar = CutCheckedBar(Read.Raster, Box, CheckGivenBar(Read.Raster, Box), HotEndOf(AxisOf(Box), false));
  // Counted after the cut, so rows trimmed from the ends are not included and the two temperatures
  // below sit on the first and last rows that remain.
  const int Rows = static_cast<int>(Bar.Colors.size());
  TMatchOptions Options;
  Options.MaxDistance = MaxDistance;
  // 37 and 24 are fixed here, so the result is comparable only with runs given --top 37 and
  // --bottom 24.
  const TBarMatcher Matcher(Bar.Colors, RowTemperatures(Rows, {{0, 37}, {Rows - 1, 24}}), Options);
  TColorValues Values(Matcher);
  return ReadGrid(Values, Read.Raster);
}

// The CSV's two decimals, as the writer rounds.
float AsCsv(float Value) {
  if (std::isnan(Value)) return Value;
  char Text[32];
  // to_chars writes no terminating zero, hence the string built up to End. 36.456 becomes "36.46",
  // and reading that text back with stof, as ReadCsv does, gives the same float bit for bit.
  const auto End = std::to_chars(Text, Text + sizeof Text, Value, std::chars_format::fixed, 2).ptr;
  return std::stof(std::string(Text, End));
}

// Two NaNs count as equal whatever their payload, since a CSV's empty field cannot carry one.
// Other values must match in every bit, so 0.0 and -0.0 differ and no tolerance hides a rounding
// error.
bool SameBits(const std::vector<float>& A, const std::vector<float>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    if (std::isnan(A[I]) != std::isnan(B[I])) return false;
    if (!std::isnan(A[I]) && std::bit_cast<std::uint32_t>(A[I]) != std::bit_cast<std::uint32_t>(B[I])) return false;
  }
  return true;
}

class CliOutputs : public TCliTest {};

TEST_F(CliOutputs, GridsOfEveryKindReadBackAsTheReadings) {
  // The first pass sets no limit; the second leaves colours too far from the bar without a
  // reading, which exercises the missing values of each format.
  for (const double MaxDistance : {Unlimited, 10.0}) {
    const std::vector<float> Expected = ExpectedGrid(Jpeg, BarBox, MaxDistance);
    std::vector<float> Rounded;
    for (const float Value : Expected) Rounded.push_back(AsCsv(Value));
    if (std::isfinite(MaxDistance)) {
      // Guards the second pass: without plenty of NaNs in the expected grid, it would say nothing
      // about how missing values are written.
      EXPECT_GT(std::count_if(Expected.begin(), Expected.end(), [](float V) { return std::isnan(V); }), 1000);
    }
    std::vector<std::string> Arguments = {"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "100,120", "--json", Jpeg};
    if (std::isfinite(MaxDistance)) Arguments.insert(Arguments.end(), {"--max-distance", "10"});
    // The upper-case TIFF checks that neither the longer spelling nor the letter case of an
    // extension matters.
    for (const char* Name : {"grid.csv", "grid.npy", "grid.tif", "grid.TIFF"}) {
      SCOPED_TRACE(Name);
      const std::string Grid = Path(Name);
      std::vector<std::string> With = Arguments;
      With.insert(With.end(), {"--grid", Grid});
      const TCommandResult Result = Run(With);
      ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
      // From here to the end of the loop body this name hides the fixture's Run, so the command
      // has to be run before it.
      const nlohmann::json Run = nlohmann::json::parse(Result.Out);
      EXPECT_EQ(Run["pictures"][0]["grid"], Grid);
      // The last three characters are enough to pick a reader: "csv" and "npy" are tested for, and
      // both "tif" and "IFF" fall through to ReadTiff.
      const std::string Kind = Grid.substr(Grid.size() - 3);
      const std::vector<float> Back = Kind == "csv" ? ReadCsv(Grid) : Kind == "npy" ? ReadNpy(Grid) : ReadTiff(Grid);
      EXPECT_TRUE(SameBits(Back, Kind == "csv" ? Rounded : Expected));
      // The point's reading is the grid's value there.
      const nlohmann::json& Point = Run["pictures"][0]["points"][0];
      // A point without a reading is null in the JSON, so there is no number to compare.
      if (!Point["temperature"].is_null()) {
        // The grid is stored row by row, 320 values to a row, so point 100,120 is at 120 * 320 +
        // 100 = 38500. The JSON number is a double and is narrowed to the grid's float before
        // comparing.
        EXPECT_EQ(Expected[120 * 320 + 100], static_cast<float>(Point["temperature"].get<double>()));
      }
    }
  }
}

TEST_F(CliOutputs, FoldersOfGridsAndPreviewsHoldOneFilePerPicture) {
  const std::string Other = Path("other.png");
  std::filesystem::copy_file(Png, Other);
  const TCommandResult Result =
      Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--grid", Path("grids"), "--grid-format", "npy", "--preview", Path("previews"), Png, Other});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  // Each file takes its picture's name with the extension of the chosen format, so scene.png gives
  // scene.npy. Both pictures have the same content, hence the same expected grid.
  EXPECT_TRUE(SameBits(ReadNpy(Path("grids/scene.npy")), ExpectedGrid(Png, BarBox, Unlimited)));
  EXPECT_TRUE(SameBits(ReadNpy(Path("grids/other.npy")), ExpectedGrid(Png, BarBox, Unlimited)));
  for (const char* Preview : {"previews/scene.png", "previews/other.png"}) {
    TPNGImage Image;
    Image.LoadFromFile(Path(Preview));
    // Only lower bounds are checked: a preview must be more than twice as wide as its picture and
    // at least as tall.
    EXPECT_GT(Image.Width(), 2 * Scene.Width) << Preview;
    EXPECT_GE(Image.Height(), Scene.Height) << Preview;
  }
}

// Exit code 2 marks arguments refused as such, while 1 marks a picture whose output could not be
// written. The clash case works because the PNG and the JPEG share the stem "scene", so both would
// become grids/scene.csv.
TEST_F(CliOutputs, OutputNamesThatCannotWorkAreUsageErrorsAndAFailedWriteFailsThePicture) {
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Err;
  } Cases[] = {
      {{"--grid", Path("grid.txt"), Png}, 2, "--grid " + Path("grid.txt") + ": the file name must end in .csv, .npy, .tif or .tiff"},
      {{"--preview", Path("preview.bmp"), Png}, 2, "--preview " + Path("preview.bmp") + ": the file name must end in .png"},
      {{"--grid", Png, Png, Jpeg}, 2, "--grid " + Png + ": with several pictures this must be a folder"},
      {{"--grid-format", "bmp", Png}, 2, "--grid-format: bmp not in {csv,npy,tif}"},
      {{"--grid", Path("grid.csv"), "--grid-format", "npy", Png}, 2,
       "--grid-format npy: the grid " + Path("grid.csv") + " is one file, of the kind its extension says"},
      {{"--grid", Path("grids"), Png, Jpeg}, 2,
       "--grid: " + Png + " and " + Jpeg + " would both be written to " + Path("grids") + "/scene.csv"},
      {{"--grid", Path("nowhere/grid.csv"), Png}, 1,
       Png + ": Cannot create file \"" + Path("nowhere/grid.csv") + "\". No such file or directory"},
  };
  for (const auto& Case : Cases) {
    // These arguments are valid by themselves, so the failure comes from what each case adds.
    std::vector<std::string> Arguments = {"--bar", BarBox, "--top", "37", "--bottom", "24"};
    Arguments.insert(Arguments.end(), Case.Arguments.begin(), Case.Arguments.end());
    const TCommandResult Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Case.Err;
    EXPECT_THAT(Result.Err, HasSubstr(Case.Err));
  }
}

TEST_F(CliOutputs, AnOutputThatWouldReplaceAFileTheRunReadsIsAUsageErrorNamingBoth) {
  namespace fs = std::filesystem;
  const fs::path Pictures = Folder.Path() / "pictures";
  fs::create_directory(Pictures);
  for (const char* Name : {"a.png", "b.png"}) fs::copy_file(Png, Pictures / Name);
  fs::copy_file(Bmp, Pictures / "c.bmp");
  const std::string A = (Pictures / "a.png").string();
  // The links give the same files other names, so a check that compared only the text of the paths
  // would let these cases through.
  fs::create_hard_link(Bmp, Path("hard.bmp"));
  fs::create_symlink(Png, Path("link.csv"));
  fs::create_symlink(Pictures, Path("alias"));
  fs::create_hard_link(ColorMap, Path("map-link.png"));
  // The ".." stays in the text, so this differs from A as a string yet names the same file.
  const std::string Twice = Folder.Path().string() + "/pictures/../pictures/a.png";
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Err;
  } Cases[] = {
      {"a preview folder that is the picture folder", {"--bar", BarBox, "--preview", Pictures, Pictures},
       "--preview " + A + ": this would write over the picture " + A + ", which the run reads; give --preview another folder"},
      {"the picture as its own preview", {"--bar", BarBox, "--preview", Png, Png},
       "--preview " + Png + ": this would write over the picture " + Png + ", which the run reads; give --preview another file name"},
      {"another spelling of its folder", {"--bar", BarBox, "--preview", Twice, A},
       "--preview " + Twice + ": this would write over the picture " + A + ", which the run reads (they are the same file)"},
      {"a folder reached through a link", {"--bar", BarBox, "--preview", Path("alias/a.png"), A},
       "--preview " + Path("alias/a.png") + ": this would write over the picture " + A},
      {"a grid that is a link to the picture", {"--bar", BarBox, "--grid", Path("link.csv"), Png},
       "--grid " + Path("link.csv") + ": this would write over the picture " + Png + ", which the run reads (they are the same file); give --grid another file name"},
      {"a preview that is a hard link to the colour map", {"--colormap", ColorMap, "--preview", Path("map-link.png"), Png},
       "--preview " + Path("map-link.png") + ": this would write over the --colormap " + ColorMap + ", which the run reads (they are the same file)"},
      {"detect's preview folder", {"detect", "--preview", Pictures, Pictures},
       "--preview " + A + ": this would write over the picture " + A},
      {"a colour map written over its picture", {"colormap", Bmp, "--bar", BarBox, "-o", Bmp},
       "-o " + Bmp + ": this would write over the picture " + Bmp + ", which the run reads; give -o another file name"},
      {"a colour map written over a hard link of its picture", {"colormap", Bmp, "--bar", BarBox, "-o", Path("hard.bmp")},
       "-o " + Path("hard.bmp") + ": this would write over the picture " + Bmp + ", which the run reads (they are the same file)"},
  };
  // Holds the contents of the files at risk together with the folder's entries, so both an
  // overwritten input and a stray new output would show.
  const auto Snapshot = [&] {
    std::vector<std::vector<std::uint8_t>> Files;
    for (const std::string& File : {Png, Bmp, ColorMap, A, (Pictures / "b.png").string()}) Files.push_back(Bytes(File));
    return std::pair(Files, OutputTesting::Entries(Folder.Path()));
  };
  // Taken after all copies and links are made, since these change the folder too.
  const auto Before = Snapshot();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TCommandResult Result = Run(Case.Arguments);
    EXPECT_EQ(Result.ExitCode, 2) << Result.Err;
    EXPECT_THAT(Result.Err, HasSubstr("thermal-grid: " + Case.Err));
    EXPECT_EQ(Result.Out, "");
    // Compared after every case: a refused run must stop before it writes anything.
    EXPECT_TRUE(Snapshot() == Before);
  }
  // Beside its pictures, an output of another kind is no replacement.
  const TCommandResult Beside = Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--preview", Pictures, (Pictures / "c.bmp").string()});
  // The preview of c.bmp is named c.png, which is none of the files already in that folder.
  EXPECT_EQ(Beside.ExitCode, 0) << Beside.Err;
}

TEST_F(CliOutputs, AColourMapCutFromAPictureReadsAsItsBar) {
  const std::string Map = Path("map.bmp");
  const TCommandResult Made = Run({"colormap", Png, "--bar", BarBox, "-o", Map});
  ASSERT_EQ(Made.ExitCode, 0) << Made.Err;
  // The counts add up: 100 rows cut, less 2 at each end, leaves the 96 that the map must hold.
  EXPECT_EQ(Made.Out, Map + ": 96 rows from the bar " + BarBox + " of " + Png +
                          " (100 rows cut, 2 trimmed at the hot end, 2 at the cold end: a jump of 127 at the hot end,"
                          " a jump of 128 at the cold end (the bar's median step is 13))\n");
  TBitmap Bitmap;
  Bitmap.LoadFromFile(Map);
  // An assertion rather than an expectation, because the loop below reads a pixel from each of the
  // 96 rows.
  ASSERT_EQ(Bitmap.Height(), 96);
  for (int Row = 0; Row < 96; ++Row) EXPECT_EQ(Bitmap.Pixel(1, Row), Scene.Palette[static_cast<std::size_t>(Row)]);
  // The map must give the same readings as the bar it was cut from. This has to run before the map
  // is written again with fewer rows.
  const TCommandResult ByMap = Run({"--colormap", Map, "--top", "37", "--bottom", "24", "--at", "100,120", "--at", "12,200", Png});
  const TCommandResult ByBar = Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "100,120", "--at", "12,200", Png});
  // Keeps the output up to and including its first blank line, so only the part with the points is
  // compared and whatever follows may differ between the two runs.
  const auto Points = [](const std::string& Out) { return Out.substr(0, Out.find("\n\n") + 2); };
  EXPECT_EQ(Points(ByMap.Out), Points(ByBar.Out));

  ASSERT_EQ(Run({"colormap", Png, "--bar", BarBox, "-o", Map, "--rows", "40"}).ExitCode, 0);
  Bitmap.LoadFromFile(Map);
  EXPECT_EQ(Bitmap.Height(), 40);
  // Going from 96 rows to 40 must keep the end colours exactly, because --top and --bottom give
  // their temperatures to the ends.
  EXPECT_EQ(Bitmap.Pixel(1, 0), Scene.Palette.front());
  EXPECT_EQ(Bitmap.Pixel(1, 39), Scene.Palette.back());

  // The box starts at column 310 and is 20 wide, so it would reach 330 in a picture 320 wide. That
  // depends on the picture, so the exit code is 1 and not the 2 of a usage error.
  const TCommandResult Outside = Run({"colormap", Png, "--bar", "310,0,20,20", "-o", Map});
  EXPECT_EQ(Outside.ExitCode, 1);
  EXPECT_EQ(Outside.Err, "thermal-grid: " + Png + ": --bar 310,0,20,20: the box is not inside the picture (320 x 240)\n");
  // Leaving out -o, or asking for a single row, is refused as a usage error.
  EXPECT_EQ(Run({"colormap", Png, "--bar", BarBox}).ExitCode, 2);
  EXPECT_EQ(Run({"colormap", Png, "--bar", BarBox, "-o", Map, "--rows", "1"}).ExitCode, 2);
}

}  // namespace
