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

// Values holds one value per pixel, NaN for no reading.
TRegionStats RegionStats(std::span<const float> Values);
