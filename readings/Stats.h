#pragma once

#include <cstdint>
#include <limits>
#include <span>

// Statistics of the readings in a region. The temperatures are NaN when the
// region holds no reading.
struct TRegionStats {
  std::int64_t Count = 0;      // pixels
  std::int64_t NoReading = 0;  // of them without a reading
  double Min = std::numeric_limits<double>::quiet_NaN();
  double Max = std::numeric_limits<double>::quiet_NaN();
  double Mean = std::numeric_limits<double>::quiet_NaN();
  // The middle reading, or the mean of the two middle ones.
  double Median = std::numeric_limits<double>::quiet_NaN();
  // Of the readings as the whole population (divided by their count).
  double StandardDeviation = std::numeric_limits<double>::quiet_NaN();
};

// How many pixels of a region read one value (NaN: no reading).
struct TValueCount {
  float Value = 0;
  std::uint64_t Count = 0;
};

// Values holds one value per pixel, NaN for no reading.
TRegionStats RegionStats(std::span<const float> Values);

// The same statistics from the values' counts, in any order, a value possibly
// more than once: a picture's pixels take few distinct values, so this holds
// far less than a value per pixel.
TRegionStats RegionStats(std::span<const TValueCount> Counts);
