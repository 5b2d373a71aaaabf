/*
 * Runs RegionStats over short hand-worked lists and one long one. A NaN stands for a missing
 * reading: it counts in both Count and NoReading but stays out of the other figures, which are NaN
 * themselves when no reading is left.
 */
#include "readings/Stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float None = std::numeric_limits<float>::quiet_NaN();

TEST(RegionStats, CountsAndSummarisesTheReadings) {
  struct TCase {
    const char* Name;
    std::vector<float> Values;
    std::int64_t NoReading;
    // The deviation divides by the number of readings, not by one less: 30, 32, 31 gives sqrt((1 +
    // 1 + 0) / 3).
    double Min, Max, Mean, Median, StandardDeviation;
  };
  const double Nan = std::numeric_limits<double>::quiet_NaN();
  const TCase Cases[] = {
      {"odd count", {30, 32, 31}, 0, 30, 32, 31, 31, std::sqrt(2.0 / 3)},
      {"even count: the two middle ones' mean", {24, 37, 30, 31}, 0, 24, 37, 30.5, 30.5, std::sqrt(21.25)},
      {"no readings left out", {None, 25, None, 27}, 2, 25, 27, 26, 26, 1},
      {"one reading", {33.25f}, 0, 33.25, 33.25, 33.25, 33.25, 0},
      {"none at all", {None, None}, 2, Nan, Nan, Nan, Nan, Nan},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TRegionStats Stats = RegionStats(Case.Values);
    EXPECT_EQ(Stats.Count, static_cast<std::int64_t>(Case.Values.size()));
    EXPECT_EQ(Stats.NoReading, Case.NoReading);
    // NaN equals nothing, itself included, so an expected NaN needs its own branch.
    const auto Same = [](double Actual, double Expected) {
      return std::isnan(Expected) ? std::isnan(Actual) : std::abs(Actual - Expected) < 1e-12;
    };
    EXPECT_PRED2(Same, Stats.Min, Case.Min);
    EXPECT_PRED2(Same, Stats.Max, Case.Max);
    EXPECT_PRED2(Same, Stats.Mean, Case.Mean);
    EXPECT_PRED2(Same, Stats.Median, Case.Median);
    EXPECT_PRED2(Same, Stats.StandardDeviation, Case.StandardDeviation);
  }
}

TEST(RegionStats, ManyReadingsFarFromZeroKeepTheirSpread) {
  std::vector<float> Values;
  // Both values are exact floats, 0.25 from the mean. Their sum, 100050000, lies past 2^24, where
  // a float no longer holds every whole number, so a running float sum would drift.
  for (int I = 0; I < 100000; ++I) Values.push_back(I % 2 == 0 ? 1000.25f : 1000.75f);
  const TRegionStats Stats = RegionStats(Values);
  EXPECT_DOUBLE_EQ(Stats.Mean, 1000.5);
  EXPECT_DOUBLE_EQ(Stats.StandardDeviation, 0.25);
  EXPECT_DOUBLE_EQ(Stats.Median, 1000.5);
}

}  // namespace
