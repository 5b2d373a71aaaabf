#pragma once

#include <optional>
#include <string>

#include "graphics/Errors.h"
#include "graphics/PixelBox.h"
#include "graphics/Raster.h"

enum class TBarOrientation { Vertical, Horizontal };

struct TFoundBar {
  TPixelBox Box;  // the coloured strip alone, without its frame
  TBarOrientation Orientation = TBarOrientation::Vertical;
};

// Finds the colour bar a camera printed into its picture: the longest-ranging
// strip, at least 2 pixels across and 48 long, whose rows are each of one
// colour across it (within JPEG noise), whose colour changes smoothly along it
// and which passes through many distinct colours without coming back to one it
// had left. Vertical or horizontal; nothing when no strip qualifies.
std::optional<TFoundBar> FindColorBar(const TRaster& Picture);

// ---------------------------------------------------------------------------

enum class TPrintedUnit { None, Celsius, Fahrenheit };

// "°C", "°F" or "".
std::string UnitText(TPrintedUnit Unit);

struct TPrintedValue {
  double Value = 0;
  std::string Text;      // as read, e.g. "-12.5°C"
  TPixelBox TextBox;     // where it was printed
  TPrintedUnit Unit = TPrintedUnit::None;
};

struct TBarRange {
  // The numbers at the two ends: top and bottom of a vertical bar, left and
  // right of a horizontal one.
  TPrintedValue Start;   // top / left
  TPrintedValue End;     // bottom / right
  // The hot end is the one whose number is the larger.
  bool HotAtStart = true;
  // The unit printed with either number; both agree where both have one.
  TPrintedUnit Unit = TPrintedUnit::None;

  const TPrintedValue& Hot() const noexcept { return HotAtStart ? Start : End; }
  const TPrintedValue& Cold() const noexcept { return HotAtStart ? End : Start; }
};

inline constexpr const char* SNoPrintedRange = "no range printed beside the bar: give --top and --bottom";

// Raised when the range cannot be read with certainty.
class ENoPrintedRange : public Exception {
public:
  ENoPrintedRange() : Exception(SNoPrintedRange) {}
};

// Raised when the text recogniser or its English data is missing.
class ETextRecognition : public Exception { using Exception::Exception; };

// Reads the two numbers printed beside the bar's ends: above and below a
// vertical bar, at the sides of a horizontal one, or failing those beside its
// ends towards the picture's middle. Each number must be read the same way
// twice and agree with the shapes printed (sign, decimal point, digit count);
// anything less raises ENoPrintedRange rather than give a wrong range.
TBarRange ReadBarRange(const TRaster& Picture, const TPixelBox& Bar, TBarOrientation Orientation);
