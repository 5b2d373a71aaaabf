/*
 * Computes the count, extremes, mean, median and standard deviation of a region's readings. Both
 * RegionStats overloads reduce their input to distinct non-NaN values in ascending order with
 * pixel counts, one by sorting a value per pixel, the other by filtering and merging counted
 * entries. StatsOfSorted works on that list and takes the pixel total separately, since NaN pixels
 * are no longer in it.
 */
#include "readings/Stats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Readings sorted by value, each value once, none of them NaN.
TRegionStats StatsOfSorted(const std::vector<TValueCount>& Readings, std::int64_t Count) {
  TRegionStats Stats;
  Stats.Count = Count;
  std::uint64_t N = 0;
  double Sum = 0;
  for (const TValueCount& Reading : Readings) {
    N += Reading.Count;
    Sum += static_cast<double>(Reading.Value) * static_cast<double>(Reading.Count);
  }
  Stats.NoReading = Count - static_cast<std::int64_t>(N);
  // Leaves the temperatures NaN and keeps the divisions below from dividing by zero.
  if (N == 0) return Stats;
  Stats.Mean = Sum / static_cast<double>(N);
  // About the mean, in a second pass, so that readings far from zero lose no
  // precision to cancellation.
  double Squares = 0;
  for (const TValueCount& Reading : Readings) {
    const double Off = Reading.Value - Stats.Mean;
    Squares += Off * Off * static_cast<double>(Reading.Count);
  }
  Stats.StandardDeviation = std::sqrt(Squares / static_cast<double>(N));
  Stats.Min = Readings.front().Value;
  Stats.Max = Readings.back().Value;
  // The readings at 0-based places Half - 1 and Half in sorted order.
  const std::uint64_t Half = N / 2;
  double Below = Stats.Min;
  std::uint64_t Before = 0;
  for (const TValueCount& Reading : Readings) {
    if (Before + Reading.Count > Half) {
      // With 10 and 20 twice each, N is 4 and Half 2: the run of 20 starts at Before = 2, so place
      // 1 holds Below and the median is 15. If Before is less than Half, both middle places lie in
      // this run.
      Stats.Median = N % 2 == 1 || Before < Half ? Reading.Value : (Below + Reading.Value) / 2;
      break;
    }
    Before += Reading.Count;
    Below = Reading.Value;
  }
  return Stats;
}

// Sorted by value, equal values merged.
void Merge(std::vector<TValueCount>& Readings) {
  std::sort(Readings.begin(), Readings.end(),
            [](const TValueCount& A, const TValueCount& B) { return A.Value < B.Value; });
  std::size_t Kept = 0;
  for (const TValueCount& Reading : Readings) {
    // Compacts in place: Kept never passes the entry being read.
    if (Kept != 0 && Readings[Kept - 1].Value == Reading.Value) {
      Readings[Kept - 1].Count += Reading.Count;
    } else {
      Readings[Kept++] = Reading;
    }
  }
  Readings.resize(Kept);
}

}  // namespace

TRegionStats RegionStats(std::span<const float> Values) {
  std::vector<float> Sorted;
  for (const float Value : Values) {
    if (!std::isnan(Value)) Sorted.push_back(Value);
  }
  std::sort(Sorted.begin(), Sorted.end());
  std::vector<TValueCount> Readings;
  for (const float Value : Sorted) {
    if (Readings.empty() || Readings.back().Value != Value) Readings.push_back({Value, 0});
    ++Readings.back().Count;
  }
  return StatsOfSorted(Readings, static_cast<std::int64_t>(Values.size()));
}

TRegionStats RegionStats(std::span<const TValueCount> Counts) {
  std::vector<TValueCount> Readings;
  std::uint64_t Count = 0, Far = 0;
  for (const TValueCount& Entry : Counts) {
    Count += Entry.Count;
    // An entry of count 0 would let Min or Max be a value no pixel holds.
    if (std::isnan(Entry.Value) || Entry.Count == 0) continue;
    Readings.push_back(Entry);
    // Summed before Merge, which keeps one Far flag per value.
    if (Entry.Far) Far += Entry.Count;
  }
  Merge(Readings);
  TRegionStats Stats = StatsOfSorted(Readings, static_cast<std::int64_t>(Count));
  Stats.Far = static_cast<std::int64_t>(Far);
  return Stats;
}
