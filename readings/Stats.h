#pragma once

#include <cstdint>
#include <limits>
#include <span>

// Statistics of the readings in a region. The temperatures are NaN when the
// region holds no reading.
struct TRegionStats {
  std::int64_t Count = 0;      // pixels
  std::int64_t NoReading = 0;  // of them without a reading
  std::int64_t Far = 0;        // of the readings, far from every bar row
  double Min = std::numeric_limits<double>::quiet_NaN();
  double Max = std::numeric_limits<double>::quiet_NaN();
  double Mean = std::numeric_limits<double>::quiet_NaN();
  // The middle reading, or the mean of the two middle ones.
  double Median = std::numeric_limits<double>::quiet_NaN();
  // Of the readings as the whole population (divided by their count).
  double StandardDeviation = std::numeric_limits<double>::quiet_NaN();
};

// How many pixels of a region read one value (NaN: no reading), and whether
// the colour they hold is far from every bar row.
struct TValueCount {
  float Value = 0;
  std::uint64_t Count = 0;
  bool Far = false;
};

// Values holds one value per pixel, NaN for no reading; which of them are far
// it cannot say, so Far stays 0.
TRegionStats RegionStats(std::span<const float> Values);

// The same statistics from the values' counts, in any order, a value possibly
// more than once: a picture's pixels take few distinct values, so this holds
// far less than a value per pixel.
TRegionStats RegionStats(std::span<const TValueCount> Counts);
