/*
 * Matches each calibration point's pixel to a bar row and builds the ordered anchors that tie rows
 * to temperatures. The points are matched, sorted by row, checked for shared rows, completed with
 * the bar's two ends and then checked for falling temperatures; the later steps rely on the sorted
 * order. A refusal carries the point or points concerned as data beside its text.
 */
#include "readings/Calibration.h"

#include <algorithm>

#include "pipeline/Errors.h"
#include "scale/ColorScale.h"
#include "scale/TemperatureText.h"

namespace {

// An anchor with where it came from, so that a refusal after the sort can still name the caller's
// point.
struct TPlaced {
  TAnchor Anchor;
  TCalibrationEnd End;
};

// What the core's messages call a point or an end: "calibration point
// 120,40 (bar row 17)", "the top of the bar (37.00)".
std::string NameOf(const TCalibrationEnd& End, const std::vector<TCalibrationPoint>& Points) {
  // Point is either one of the two end marks or an index into Points, so the marks must be ruled
  // out before it is used as an index.
  if (End.Point == TCalibrationEnd::TopEnd) return "the top of the bar (" + FormatTemperature(End.Temperature, '.') + ")";
  if (End.Point == TCalibrationEnd::BottomEnd) {
    return "the bottom of the bar (" + FormatTemperature(End.Temperature, '.') + ")";
  }
  const TCalibrationPoint& Point = Points[static_cast<std::size_t>(End.Point)];
  return "calibration point " + std::to_string(Point.X) + "," + std::to_string(Point.Y) + " (bar row " +
         std::to_string(End.Row) + ")";
}

}  // namespace

std::vector<TAnchor> CalibrationAnchors(const std::vector<TColor>& Bar, const TPixelView& Picture, double Top,
                                        double Bottom, const std::vector<TCalibrationPoint>& Points) {
  TColorScale Scale;
  Scale.ScaleColors = Bar;
  const int Last = static_cast<int>(Bar.size()) - 1;
  std::vector<TPlaced> Placed;
  for (std::size_t Index = 0; Index < Points.size(); ++Index) {
    const TCalibrationPoint& Point = Points[Index];
    const TCalibrationEnd End{static_cast<int>(Index), 0, Point.Temperature};
    // Checked before the pixel is read; End still has row 0 here, as no row has been matched yet.
    if (Point.X < 0 || Point.Y < 0 || Point.X >= Picture.Width() || Point.Y >= Picture.Height()) {
      throw ECalibration(ECalibration::TKind::OffPicture,
                         "calibration point " + std::to_string(Point.X) + "," + std::to_string(Point.Y) +
                             ": the point is not on the picture (" + SizeText(Picture.Width(), Picture.Height()) + ")",
                         End, {}, Picture.Width(), Picture.Height());
    }
    const int Row = Scale.FindNearestColor(Picture.Pixel(Point.X, Point.Y));
    Placed.push_back({{Row, Point.Temperature}, {End.Point, Row, Point.Temperature}});
  }
  // Sorting brings equal rows together, so comparing neighbours finds them. Being stable, it keeps
  // points of one row in the order given, and the message names them in that order.
  std::stable_sort(Placed.begin(), Placed.end(),
                   [](const TPlaced& A, const TPlaced& B) { return A.Anchor.Row < B.Anchor.Row; });
  for (std::size_t I = 1; I < Placed.size(); ++I) {
    if (Placed[I].Anchor.Row == Placed[I - 1].Anchor.Row) {
      throw ECalibration(ECalibration::TKind::SameRow,
                         NameOf(Placed[I - 1].End, Points) + " and " + NameOf(Placed[I].End, Points) +
                             " match the same bar row",
                         Placed[I - 1].End, Placed[I].End);
    }
  }
  // With 256 bar rows and points at rows 100 and 255, Top is added at row 0, while the point at
  // 255 stands and Bottom goes unused.
  const bool HasTop = !Placed.empty() && Placed.front().Anchor.Row == 0;
  const bool HasBottom = !Placed.empty() && Placed.back().Anchor.Row == Last;
  if (!HasTop) Placed.insert(Placed.begin(), TPlaced{{0, Top}, {TCalibrationEnd::TopEnd, 0, Top}});
  if (!HasBottom) Placed.push_back(TPlaced{{Last, Bottom}, {TCalibrationEnd::BottomEnd, Last, Bottom}});
  for (std::size_t I = 1; I < Placed.size(); ++I) {
    // Negated so that equal temperatures and NaN are refused too: a point of 37 at row 17 under a
    // top of 37 fails. The ends added above are checked as well, so a point hotter than Top is
    // refused here.
    if (!(Placed[I].Anchor.Temperature < Placed[I - 1].Anchor.Temperature)) {
      throw ECalibration(ECalibration::TKind::OutOfOrder,
                         "temperatures must fall from the top of the bar to its bottom, but " +
                             NameOf(Placed[I].End, Points) + " is not below " + NameOf(Placed[I - 1].End, Points),
                         Placed[I - 1].End, Placed[I].End);
    }
  }
  std::vector<TAnchor> Anchors;
  for (const TPlaced& Point : Placed) Anchors.push_back(Point.Anchor);
  return Anchors;
}
