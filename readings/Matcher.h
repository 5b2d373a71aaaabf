#pragma once

#include <cstdint>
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
  bool Far = false;        // a reading, but farther than the bar's far distance
  double Temperature = std::numeric_limits<double>::quiet_NaN();  // NaN for no reading
};

// Ambiguity: a row more than a tenth of the bar away (n / 10 rows, n the last
// row) that lies within this many RGB units, plus AmbiguityShare of the best
// distance, of the colour, as near as the best one give or take that much.
inline constexpr double AmbiguityUnits = 2.0;
inline constexpr double AmbiguityShare = 0.1;

// Far: a scene painted through a bar holds the bar's colours and those
// between two neighbouring rows, at most half a step from the nearer one,
// moved by the picture's noise, which keeps a reading within a few RGB units
// of its row. A colour farther from every row than FarSteps of the bar's
// largest neighbouring step is not on the bar's path: text, a marker, a
// colour of another map. On a bar of fine steps (thousands of rows) the
// steps say less than the noise does, so the distance is at least FarUnits,
// the jump the bar cut takes as the least break in a bar's progression.
inline constexpr double FarSteps = 3.0;
inline constexpr double FarUnits = 16.0;

// What the grid and the statistics keep of a colour's reading.
struct TColorResult {
  float Value = 0;  // the temperature as a float, NaN for no reading
  bool Far = false;
  // The nearest row as its place among the bar's distinct colours
  // (TBarMatcher::DistinctRow gives the row): below 2^24 whatever the bar's
  // length, so that a table keeps it beside the value in one word.
  std::int32_t Distinct = 0;
};

// The bar with a temperature for each of its rows (hottest first). Rows are
// matched exactly as the window's FindNearestColor matches them: the nearest
// row, the lowest of equals. A long bar repeats its colours (65536 rows may
// hold a few hundred), so the search runs over each colour once, at the
// lowest row that holds it, which is the row the full scan finds.
class TBarMatcher {
public:
  // At least two colours, one temperature per colour.
  TBarMatcher(std::vector<TColor> Colors, std::vector<double> Temperatures, TMatchOptions Options);

  int Rows() const noexcept { return static_cast<int>(FScale.ScaleColors.size()); }
  const std::vector<TColor>& Colors() const noexcept { return FScale.ScaleColors; }
  const std::vector<double>& Temperatures() const noexcept { return FTemperatures; }
  const TMatchOptions& Options() const noexcept { return FOptions; }
  // max(FarUnits, FarSteps x the largest step between neighbouring rows).
  double FarDistance() const noexcept { return FFarDistance; }

  TReading Read(TColor Color) const;

  // Read(Color).Row, the search alone.
  int NearestRow(TColor Color) const noexcept { return DistinctRow(FDistinct.FindNearestColor(Color)); }
  // The lowest row that holds the bar's Distinct-th colour (TColorResult).
  int DistinctRow(std::int32_t Distinct) const noexcept {
    return FDistinctRows[static_cast<std::size_t>(Distinct)];
  }

  // Read(Color)'s temperature as a float, NaN for no reading, and its Far,
  // without the ambiguity search neither depends on.
  TColorResult Result(TColor Color) const;
  float Value(TColor Color) const { return Result(Color).Value; }

private:
  double Position(TColor Color, int Row) const;
  bool IsAmbiguous(TColor Color, int Row, double Distance) const;

  TColorScale FScale;
  TColorScale FDistinct;            // each colour of the bar once, in the order of its lowest row
  std::vector<int> FDistinctRows;   // that row, for each
  std::vector<double> FTemperatures;
  TMatchOptions FOptions;
  double FFarDistance = FarUnits;
};
