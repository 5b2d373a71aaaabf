#include "readings/Stats.h"

#include <algorithm>
#include <cmath>
#include <vector>

TRegionStats RegionStats(std::span<const float> Values) {
  TRegionStats Stats;
  Stats.Count = static_cast<std::int64_t>(Values.size());
  std::vector<double> Readings;
  Readings.reserve(Values.size());
  for (const float Value : Values) {
    if (!std::isnan(Value)) Readings.push_back(Value);
  }
  Stats.NoReading = Stats.Count - static_cast<std::int64_t>(Readings.size());
  if (Readings.empty()) return Stats;

  double Sum = 0;
  for (const double Reading : Readings) Sum += Reading;
  const auto N = static_cast<double>(Readings.size());
  Stats.Mean = Sum / N;
  // About the mean, in a second pass, so that readings far from zero lose no
  // precision to cancellation.
  double Squares = 0;
  for (const double Reading : Readings) Squares += (Reading - Stats.Mean) * (Reading - Stats.Mean);
  Stats.StandardDeviation = std::sqrt(Squares / N);

  const auto [Low, High] = std::minmax_element(Readings.begin(), Readings.end());
  Stats.Min = *Low;
  Stats.Max = *High;
  const std::size_t Half = Readings.size() / 2;
  std::nth_element(Readings.begin(), Readings.begin() + static_cast<std::ptrdiff_t>(Half), Readings.end());
  Stats.Median = Readings[Half];
  if (Readings.size() % 2 == 0) {
    const double Below = *std::max_element(Readings.begin(), Readings.begin() + static_cast<std::ptrdiff_t>(Half));
    Stats.Median = (Below + Stats.Median) / 2;
  }
  return Stats;
}
