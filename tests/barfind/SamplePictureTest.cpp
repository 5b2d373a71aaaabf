// The built-in sample picture: its bar at columns 291..306, rows 79..174,
// with "37" printed above it and "24" below.
#include <gtest/gtest.h>

#include <string>

#include "barfind/ColorBar.h"
#include "graphics/Bitmap.h"

TEST(SamplePicture, GivesItsBarAnd37Over24) {
  TBitmap Sample;
  Sample.LoadFromFile(std::string(THERMAL_ASSETS_DIR) + "/SourceImage.bmp");
  const std::optional<TBar> Bar = FindColorBar(Sample.Raster());
  ASSERT_TRUE(Bar.has_value());
  EXPECT_EQ(Bar->Axis, TBarAxis::Vertical);
  EXPECT_EQ(Bar->Box, (TPixelBox{291, 79, 16, 96}));

  const TBarRange Range = ReadBarRange(Sample.Raster(), Bar->Box, Bar->Axis);
  EXPECT_EQ(Range.Start.Text, "37");
  EXPECT_EQ(Range.End.Text, "24");
  EXPECT_EQ(Range.HotEnd, THotEnd::Start);
  EXPECT_EQ(Range.Unit, TPrintedUnit::None);
  // The numbers stand above and below the bar.
  EXPECT_LT(Range.Start.TextBox.Y + Range.Start.TextBox.Height, Bar->Box.Y);
  EXPECT_GT(Range.End.TextBox.Y, Bar->Box.Y + Bar->Box.Height);
}
