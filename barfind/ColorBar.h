#pragma once

#include <optional>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/PixelBox.h"
#include "graphics/PixelView.h"
#include "graphics/Raster.h"
#include "readings/Bar.h"

struct TPlane;

// Finds the colour bar a camera printed into its picture: the longest-ranging
// strip, at least 2 pixels across and 48 long, whose rows are each of one
// colour across it (within JPEG noise), whose colour changes smoothly along it
// and which passes through many distinct colours without coming back to one it
// had left; it stands out from what lies beside it and does not run from one
// edge of the picture to the other. Vertical or horizontal; nothing when no
// strip qualifies. The bar is the coloured strip alone, without its frame,
// with its axis and the usual hot end (the top, or the right): which end is
// hot is for the numbers printed beside it to say.
std::optional<TBar> FindColorBar(const TRaster& Picture);

// Every strip that qualifies, the best (the longest-ranging) first: where
// the numbers printed beside the first cannot be read, those beside the next
// may tell the bar.
std::vector<TBar> FindColorBars(const TRaster& Picture);

// Each search of a picture also takes its plane (Plane.h), which a caller
// that runs several of them on one picture makes once.
std::vector<TBar> FindColorBars(const TPlane& Plane);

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
// horizontal bar. A found bar's box comes back unchanged. Only the box's
// pixels and the few rows just past its ends are read.
TBarCheck CheckColorBar(const TPixelView& Picture, const TPixelBox& Box);
TBarCheck CheckColorBar(const TPlane& Plane, const TPixelBox& Box);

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

// Where an end's number is looked for: above or below a vertical bar's end,
// left or right of a horizontal one's (or beside the end, towards the middle).
enum class TBarEnd { Top, Bottom, Left, Right };

// "top", "bottom", "left", "right".
const char* BarEndName(TBarEnd End) noexcept;

// What became of one line of text tried as an end's number.
enum class TAttemptVerdict {
  Read,            // a number, the same at every scale, fitting its shapes
  NotANumber,      // the recogniser's text is no number as ranges are printed
  Unsteady,        // other scales of the picture read it otherwise
  ShapesDisagree,  // its digits, point or minus are not the shapes printed
  InkBeside,       // ink just beside it may be a sign or a digit it lost
  HiddenPoint,     // a wide gap between its digits may hold a lost point
  Piece,           // another line of its height stands beside it on its base line
  TooSmall,        // its digits are too few pixels high to tell apart
};

// "read", "not a number", ...: as the reports word it.
const char* VerdictText(TAttemptVerdict Verdict) noexcept;

struct TEndAttempt {
  std::string Text;  // what the recogniser saw, blanks dropped ("" for nothing)
  TPixelBox TextBox;
  TAttemptVerdict Verdict = TAttemptVerdict::NotANumber;
};

// Every line tried as one end's number, nearest first.
struct TEndSearch {
  TBarEnd End = TBarEnd::Top;
  std::vector<TEndAttempt> Attempts;
};

struct TBarRange {
  // The numbers at the two ends: top and bottom of a vertical bar, left and
  // right of a horizontal one.
  TPrintedValue Start;   // top / left
  TPrintedValue End;     // bottom / right
  // The hot end is the one whose number is the larger.
  THotEnd HotEnd = THotEnd::Start;
  // The unit printed with either number; both agree where both have one.
  TPrintedUnit Unit = TPrintedUnit::None;
  // What was tried at each end before these were taken.
  TEndSearch StartSearch;
  TEndSearch EndSearch;

  const TPrintedValue& Hot() const noexcept { return HotEnd == THotEnd::Start ? Start : End; }
  const TPrintedValue& Cold() const noexcept { return HotEnd == THotEnd::Start ? End : Start; }
};

// The refusal's text, which a face follows with what its user may give
// instead (the command line: ": give --top and --bottom").
inline constexpr const char* SNoPrintedRange = "no range printed beside the bar";

// Why the two numbers read were not taken as the range.
enum class TPairFault {
  None,          // an end was not read (Failed says which)
  Equal,         // both ends read the same number
  UnitsDiffer,   // "°C" at one end, "°F" at the other
  SignInDoubt,   // the hot end is where cameras print the cold one, and one lost minus would explain it
  HotEndGiven,   // the larger number is not at the end the user said is hot
};

// Raised when the range cannot be read with certainty. It carries what was
// seen at both ends, and which end failed with the text seen there; its
// message starts with SNoPrintedRange and adds, in brackets, that end's
// nearest text and why it is no number.
class ENoPrintedRange : public Exception {
public:
  ENoPrintedRange() : Exception(SNoPrintedRange) {}
  ENoPrintedRange(TEndSearch StartSearch, TEndSearch EndSearch, TBarEnd Failed, TPairFault Fault);

  const TEndSearch& StartSearch() const noexcept { return FStart; }
  const TEndSearch& EndSearch() const noexcept { return FEnd; }
  TBarEnd Failed() const noexcept { return FFailed; }
  TPairFault Fault() const noexcept { return FFault; }
  // The text seen nearest the failed end, or nothing where none was.
  const TEndAttempt* Seen() const noexcept;

private:
  TEndSearch FStart;
  TEndSearch FEnd;
  TBarEnd FFailed = TBarEnd::Top;
  TPairFault FFault = TPairFault::None;
};

// A unit the picture prints away from the bar's ends: with the camera's spot,
// maximum or minimum readout ("136°F", "max 199°F"), or alone ("°C").
struct TUnitSighting {
  TPrintedUnit Unit = TPrintedUnit::None;
  std::string Text;  // as read, e.g. "136°F"
  TPixelBox TextBox;
};

struct TUnitElsewhere {
  // The unit every sighting agrees on; None where there is none, or where
  // they disagree (Sightings then holds both kinds).
  TPrintedUnit Unit = TPrintedUnit::None;
  std::vector<TUnitSighting> Sightings;
};

// Raised when the text recogniser or its English data is missing.
class ETextRecognition : public Exception { using Exception::Exception; };

// Reads the two numbers printed beside the bar's ends: above and below a
// vertical bar, at the sides of a horizontal one, or failing those beside its
// ends towards the picture's middle. Each number must be read the same way at
// two scales at least, at no scale as another number, and agree with the
// shapes printed (sign, decimal point, digit count, each digit's loops);
// anything less raises ENoPrintedRange rather than give a wrong range.
TBarRange ReadBarRange(const TRaster& Picture, const TPixelBox& Bar, TBarAxis Axis);
TBarRange ReadBarRange(const TPlane& Plane, const TPixelBox& Bar, TBarAxis Axis);

// The units printed on the picture outside the bar and the numbers read at
// its ends: each line of text with a degree ring (a small shape at the top of
// the letter after it) whose letter's ink is plainly a C or an F, and which
// the same recogniser reads, at one of two scales at least and the other
// letter at neither, as a number followed by that unit, or the unit alone.
TUnitElsewhere ReadUnitElsewhere(const TRaster& Picture, const TPixelBox& Bar, const TBarRange& Range);
TUnitElsewhere ReadUnitElsewhere(const TPlane& Plane, const TPixelBox& Bar, const TBarRange& Range);
