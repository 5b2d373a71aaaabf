#pragma once

// The bar and range of a picture as the pipeline settles them: the bar found
// or a given box judged by the finder's tests, the numbers printed beside it,
// and the unit they are in. Errors are the core's typed ones
// (pipeline/Errors.h); no option is named here.

#include <optional>
#include <string>

#include "barfind/ColorBar.h"
#include "barfind/Plane.h"
#include "graphics/PixelBox.h"
#include "graphics/PixelView.h"
#include "graphics/Raster.h"
#include "readings/Bar.h"

// The picture's colour bar; ENoBarFound for none. ForRange: the numbers
// beside it are to be read, and are evidence: the best strip with a range
// that reads comes before a better one without (the first strip when none
// reads, for the range reader to say why).
TBar FindBarOrFail(const TRaster& Picture, bool ForRange = false);

// Each piece that searches the picture also takes its plane (barfind/Plane.h),
// for a caller that runs several on one picture to make it once.
TBar FindBarOrFail(const TPlane& Plane, bool ForRange = false);

// A box given as the bar, judged by the finder's tests (CheckColorBar):
// ENotABar with the test it failed unless it holds a bar; EUnfitBarBox for
// a box off the picture or one row long. Only the box's pixels and the few
// rows just past its ends are read.
TBarCheck CheckGivenBar(const TPixelView& Picture, const TPixelBox& Box);

// The bar a checked box holds: its strip cut (CutBar), with the box itself,
// its rows and what the trim took off its ends, and why.
TBar CutCheckedBar(const TPixelView& Picture, const TPixelBox& Box, const TBarCheck& Check, THotEnd HotEnd);

// The numbers printed beside the bar in Box, along the box's longer side.
// With HotEnd given (a bar placed by the caller) the hot end must be that
// one; a larger number at the other end is no range (ENoPrintedRange), as is
// anything ReadBarRange cannot read.
TBarRange ReadRangeOrFail(const TRaster& Picture, const TPixelBox& Box, std::optional<THotEnd> HotEnd);
TBarRange ReadRangeOrFail(const TPlane& Plane, const TPixelBox& Box, std::optional<THotEnd> HotEnd);

// The unit the numbers read beside a bar are in, and where it came from.
struct TUnitUsed {
  enum class TSource { Read, Given };
  TPrintedUnit Unit = TPrintedUnit::None;
  TSource Source = TSource::Read;
  // Where it was read: with the bar's own numbers, or elsewhere on the picture.
  bool BesideTheBar = true;
  std::string Text;  // the text it was read in, e.g. "136°F"
  TPixelBox TextBox;
};

// The unit of the range read: the bar's own labels', else Given (C or F,
// None for none), else the unit the picture prints elsewhere. A Given that
// another unit the picture prints contradicts, or no unit from any of them,
// raises EPrintedUnit.
TUnitUsed ResolvePrintedUnit(const TRaster& Picture, const TPixelBox& Bar, const TBarRange& Range, TPrintedUnit Given);
TUnitUsed ResolvePrintedUnit(const TPlane& Plane, const TPixelBox& Bar, const TBarRange& Range, TPrintedUnit Given);

// A printed number in the output unit: °F becomes °C unless Fahrenheit, and
// °C becomes °F with it; a number printed without a unit is taken as it is.
double InRunUnit(double Value, TPrintedUnit Printed, bool Fahrenheit) noexcept;

// "37" at 294,60,11,9
std::string PrintedText(const TPrintedValue& Value);
