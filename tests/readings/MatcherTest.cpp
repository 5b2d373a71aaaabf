#include "readings/Matcher.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "readings/RowTemperatures.h"
#include "support/ThermalScene.h"

namespace {

TBarMatcher MatcherOf(std::vector<TColor> Colors, TMatchOptions Options = {}) {
  const int Rows = static_cast<int>(Colors.size());
  return TBarMatcher(std::move(Colors), RowTemperatures(Rows, {{0, 37}, {Rows - 1, 24}}), Options);
}

TEST(Matcher, MatchesTheRowTheWindowFindsWithItsDistanceAndTemperature) {
  const std::vector<TColor> Bar = ThermalScene::IronPalette(96);
  const TBarMatcher Matcher = MatcherOf(Bar);
  TColorScale Window;
  Window.MinTemperature = 24;
  Window.MaxTemperature = 37;
  Window.ScaleColors = Bar;
  std::mt19937 Random(7);
  for (int I = 0; I < 20000; ++I) {
    const auto Color = static_cast<TColor>(Random() & 0xFFFFFF);
    const TReading Reading = Matcher.Read(Color);
    const int Row = Window.FindNearestColor(Color);
    ASSERT_EQ(Reading.Row, Row);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(Reading.Temperature),
              std::bit_cast<std::uint64_t>(Window.EstimateTemperature(Row)));
    const TColor Nearest = Bar[static_cast<std::size_t>(Row)];
    const int R = RedOf(Color) - RedOf(Nearest), G = GreenOf(Color) - GreenOf(Nearest),
              B = BlueOf(Color) - BlueOf(Nearest);
    ASSERT_EQ(Reading.Distance, std::sqrt(double(R * R + G * G + B * B)));
    ASSERT_EQ(Reading.Position, Row);
  }
}

TEST(Matcher, AReadingFartherThanTheMaximumDistanceIsNone) {
  TMatchOptions Options;
  Options.MaxDistance = 5;
  const TBarMatcher Matcher = MatcherOf({RGB(255, 0, 0), RGB(0, 0, 255)}, Options);
  // 3, 4, 0 away: 5 units, still a reading; one more and none.
  const TReading Near = Matcher.Read(RGB(252, 4, 0));
  EXPECT_FALSE(Near.NoReading);
  EXPECT_EQ(Near.Temperature, 37);
  const TReading Far = Matcher.Read(RGB(252, 5, 0));
  EXPECT_TRUE(Far.NoReading);
  EXPECT_TRUE(std::isnan(Far.Temperature));
  EXPECT_EQ(Far.Row, 0);
  EXPECT_TRUE(std::isnan(Matcher.Value(RGB(252, 5, 0))));
}

TEST(Matcher, AReadingFartherThanAFewOfTheBarsLargestStepsIsFar) {
  struct TCase {
    const char* Name;
    std::vector<TColor> Bar;
    double FarDistance;
    TColor Color;
    bool Far;
  };
  // Five rows 10 units apart in red, the last step 12: far beyond 3 x 12.
  const std::vector<TColor> Coarse = {RGB(200, 0, 0), RGB(190, 0, 0), RGB(180, 0, 0), RGB(170, 0, 0),
                                      RGB(158, 0, 0)};
  // Steps of 2: far beyond the 16 units below which no step breaks a bar.
  const std::vector<TColor> Fine = {RGB(200, 0, 0), RGB(198, 0, 0), RGB(196, 0, 0), RGB(194, 0, 0)};
  const TCase Cases[] = {
      {"on a row", Coarse, 36, RGB(180, 0, 0), false},
      {"between rows", Coarse, 36, RGB(164, 0, 0), false},
      {"at three largest steps", Coarse, 36, RGB(200, 36, 0), false},
      {"one unit beyond", Coarse, 36, RGB(200, 37, 0), true},
      {"beyond the hot end", Coarse, 36, RGB(237, 0, 0), true},
      {"a fine bar: 16 units off", Fine, 16, RGB(196, 0, 16), false},
      {"a fine bar: 17 units off", Fine, 16, RGB(196, 0, 17), true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TBarMatcher Matcher = MatcherOf(Case.Bar);
    EXPECT_EQ(Matcher.FarDistance(), Case.FarDistance);
    const TReading Reading = Matcher.Read(Case.Color);
    EXPECT_EQ(Reading.Far, Case.Far);
    EXPECT_FALSE(Reading.NoReading);
    EXPECT_EQ(Matcher.Result(Case.Color).Far, Case.Far);
    EXPECT_EQ(Matcher.Value(Case.Color), static_cast<float>(Reading.Temperature));
  }
  // A maximum distance makes a far colour no reading, which is then not far.
  TMatchOptions Options;
  Options.MaxDistance = 20;
  const TBarMatcher Limited = MatcherOf(Coarse, Options);
  const TReading None = Limited.Read(RGB(200, 37, 0));
  EXPECT_TRUE(None.NoReading);
  EXPECT_FALSE(None.Far);
  EXPECT_FALSE(Limited.Result(RGB(200, 37, 0)).Far);
}

TEST(Matcher, AmbiguityReachesRowsBeyondATenthOfTheBarAndNoFurtherThanItsMargin) {
  // Eleven rows 20 units apart in green: a tenth of the bar is exactly one
  // row. Row 5's colour with a twin two rows away is ambiguous; a twin one
  // row away, at the reach itself, is a neighbour.
  std::vector<TColor> Bar;
  for (int Row = 0; Row < 11; ++Row) Bar.push_back(RGB(0, 220 - 20 * Row, 0));
  std::vector<TColor> TwinTwoAway = Bar, TwinOneAway = Bar;
  TwinTwoAway[7] = Bar[5];
  TwinOneAway[6] = Bar[5];
  EXPECT_TRUE(MatcherOf(TwinTwoAway).Read(Bar[5]).Ambiguous);
  EXPECT_FALSE(MatcherOf(TwinOneAway).Read(Bar[5]).Ambiguous);
  // A colour on row 5 (distance 0): the margin is 2 units, squared 4. A twin
  // 2 units off is within it; one 2.24 off (squared 5) is not.
  std::vector<TColor> Within = Bar, Beyond = Bar;
  Within[9] = RGB(2, 120, 0);
  Beyond[9] = RGB(2, 121, 0);
  EXPECT_TRUE(MatcherOf(Within).Read(Bar[5]).Ambiguous);
  EXPECT_FALSE(MatcherOf(Beyond).Read(Bar[5]).Ambiguous);
}

TEST(Matcher, AFarRowNearlyAsNearMakesTheReadingAmbiguous) {
  // Eleven rows from red to blue, then red again at the bottom: a tenth of
  // the bar is one row, so row 9 is far from row 0 and row 1 is not.
  std::vector<TColor> Bar;
  for (int Row = 0; Row < 10; ++Row) Bar.push_back(RGB(255 - 25 * Row, 0, 25 * Row));
  Bar.push_back(RGB(254, 0, 0));
  const TBarMatcher Matcher = MatcherOf(Bar);
  struct TCase {
    TColor Color;
    bool Ambiguous;
  };
  const TCase Cases[] = {
      {RGB(255, 0, 0), true},     // 0 from row 0, 1 from row 10: within 2 + 0
      {RGB(130, 0, 125), false},  // mid-bar colours have no twin
      {RGB(155, 0, 100), false},
      {RGB(253, 0, 0), true},     // 1 from row 10, 2 from row 0: within 2 + 0.1
      {RGB(255, 40, 0), true},    // 40 and 40.01: far from both, yet as near
      {RGB(180, 0, 75), false},   // row 3; row 10 is 94 away
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(Matcher.Read(Case.Color).Ambiguous, Case.Ambiguous) << std::hex << Case.Color;
  }
  // Nothing is ambiguous on a bar without twins.
  const TBarMatcher Iron = MatcherOf(ThermalScene::IronPalette(96));
  for (const TColor Color : ThermalScene::IronPalette(96)) EXPECT_FALSE(Iron.Read(Color).Ambiguous);
}

TEST(Matcher, InterpolationProjectsOntoTheSegmentToTheBetterNeighbour) {
  TMatchOptions Options;
  Options.Interpolate = true;
  // Five rows 40 units apart in red; 37 .. 24 at 3.25 a row.
  const TBarMatcher Matcher = MatcherOf(
      {RGB(200, 0, 0), RGB(160, 0, 0), RGB(120, 0, 0), RGB(80, 0, 0), RGB(40, 0, 0)}, Options);
  struct TCase {
    TColor Color;
    double Position;
  };
  const TCase Cases[] = {
      {RGB(160, 0, 0), 1},      // on a row
      {RGB(150, 0, 0), 1.25},   // towards row 2
      {RGB(170, 0, 0), 0.75},   // towards row 0
      {RGB(140, 0, 0), 1.5},    // a tie: the upper row, half way down
      {RGB(150, 30, 0), 1.25},  // off the line: only its projection counts
      {RGB(255, 0, 0), 0},      // beyond the hot end: clamped there
      {RGB(0, 0, 0), 4},        // beyond the cold end
  };
  for (const TCase& Case : Cases) {
    const TReading Reading = Matcher.Read(Case.Color);
    EXPECT_EQ(Reading.Position, Case.Position) << std::hex << Case.Color;
    EXPECT_EQ(Reading.Temperature, 37 - 3.25 * Case.Position) << std::hex << Case.Color;
    EXPECT_EQ(Matcher.Value(Case.Color), static_cast<float>(Reading.Temperature));
  }
}

TEST(Matcher, InterpolationOnABentBarProjectsOntoTheNearerOfTwoDifferentNeighbours) {
  TMatchOptions Options;
  Options.Interpolate = true;
  // Row 1 is the corner: row 0 lies 40 units off in red, row 2 40 off in green.
  const TBarMatcher Matcher = MatcherOf({RGB(200, 0, 0), RGB(160, 0, 0), RGB(160, 40, 0)}, Options);
  struct TCase {
    TColor Color;
    double Position;  // projected onto the other neighbour it would be 1 and 1.125
  };
  const TCase Cases[] = {
      {RGB(150, 10, 0), 1.25},  // row 2 (31.6) nearer than row 0 (51.0)
      {RGB(170, 5, 0), 0.75},   // row 0 (30.4) nearer than row 2 (36.4)
  };
  for (const TCase& Case : Cases) {
    const TReading Reading = Matcher.Read(Case.Color);
    EXPECT_EQ(Reading.Row, 1) << std::hex << Case.Color;
    EXPECT_EQ(Reading.Position, Case.Position) << std::hex << Case.Color;
  }
}

}  // namespace
