// Colour maps the fuzzers found, as unit tests (their files are in
// fuzz/regressions/FuzzColorScale).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scale/ColorScale.h"
#include "support/BmpWriter.h"
#include "support/TempFolder.h"

namespace {

// A file of a few dozen bytes may state a map of many rows. It is no error:
// every stated row gets its entry, black past the stored data, and the ends
// of the scale keep their temperatures. (The fuzzer's file states 100 million
// rows, which loads in under a second of an optimised build; this one states
// a million, which any build loads quickly.)
TEST(ColorMapRegressions, AFewBytesMayStateAMapOfAMillionRows) {
  BmpWriter::TBmpRecipe Recipe;
  Recipe.Width = 2;
  Recipe.Height = 2;
  Recipe.TopDown = true;
  Recipe.Pixels = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
  constexpr int Rows = 1 << 20;
  Recipe.HeightField = -Rows;
  TTempFolder Folder;
  const std::string Path = Folder.Write("ColorMap.bmp", BmpWriter::WriteBmp(Recipe));

  TColorScale Scale;
  Scale.MinTemperature = 24;
  Scale.MaxTemperature = 37;
  Scale.LoadColorScale(Path);
  ASSERT_EQ(Scale.ScaleColors.size(), static_cast<std::size_t>(Rows));
  EXPECT_EQ(Scale.ScaleColors[0], 0x00FF00);
  EXPECT_EQ(Scale.ScaleColors[1], 0x00FFFF);
  EXPECT_EQ(Scale.ScaleColors[2], clBlack);
  EXPECT_EQ(Scale.ScaleColors[Rows - 1], clBlack);
  EXPECT_EQ(Scale.FindNearestColor(0x00FFFF), 1);
  EXPECT_EQ(Scale.EstimateTemperature(0), 37.0);
  EXPECT_EQ(Scale.EstimateTemperature(Rows - 1), 24.0);
}

}  // namespace
