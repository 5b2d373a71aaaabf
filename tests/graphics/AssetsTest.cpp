#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/FileBytes.h"

// The committed assets, read back with the program's own reader: the sample
// picture's scene must hover to exact colour-map rows.
namespace {

constexpr int BarRows = 96;
constexpr int BarLeft = 291;
constexpr int BarRight = 306;
constexpr int BarTop = 79;
constexpr int BarBottom = 174;

// The overlays draw in these alone; none of them may be a bar colour.
constexpr TColor OverlayWhite = RGB(255, 255, 255);
constexpr TColor OverlayBlack = RGB(0, 0, 0);

double Luminance(TColor Color) {
  return 0.299 * RedOf(Color) + 0.587 * GreenOf(Color) + 0.114 * BlueOf(Color);
}

class Assets : public ::testing::Test {
protected:
  void SetUp() override {
    ColorMap.LoadFromBytes(ReadFileBytes(THERMAL_ASSETS_DIR "/ColorMap.bmp"));
    Sample.LoadFromBytes(ReadFileBytes(THERMAL_ASSETS_DIR "/SourceImage.bmp"));
    ASSERT_EQ(ColorMap.Height(), BarRows);
    for (int Row = 0; Row < BarRows; ++Row) BarColors.push_back(ColorMap.Pixel(1, Row));
  }

  // The bar row of Color, or -1 for a colour not on the bar.
  int BarRowOf(TColor Color) const {
    for (int Row = 0; Row < BarRows; ++Row)
      if (BarColors[Row] == Color) return Row;
    return -1;
  }

  TBitmap ColorMap;
  TBitmap Sample;
  std::vector<TColor> BarColors;
};

TEST_F(Assets, ColorMapIsSixteenEqualColumnsOfDistinctRowsFromWhiteToBlack) {
  ASSERT_EQ(ColorMap.Width(), 16);
  for (int Row = 0; Row < BarRows; ++Row)
    for (int X = 0; X < 16; ++X)
      ASSERT_EQ(ColorMap.Pixel(X, Row), BarColors[Row]) << X << ", " << Row;

  EXPECT_EQ(std::set<TColor>(BarColors.begin(), BarColors.end()).size(), std::size_t{BarRows});
  EXPECT_GT(Luminance(BarColors.front()), 235);
  EXPECT_LT(Luminance(BarColors.back()), 16);
  for (int Row = 1; Row < BarRows; ++Row)
    EXPECT_LT(Luminance(BarColors[Row]), Luminance(BarColors[Row - 1])) << "row " << Row;
}

TEST_F(Assets, SampleBarAgreesWithTheColorMapRowForRow) {
  ASSERT_EQ(Sample.Width(), 320);
  ASSERT_EQ(Sample.Height(), 240);
  for (int Row = 0; Row < BarRows; ++Row)
    for (int X = BarLeft; X <= BarRight; ++X)
      ASSERT_EQ(Sample.Pixel(X, BarTop + Row), BarColors[Row]) << X << ", " << BarTop + Row;
  EXPECT_EQ(BarTop + BarRows - 1, BarBottom);
}

TEST_F(Assets, SampleBarHasItsDarkGapThenItsLightFrame) {
  const TColor Gap = Sample.Pixel(BarLeft - 1, BarTop);
  const TColor Frame = Sample.Pixel(BarLeft - 2, BarTop);
  EXPECT_LT(Luminance(Gap), 40);
  EXPECT_GT(Luminance(Frame), 160);
  EXPECT_EQ(BarRowOf(Gap), -1);
  EXPECT_EQ(BarRowOf(Frame), -1);

  // The gap runs down both sides and along the top; the bottom frame row
  // lies directly under the bar.
  for (int Y = BarTop - 1; Y <= BarBottom; ++Y) {
    EXPECT_EQ(Sample.Pixel(BarLeft - 1, Y), Gap) << "row " << Y;
    EXPECT_EQ(Sample.Pixel(BarRight + 1, Y), Gap) << "row " << Y;
  }
  for (int X = BarLeft - 1; X <= BarRight + 1; ++X)
    EXPECT_EQ(Sample.Pixel(X, BarTop - 1), Gap) << X;
  for (int Y = BarTop - 2; Y <= BarBottom + 1; ++Y) {
    EXPECT_EQ(Sample.Pixel(BarLeft - 2, Y), Frame) << "row " << Y;
    EXPECT_EQ(Sample.Pixel(BarRight + 2, Y), Frame) << "row " << Y;
  }
  for (int X = BarLeft - 2; X <= BarRight + 2; ++X) {
    EXPECT_EQ(Sample.Pixel(X, BarTop - 2), Frame) << X;
    EXPECT_EQ(Sample.Pixel(X, BarBottom + 1), Frame) << X;
  }
}

TEST_F(Assets, EverySamplePixelIsABarColourOrAnOverlayColour) {
  const TColor Frame = Sample.Pixel(BarLeft - 2, BarTop);
  for (TColor Overlay : {OverlayWhite, OverlayBlack, Frame}) EXPECT_EQ(BarRowOf(Overlay), -1);

  int OnTheBar = 0;
  for (int Y = 0; Y < Sample.Height(); ++Y)
    for (int X = 0; X < Sample.Width(); ++X) {
      const TColor Color = Sample.Pixel(X, Y);
      if (BarRowOf(Color) >= 0) {
        ++OnTheBar;
        continue;
      }
      ASSERT_TRUE(Color == OverlayWhite || Color == OverlayBlack || Color == Frame)
          << X << ", " << Y << ": " << std::hex << Color;
    }
  EXPECT_GT(OnTheBar, Sample.Width() * Sample.Height() * 9 / 10);
}

TEST_F(Assets, SceneBetweenTheOverlaysIsAllBarColours) {
  // Below the top line, above the bottom lines, left of the bar's labels, and
  // outside the measuring box on the face.
  for (int Y = 20; Y <= 205; ++Y)
    for (int X = 0; X <= 285; ++X) {
      if (X >= 117 && X <= 163 && Y >= 91 && Y <= 117) continue;
      ASSERT_GE(BarRowOf(Sample.Pixel(X, Y)), 0) << X << ", " << Y;
    }
}

TEST_F(Assets, SampleShowsAWarmSubjectOnACoolerRoom) {
  struct TPoint {
    int X, Y;
    const char* What;
  };
  // Rows 0..27 are above 33 °C on the 37..24 bar; rows 60 and below under 29 °C.
  const TPoint Warm[] = {{140, 85, "forehead"}, {140, 165, "neck"}, {120, 104, "eye"}};
  const TPoint Cool[] = {{60, 60, "wall"}, {215, 60, "window"}, {314, 120, "wall by the bar"}};
  for (const TPoint& Point : Warm) {
    const int Row = BarRowOf(Sample.Pixel(Point.X, Point.Y));
    EXPECT_GE(Row, 0) << Point.What;
    EXPECT_LT(Row, 28) << Point.What;
  }
  for (const TPoint& Point : Cool)
    EXPECT_GT(BarRowOf(Sample.Pixel(Point.X, Point.Y)), 60) << Point.What;
}

}  // namespace
