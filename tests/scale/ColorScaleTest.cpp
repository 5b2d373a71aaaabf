#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/BmpWriter.h"
#include "support/TempFolder.h"
#include "graphics/Errors.h"
#include "scale/ColorScale.h"

namespace {

// The five-entry scale: white, yellow, orange, purple, black.
const std::vector<TColor> FiveColors = {0x00FFFFFF, 0x0000FEFF, 0x000080FF, 0x00800080,
                                        0x00000000};

TColorScale MakeScale(std::vector<TColor> Colors) {
  TColorScale Scale;
  Scale.MinTemperature = 24;
  Scale.MaxTemperature = 37;
  Scale.ScaleColors = std::move(Colors);
  return Scale;
}

struct TQueryCase {
  TColor Query;
  std::int32_t Expected;
};

TEST(FindNearestColor, MatchesTheFiveEntryScale) {
  const TColorScale Scale = MakeScale(FiveColors);
  const TQueryCase Cases[] = {
      {0x0000BFFF, 1},                       // rows 1 and 2 tie at 3969: the lower row
      {0x7F800080, 3},                       // the top byte is ignored: distance 0
      {static_cast<TColor>(0xFFFFFFFF), 0},  // compares as white
      {0x00102030, 4},
      {0x000080FF, 2},
      {static_cast<TColor>(0x80000000), 4},  // only the low three bytes count: black
  };
  for (const TQueryCase& Case : Cases) {
    EXPECT_EQ(Scale.FindNearestColor(Case.Query), Case.Expected) << std::hex << Case.Query;
  }
}

TEST(FindNearestColor, IgnoresTheTopByteOfEntries) {
  const TColorScale Scale = MakeScale({0x00000000, static_cast<TColor>(0xFF800080), 0x00FFFFFF});
  EXPECT_EQ(Scale.FindNearestColor(0x00800080), 1);
}

TEST(FindNearestColor, KeepsTheFirstOfEqualEntries) {
  const TColorScale Scale = MakeScale({0x00000010, 0x00FFFFFF, 0x00FFFFFF, 0x00000010});
  EXPECT_EQ(Scale.FindNearestColor(0x00FFFFFF), 1);
  EXPECT_EQ(Scale.FindNearestColor(0x00000000), 0);
}

// Long scales, whose search runs in blocks of rows and in several lanes: the
// nearest row and the lowest of equal ones must come out as a one-by-one scan
// gives them, wherever they lie.
TEST(FindNearestColor, KeepsTheLowestRowAcrossLongScales) {
  struct TLongCase {
    std::size_t Rows;
    std::vector<std::size_t> Equal;  // rows holding the query's colour
  };
  const TLongCase Cases[] = {
      {9, {8}},                   // past the last whole group of lanes
      {3001, {2999, 3000}},       // a tie near the end
      {8192, {8191}},             // the last row of a whole block
      {8193, {8192}},             // alone in the second block
      {20000, {16384, 8191}},     // a tie across blocks: the earlier block
      {20000, {8192, 16383}},     // a tie within the second block
  };
  for (const TLongCase& Case : Cases) {
    std::vector<TColor> Colors(Case.Rows);
    for (std::size_t Row = 0; Row < Case.Rows; ++Row) {
      Colors[Row] = RGB(static_cast<int>(Row % 200), 40 + static_cast<int>(Row % 7), 0);
    }
    for (const std::size_t Row : Case.Equal) Colors[Row] = 0x00FF30F0;
    const std::size_t Lowest = *std::min_element(Case.Equal.begin(), Case.Equal.end());
    EXPECT_EQ(MakeScale(Colors).FindNearestColor(0x00FF30F0), static_cast<std::int32_t>(Lowest))
        << Case.Rows << " rows";
  }
}

// Against a one-by-one scan of squared distances, the lowest row of equal
// ones: every length up to a few groups of lanes and past a block, entries
// with their top byte set, channels at 0 and 255 (the largest differences),
// and rows repeated so that ties are common.
TEST(FindNearestColor, GivesWhatAOneByOneScanGives) {
  std::mt19937 Random(7);
  const auto Channel = [&Random] {
    const std::uint32_t Pick = Random() % 8;
    return Pick == 0 ? 0 : Pick == 1 ? 255 : static_cast<int>(Random() % 256);
  };
  const auto Nearest = [](const std::vector<TColor>& Colors, TColor Query) {
    std::int32_t Best = 0;
    int BestDistance = INT32_MAX;
    for (std::size_t Row = 0; Row < Colors.size(); ++Row) {
      const int R = RedOf(Query) - RedOf(Colors[Row]), G = GreenOf(Query) - GreenOf(Colors[Row]),
                B = BlueOf(Query) - BlueOf(Colors[Row]);
      if (const int Distance = R * R + G * G + B * B; Distance < BestDistance) {
        BestDistance = Distance;
        Best = static_cast<std::int32_t>(Row);
      }
    }
    return Best;
  };
  std::vector<std::size_t> Lengths;
  for (std::size_t Rows = 1; Rows <= 40; ++Rows) Lengths.push_back(Rows);
  for (const std::size_t Rows : {std::size_t{288}, std::size_t{8195}, std::size_t{8192 + 8192 + 3}}) Lengths.push_back(Rows);
  for (const std::size_t Rows : Lengths) {
    std::vector<TColor> Colors(Rows);
    for (TColor& Color : Colors) {
      Color = RGB(Channel(), Channel(), Channel()) | (Random() % 4 == 0 ? 0xFF000000u : 0u);
    }
    for (std::size_t Row = 1; Row < Rows; Row += 3) Colors[Row] = Colors[Random() % Row];
    const TColorScale Scale = MakeScale(Colors);
    for (int Query = 0; Query < 200; ++Query) {
      const TColor Color = Query % 2 == 0 ? RGB(Channel(), Channel(), Channel()) : Colors[Random() % Rows];
      ASSERT_EQ(Scale.FindNearestColor(Color), Nearest(Colors, Color)) << Rows << " rows, " << std::hex << Color;
    }
  }
}

TEST(FindNearestColor, GivesRowZeroForAnEmptyScale) {
  const TColorScale Scale;
  for (const TColor Query : {clBlack, clWhite, InvalidColor, TColor{0x00123456}}) {
    EXPECT_EQ(Scale.FindNearestColor(Query), 0);
  }
}

// Colour maps written into a fresh folder. The scale starts as the window sets it up.
class LoadColorScaleTest : public testing::Test {
protected:
  LoadColorScaleTest() {
    FScale.MinTemperature = 24;
    FScale.MaxTemperature = 37;
  }

  std::string Write(const std::vector<std::uint8_t>& Bytes,
                    const std::string& Name = "ColorMap.bmp") {
    return FFolder.Write(Name, Bytes);
  }

  // A 3-pixel-wide map: column 1 holds Colors, columns 0 and 2 other colours.
  static BmpWriter::TBmpRecipe ThreeColumns(const std::vector<TColor>& Colors) {
    BmpWriter::TBmpRecipe Recipe;
    Recipe.Width = 3;
    Recipe.Height = static_cast<std::int32_t>(Colors.size());
    for (const TColor Color : Colors) {
      Recipe.Pixels.insert(Recipe.Pixels.end(), {0x00112233, Color, 0x00445566});
    }
    return Recipe;
  }

  void ExpectUnchangedAfterFailure(const std::vector<TColor>& Colors) {
    EXPECT_EQ(FScale.MinTemperature, 24);
    EXPECT_EQ(FScale.MaxTemperature, 37);
    ASSERT_NE(FScale.ColorMap, nullptr);
    EXPECT_EQ(FScale.ColorMap->Width(), 0);
    EXPECT_EQ(FScale.ColorMap->Height(), 0);
    EXPECT_EQ(FScale.ScaleColors, Colors);
  }

  TTempFolder FFolder;
  TColorScale FScale;
};

TEST_F(LoadColorScaleTest, FillsTheScaleFromColumnOne) {
  FScale.LoadColorScale(Write(BmpWriter::WriteBmp(ThreeColumns(FiveColors))));
  ASSERT_NE(FScale.ColorMap, nullptr);
  EXPECT_EQ(FScale.ColorMap->Width(), 3);
  EXPECT_EQ(FScale.ColorMap->Height(), 5);
  EXPECT_EQ(FScale.ScaleColors, FiveColors);
  EXPECT_EQ(FScale.FindNearestColor(0x0000BFFF), 1);
  EXPECT_EQ(FScale.EstimateTemperature(1), 33.75);
}

TEST_F(LoadColorScaleTest, ReadsTopDownAndBottomUpFilesAlike) {
  BmpWriter::TBmpRecipe Recipe = ThreeColumns(FiveColors);
  FScale.LoadColorScale(Write(BmpWriter::WriteBmp(Recipe), "BottomUp.bmp"));
  const std::vector<TColor> BottomUp = FScale.ScaleColors;
  Recipe.TopDown = true;
  FScale.LoadColorScale(Write(BmpWriter::WriteBmp(Recipe), "TopDown.bmp"));
  EXPECT_EQ(FScale.ScaleColors, BottomUp);
  EXPECT_EQ(FScale.ScaleColors, FiveColors);
}

TEST_F(LoadColorScaleTest, GivesThePaletteColoursOfAPaletteBitmap) {
  const std::vector<TColor> Palette = {0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00808080,
                                       0x00123456};
  // Column 0 always index 0; column 1 walks the palette from its end.
  const std::vector<std::uint8_t> Indices = {0, 5, 1, 0, 4, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1};
  FScale.LoadColorScale(Write(BmpWriter::WriteBmp8(3, 5, Palette, Indices)));
  EXPECT_EQ(FScale.ScaleColors,
            (std::vector<TColor>{0x00123456, 0x00808080, 0x000000FF, 0x0000FF00, 0x00FF0000}));
}

TEST_F(LoadColorScaleTest, OnePixelWideMapGivesInvalidColoursThatAllTie) {
  FScale.LoadColorScale(
      Write(BmpWriter::WriteBmp24(1, 4, {clBlack, clWhite, 0x00800080, 0x000080FF})));
  EXPECT_EQ(FScale.ScaleColors, std::vector<TColor>(4, InvalidColor));
  for (const TColor Query : {clBlack, clWhite, InvalidColor, TColor{0x00800080}}) {
    EXPECT_EQ(FScale.FindNearestColor(Query), 0) << std::hex << Query;
  }
}

TEST_F(LoadColorScaleTest, EmptyFileGivesAnEmptyScale) {
  FScale.ScaleColors = FiveColors;
  FScale.LoadColorScale(Write({}));
  ASSERT_NE(FScale.ColorMap, nullptr);
  EXPECT_EQ(FScale.ColorMap->Width(), 0);
  EXPECT_EQ(FScale.ColorMap->Height(), 0);
  EXPECT_TRUE(FScale.ScaleColors.empty());
  EXPECT_EQ(FScale.FindNearestColor(clWhite), 0);
}

TEST_F(LoadColorScaleTest, OneRowMapGivesOneEntryAndNoEstimate) {
  FScale.LoadColorScale(Write(BmpWriter::WriteBmp24(2, 1, {clWhite, 0x000080FF})));
  EXPECT_EQ(FScale.ScaleColors, std::vector<TColor>{0x000080FF});
  EXPECT_EQ(FScale.FindNearestColor(clBlack), 0);
  EXPECT_THROW(FScale.EstimateTemperature(0), EZeroDivide);
}

TEST_F(LoadColorScaleTest, MissingFileNamesItsAbsolutePathAndLeavesTheScale) {
  // A relative name, so that the message shows it made absolute: the folder's own name is unique
  // and does not exist in the working directory.
  const std::string Name = FFolder.Path().filename().string() + "-ColorMap.bmp";
  ASSERT_FALSE(std::filesystem::exists(Name));
  try {
    FScale.LoadColorScale(Name);
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& Error) {
    EXPECT_EQ(Error.Message(), "Cannot open file \"" +
                                   (std::filesystem::current_path() / Name).string() + "\". " +
                                   SystemErrorText(ENOENT));
  }
  ExpectUnchangedAfterFailure({});
}

TEST_F(LoadColorScaleTest, FailedReloadEmptiesTheMapButKeepsTheColours) {
  FScale.LoadColorScale(Write(BmpWriter::WriteBmp(ThreeColumns(FiveColors))));
  EXPECT_THROW(FScale.LoadColorScale((FFolder.Path() / "Missing.bmp").string()), EFOpenError);
  ExpectUnchangedAfterFailure(FiveColors);
}

struct TRejectedCase {
  const char* What;
  std::vector<std::uint8_t> Bytes;
  const std::type_info& Type;
  const char* Message;
};

// The name does not choose the format: every file is read as a BMP.
TEST_F(LoadColorScaleTest, RejectsFilesThatAreNoBitmapWhateverTheirName) {
  const TRejectedCase Cases[] = {
      {"PNG",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 2,
        0, 0, 0, 2, 8, 2, 0, 0, 0, 0xFD, 0xD4, 0x9A, 0x73},
       typeid(EInvalidGraphic), "Bitmap image is not valid"},
      {"JPEG",
       {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF,
        0xD9},
       typeid(EInvalidGraphic), "Bitmap image is not valid"},
      {"10 bytes", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, typeid(EReadError), "Stream read error"},
  };
  for (const TRejectedCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    FScale.ScaleColors = FiveColors;
    try {
      FScale.LoadColorScale(Write(Case.Bytes, "d:\\ColorMap.bmp"));
      ADD_FAILURE() << "no error";
    } catch (const Exception& Error) {
      EXPECT_TRUE(typeid(Error) == Case.Type) << typeid(Error).name();
      EXPECT_EQ(Error.Message(), Case.Message);
    }
    ExpectUnchangedAfterFailure(FiveColors);
  }
}

}  // namespace
