#pragma once

// What the bar finder and the range reader find on a picture by themselves,
// for a user to check before reading with them (thermal-grid detect,
// thermalgrid.detect). Each face words and shows it its own way.

#include <optional>

#include "barfind/ColorBar.h"
#include "graphics/Raster.h"
#include "readings/Bar.h"

struct TDetection {
  std::optional<TBar> Bar;  // its box, its hot end and, once cut, its colours
  std::optional<TBarRange> Range;
  // What was tried at each end, read or not.
  std::optional<TEndSearch> StartSearch, EndSearch;
  // Why no range was read beside the bar found: the search goes on without
  // one, and the bar is cut with its hot end at the default.
  std::optional<ENoPrintedRange> NoRange;
};

// Finds the picture's bar (the best strip with a range that reads), reads the
// range beside it and cuts the bar with the hot end the range puts it at.
// Found holds each piece as soon as it is had, so that where a failure stops
// the search (ENoBarFound, or the cut's refusal, raised as they are) the face
// still reports what came before it.
void DetectBarAndRange(const TRaster& Picture, TDetection& Found);
