#pragma once

#include <optional>
#include <string>
#include <vector>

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
// had left; it stands out from what lies beside it and does not run from one
// edge of the picture to the other. Vertical or horizontal; nothing when no
// strip qualifies.
std::optional<TFoundBar> FindColorBar(const TRaster& Picture);

// Every strip that qualifies, the best (the longest-ranging) first: where
// the numbers printed beside the first cannot be read, those beside the next
// may tell the bar.
std::vector<TFoundBar> FindColorBars(const TRaster& Picture);

// What the end analysis took off a box to leave the coloured strip, along
// the bar (Start: the top of a vertical bar, the left of a horizontal one)
// and across it.
struct TBarTrim {
  int Start = 0;
  int End = 0;
  int StartJump = 0;  // the largest step, in levels of one channel, where rows were cut
  int EndJump = 0;
  int MedianStep = 0;  // the bar's median step between rows, which the jumps are measured against
  int SideStart = 0;   // columns (of a horizontal bar: rows) off its left (top) side
  int SideEnd = 0;
};

struct TBarCheck {
  TPixelBox Strip;     // the coloured strip in the box, without the frame the trim took off
  TBarTrim Trim;
  std::string Failed;  // "" when the box holds a bar; else the test it failed, in words
};

// Judges a box given as the bar (wholly on the picture) by the finder's own
// tests, after the finder's own trim of its frame: at least 48 rows and 3
// times as long as across, 2 or more across, of one colour across, ranging
// far, changing smoothly, never coming back. A box wider than high is a
// horizontal bar. A found bar's box comes back unchanged.
TBarCheck CheckColorBar(const TRaster& Picture, const TPixelBox& Box);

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
