#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/TColor.h"

// The colour bar of a thermal camera as data: one colour per row of the
// colour-map bitmap, hottest (MaxTemperature) at row 0, coldest
// (MinTemperature) at the last row, evenly spaced in temperature.
struct TColorScale {
  std::int32_t MinTemperature = 0;
  std::int32_t MaxTemperature = 0;
  std::unique_ptr<TBitmap> ColorMap;
  std::vector<TColor> ScaleColors;

  // Creates ColorMap empty and keeps it before reading the file, then fills
  // ScaleColors from column 1, top to bottom. A failure leaves ColorMap empty
  // and ScaleColors as it was, and passes the error on.
  void LoadColorScale(const std::string& FileName);

  // The row whose colour is nearest in squared RGB distance; of equal ones the
  // lowest row; 0 for an empty scale. The top bytes are ignored.
  std::int32_t FindNearestColor(TColor Color) const noexcept;

  // The temperature of Row, in 0 .. n for n = ScaleColors.size() - 1 >= 1.
  // Raises EZeroDivide for a one-row scale.
  double EstimateTemperature(std::int32_t Row) const;
};
