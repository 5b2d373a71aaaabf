/*
 * Turns a pixel's colour into a temperature by finding the nearest colour on a bar. The
 * constructor derives a far limit and a list of distinct colours from the bar's rows. Read and
 * Result then each find a row, measure the distance to it, and let Position place the colour
 * between rows before TemperatureAt converts that place. Read also tests for ambiguity, while
 * Result skips that test and returns a compact float form.
 */
#include "readings/Matcher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "readings/Bar.h"
#include "readings/RowTemperatures.h"

TBarMatcher::TBarMatcher(std::vector<TColor> Colors, std::vector<double> Temperatures, TMatchOptions Options)
    : FTemperatures(std::move(Temperatures)), FOptions(Options) {
  FScale.ScaleColors = std::move(Colors);
  const std::vector<TColor>& Bar = FScale.ScaleColors;
  // Written as Row + 1 < size, since size() - 1 would wrap round on an empty bar.
  for (std::size_t Row = 0; Row + 1 < Bar.size(); ++Row) {
    // The widest step sets the limit: steps of 3 and 5 units give FarSteps * 5.
    FFarDistance = std::max(FFarDistance, FarSteps * ColorDistance(Bar[Row], Bar[Row + 1]));
  }
  // The search compares the channels only: colours equal in them are one.
  std::unordered_set<TColor> Seen;
  for (std::size_t Row = 0; Row < Bar.size(); ++Row) {
    if (!Seen.insert(RGB(RedOf(Bar[Row]), GreenOf(Bar[Row]), BlueOf(Bar[Row]))).second) continue;
    FDistinct.ScaleColors.push_back(Bar[Row]);
    // The first row of a repeated colour stands for it: rows A, A, B give 0, 2.
    FDistinctRows.push_back(static_cast<int>(Row));
  }
}

double TBarMatcher::Position(TColor Color, int Row) const {
  if (!FOptions.Interpolate) return Row;
  const std::vector<TColor>& Bar = FScale.ScaleColors;
  // The better neighbour: the nearer of the two, the upper one of equals.
  int Neighbour = Row == 0 ? 1 : Row - 1;
  if (Row > 0 && Row + 1 < Rows() &&
      SquaredColorDistance(Color, Bar[static_cast<std::size_t>(Row + 1)]) <
          SquaredColorDistance(Color, Bar[static_cast<std::size_t>(Row - 1)])) {
    Neighbour = Row + 1;
  }
  // The colour projected onto the segment from the row's colour to the
  // neighbour's. As the row is the nearer, the projection lies at most half
  // way; it is clamped at the row's own end.
  const TColor From = Bar[static_cast<std::size_t>(Row)];
  const TColor To = Bar[static_cast<std::size_t>(Neighbour)];
  const double Ar = RedOf(To) - RedOf(From), Ag = GreenOf(To) - GreenOf(From), Ab = BlueOf(To) - BlueOf(From);
  const double Length = Ar * Ar + Ag * Ag + Ab * Ab;
  // Neighbours of equal colour give no direction to project on, and the division below would be by
  // zero.
  if (Length == 0) return Row;
  const double Along = (Ar * (RedOf(Color) - RedOf(From)) + Ag * (GreenOf(Color) - GreenOf(From)) +
                        Ab * (BlueOf(Color) - BlueOf(From))) /
                       Length;
  // Neighbour - Row is 1 or -1, so Row 10 with Neighbour 9 and Along 0.25 gives 9.75.
  return Row + std::clamp(Along, 0.0, 1.0) * (Neighbour - Row);
}

bool TBarMatcher::IsAmbiguous(TColor Color, int Row, double Distance) const {
  // A tenth of the bar's span either side counts as the same place: with 101 rows, rows 10 or
  // fewer away are skipped.
  const double Reach = (Rows() - 1) / 10.0;
  const double Within = Distance + AmbiguityUnits + AmbiguityShare * Distance;
  // Squared distances between whole channels are whole, so rounding down loses no match.
  const std::int64_t Bound = static_cast<std::int64_t>(std::floor(Within * Within));
  for (int Other = 0; Other < Rows(); ++Other) {
    if (std::abs(Other - Row) <= Reach) continue;
    if (SquaredColorDistance(Color, FScale.ScaleColors[static_cast<std::size_t>(Other)]) <= Bound) return true;
  }
  return false;
}

TReading TBarMatcher::Read(TColor Color) const {
  TReading Reading;
  Reading.Row = NearestRow(Color);
  Reading.Distance = ColorDistance(Color, FScale.ScaleColors[static_cast<std::size_t>(Reading.Row)]);
  Reading.Ambiguous = IsAmbiguous(Color, Reading.Row, Reading.Distance);
  Reading.Position = Position(Color, Reading.Row);
  Reading.NoReading = Reading.Distance > FOptions.MaxDistance;
  // Far and NoReading are never both set.
  Reading.Far = !Reading.NoReading && Reading.Distance > FFarDistance;
  if (!Reading.NoReading) Reading.Temperature = TemperatureAt(FTemperatures, Reading.Position);
  return Reading;
}

TColorResult TBarMatcher::Result(TColor Color) const {
  const std::int32_t Distinct = FDistinct.FindNearestColor(Color);
  const int Row = DistinctRow(Distinct);
  const double Distance = ColorDistance(Color, FScale.ScaleColors[static_cast<std::size_t>(Row)]);
  // Distinct is returned even without a temperature, so the nearest row can still be told.
  if (Distance > FOptions.MaxDistance) return {std::numeric_limits<float>::quiet_NaN(), false, Distinct};
  return {static_cast<float>(TemperatureAt(FTemperatures, Position(Color, Row))), Distance > FFarDistance, Distinct};
}
