#pragma once

#include <string>
#include <vector>

#include "graphics/PixelView.h"
#include "graphics/TColor.h"
#include "readings/RowTemperatures.h"

// A temperature known at a picture point, such as a camera's printed spot
// value.
struct TCalibrationPoint {
  int X = 0;
  int Y = 0;
  double Temperature = 0;
  std::string Given;  // as the caller wrote it, for a face's messages: "120,40=31.5"
};

// The anchors of the row-to-temperature map: Top at row 0, each point at the
// bar row its pixel matches (the nearest row, as every reading finds it), in
// row order, and Bottom at the last row. A point that matches an end row
// takes that end's place. Temperatures must fall strictly from row to row.
//
// Raises ECalibration (pipeline/Errors.h) for a point off the picture, two
// points that match one row, and temperatures out of order.
std::vector<TAnchor> CalibrationAnchors(const std::vector<TColor>& Bar, const TPixelView& Picture, double Top,
                                        double Bottom, const std::vector<TCalibrationPoint>& Points);
