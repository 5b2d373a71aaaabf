/*
 * Checks the table that RowTemperatures builds from anchors, pairs of a row and its temperature
 * joined by straight lines. Between integral ends the table must equal
 * TColorScale::EstimateTemperature to the last bit; other ends are held to exact end rows and even
 * spacing. TemperatureAt then reads such a table at a fractional row.
 */
#include "readings/RowTemperatures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "scale/ColorScale.h"

namespace {

// The window's own estimate for a scale of Rows entries.
TColorScale WindowScale(int Rows, int Max, int Min) {
  TColorScale Scale;
  Scale.MaxTemperature = Max;
  Scale.MinTemperature = Min;
  Scale.ScaleColors.assign(static_cast<std::size_t>(Rows), clBlack);
  return Scale;
}

TEST(RowTemperatures, IntegralEndsGiveTheWindowsEstimateBitForBit) {
  struct TRange {
    int Max, Min;
  };
  const TRange Ranges[] = {{37, 24}, {100, -40}, {1, 0}, {-5, -20}};
  // Sizes start at 2: a single row leaves no step to divide the range into.
  const int Sizes[] = {2, 3, 7, 96, 100, 257, 1000, 3001};
  for (const TRange Range : Ranges) {
    for (const int Rows : Sizes) {
      const TColorScale Scale = WindowScale(Rows, Range.Max, Range.Min);
      const std::vector<double> Table = RowTemperatures(Rows, {{0, double(Range.Max)}, {Rows - 1, double(Range.Min)}});
      for (int Row = 0; Row < Rows; ++Row) {
        // Comparing the bits tells +0 from -0, which == would not.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(Table[static_cast<std::size_t>(Row)]),
                  std::bit_cast<std::uint64_t>(Scale.EstimateTemperature(Row)))
            << Range.Max << ".." << Range.Min << ", " << Rows << " rows, row " << Row;
      }
    }
  }
}

TEST(RowTemperatures, NonIntegralEndsAreExactAtTheEndsAndEvenlySpaced) {
  struct TCase {
    double High, Low;
    int Rows;
  };
  const TCase Cases[] = {{98.6, 75.2, 96}, {37.5, 24.25, 5}, {0.1, -0.3, 3001}, {1000.05, 0.01, 101}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.High);
    const std::vector<double> Table = RowTemperatures(Case.Rows, {{0, Case.High}, {Case.Rows - 1, Case.Low}});
    EXPECT_EQ(Table.front(), Case.High);
    EXPECT_EQ(Table.back(), Case.Low);
    const double Step = (Case.High - Case.Low) / (Case.Rows - 1);
    for (int Row = 0; Row < Case.Rows; ++Row) {
      // The tolerance scales with High, so High has to be above zero; at 0.1 it is 1e-13.
      EXPECT_NEAR(Table[static_cast<std::size_t>(Row)], Case.High - Row * Step, 1e-12 * Case.High);
    }
  }
  // Quarter steps are exact in binary: every row is.
  EXPECT_EQ(RowTemperatures(5, {{0, 37.5}, {4, 24.25}}), (std::vector<double>{37.5, 34.1875, 30.875, 27.5625, 24.25}));
}

TEST(RowTemperatures, PiecesThroughAnchorsMeetAtThem) {
  // Row 2 ends one slope and starts the next: (40 - 30) / 2 falls 5 a row, (30 - 26) / 8 falls
  // 0.5, both exact in binary.
  const std::vector<double> Table = RowTemperatures(11, {{0, 40}, {2, 30}, {10, 26}});
  EXPECT_EQ(Table, (std::vector<double>{40, 35, 30, 29.5, 29, 28.5, 28, 27.5, 27, 26.5, 26}));
}

TEST(RowTemperatures, APositionBetweenRowsIsLinearBetweenThem) {
  const std::vector<double> Table = {40, 35, 30};
  EXPECT_EQ(TemperatureAt(Table, 0), 40);
  EXPECT_EQ(TemperatureAt(Table, 0.5), 37.5);
  // A quarter of the way from 35 to 30: 35 - 0.25 * 5 = 33.75.
  EXPECT_EQ(TemperatureAt(Table, 1.25), 33.75);
  EXPECT_EQ(TemperatureAt(Table, 2), 30);
}

}  // namespace
