#pragma once

#include <limits>
#include <vector>

#include "graphics/TColor.h"
#include "scale/ColorScale.h"

struct TMatchOptions {
  // Readings farther than this from every bar row (RGB units) are none.
  double MaxDistance = std::numeric_limits<double>::infinity();
  // Refine a reading between the matched row and its better neighbour.
  bool Interpolate = false;
};

// One colour read against the bar.
struct TReading {
  int Row = 0;           // the nearest row, as the window's search finds it
  double Position = 0;   // the row the temperature is read at: Row, or between rows
  double Distance = 0;   // to Row's colour, in RGB units
  bool Ambiguous = false;
  bool NoReading = false;  // farther than the maximum distance
  double Temperature = std::numeric_limits<double>::quiet_NaN();  // NaN for no reading
};

// Ambiguity: a row more than a tenth of the bar away (n / 10 rows, n the last
// row) that lies within this many RGB units, plus AmbiguityShare of the best
// distance, of the colour, as near as the best one give or take that much.
inline constexpr double AmbiguityUnits = 2.0;
inline constexpr double AmbiguityShare = 0.1;

// The bar with a temperature for each of its rows (hottest first). Rows are
// matched exactly as the window's FindNearestColor matches them.
class TBarMatcher {
public:
  // At least two colours, one temperature per colour.
  TBarMatcher(std::vector<TColor> Colors, std::vector<double> Temperatures, TMatchOptions Options);

  int Rows() const noexcept { return static_cast<int>(FScale.ScaleColors.size()); }
  const std::vector<TColor>& Colors() const noexcept { return FScale.ScaleColors; }
  const std::vector<double>& Temperatures() const noexcept { return FTemperatures; }
  const TMatchOptions& Options() const noexcept { return FOptions; }

  TReading Read(TColor Color) const;

  // Read(Color).Temperature as a float, NaN for no reading, without the
  // ambiguity search the value does not depend on.
  float Value(TColor Color) const;

private:
  double Position(TColor Color, int Row) const;
  bool IsAmbiguous(TColor Color, int Row, double Distance) const;

  TColorScale FScale;
  std::vector<double> FTemperatures;
  TMatchOptions FOptions;
};
