#include "readings/Calibration.h"

#include <algorithm>

#include "readings/OptionError.h"
#include "scale/ColorScale.h"
#include "scale/TemperatureText.h"

namespace {

struct TPlaced {
  TAnchor Anchor;
  std::string Name;  // what a message calls it
};

std::string RowText(int Row) { return "bar row " + std::to_string(Row); }

}  // namespace

std::vector<TAnchor> CalibrationAnchors(const std::vector<TColor>& Bar, const TRaster& Picture, double Top,
                                        double Bottom, const std::vector<TCalibrationPoint>& Points) {
  TColorScale Scale;
  Scale.ScaleColors = Bar;
  const int Last = static_cast<int>(Bar.size()) - 1;
  std::vector<TPlaced> Placed;
  for (const TCalibrationPoint& Point : Points) {
    if (Point.X < 0 || Point.Y < 0 || Point.X >= Picture.Width() || Point.Y >= Picture.Height()) {
      throw EOptionError("--calibrate " + Point.Given + ": the point is not on the picture (" +
                         std::to_string(Picture.Width()) + " x " + std::to_string(Picture.Height()) + ")");
    }
    const int Row = Scale.FindNearestColor(Picture.Pixel(Point.X, Point.Y));
    Placed.push_back({{Row, Point.Temperature}, "--calibrate " + Point.Given + " (" + RowText(Row) + ")"});
  }
  std::stable_sort(Placed.begin(), Placed.end(),
                   [](const TPlaced& A, const TPlaced& B) { return A.Anchor.Row < B.Anchor.Row; });
  for (std::size_t I = 1; I < Placed.size(); ++I) {
    if (Placed[I].Anchor.Row == Placed[I - 1].Anchor.Row) {
      throw EOptionError(Placed[I - 1].Name + " and " + Placed[I].Name + " match the same bar row");
    }
  }
  const bool HasTop = !Placed.empty() && Placed.front().Anchor.Row == 0;
  const bool HasBottom = !Placed.empty() && Placed.back().Anchor.Row == Last;
  if (!HasTop) Placed.insert(Placed.begin(), {{0, Top}, "the top of the bar (" + FormatTemperature(Top, '.') + ")"});
  if (!HasBottom) Placed.push_back({{Last, Bottom}, "the bottom of the bar (" + FormatTemperature(Bottom, '.') + ")"});
  for (std::size_t I = 1; I < Placed.size(); ++I) {
    if (!(Placed[I].Anchor.Temperature < Placed[I - 1].Anchor.Temperature)) {
      throw EOptionError("--calibrate: temperatures must fall from the top of the bar to its bottom, but " +
                         Placed[I].Name + " is not below " + Placed[I - 1].Name);
    }
  }
  std::vector<TAnchor> Anchors;
  for (const TPlaced& Point : Placed) Anchors.push_back(Point.Anchor);
  return Anchors;
}
