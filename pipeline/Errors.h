#pragma once

// Why a picture could not be read as a plan asks. Each error carries what
// went wrong as data (which box, which point, which end) and a message in the
// core's own words, which name no option and no parameter: a face (the
// command line, the Python module) that wants its own wording builds it from
// the data. The picture readers' own errors (graphics/Errors.h) and the range
// reader's refusal (ENoPrintedRange, barfind/ColorBar.h) pass through as they
// are.

#include <stdexcept>
#include <string>
#include <utility>

#include "barfind/ColorBar.h"
#include "graphics/PixelBox.h"
#include "readings/Bar.h"

class TReadingError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// "W x H".
inline std::string SizeText(int Width, int Height) {
  return std::to_string(Width) + " x " + std::to_string(Height);
}

// A picture of no pixel: "the picture is empty (0 x 0)".
class EEmptyPicture : public TReadingError {
public:
  EEmptyPicture() : TReadingError("the picture is empty (0 x 0)") {}
};

// The finder found no colour bar: "no colour bar found on the picture".
class ENoBarFound : public TReadingError {
public:
  ENoBarFound() : TReadingError("no colour bar found on the picture") {}
};

// The finder found a bar whose colours go on past one of its ends, so that
// the picture does not say where that end lies: "60,226,124,6: the bar goes
// on past its left end, where the picture does not say it ends". Side:
// "top", "left", ...
class EBarEndUnplaced : public TReadingError {
public:
  EBarEndUnplaced(TPixelBox TheBox, std::string TheSide)
      : TReadingError(BoxText(TheBox) + ": " + ReasonText(TheSide)), Box(TheBox), Side(std::move(TheSide)) {}
  static std::string ReasonText(const std::string& Side) {
    return "the bar goes on past its " + Side + " end, where the picture does not say it ends";
  }
  std::string Reason() const { return ReasonText(Side); }
  TPixelBox Box;
  std::string Side;
};

// A box that cannot be cut as a bar: off the picture, or one row long.
// Found: the box is the strip the finder found, not one given.
class EUnfitBarBox : public TReadingError {
public:
  enum class TWhy { NotInside, OneRow };
  EUnfitBarBox(TPixelBox TheBox, TWhy TheWhy, int PictureWidth, int PictureHeight, bool WasFound)
      : TReadingError(BoxText(TheBox) + ": " + WhyText(TheWhy, PictureWidth, PictureHeight)), Box(TheBox), Why(TheWhy),
        Width(PictureWidth), Height(PictureHeight), Found(WasFound) {}
  // "the box is not inside the picture (W x H)", "a bar needs at least two
  // rows along its length".
  static std::string WhyText(TWhy Why, int Width, int Height) {
    if (Why == TWhy::NotInside) return "the box is not inside the picture (" + SizeText(Width, Height) + ")";
    return "a bar needs at least two rows along its length";
  }
  std::string Reason() const { return WhyText(Why, Width, Height); }
  TPixelBox Box;
  TWhy Why;
  int Width;  // the picture's
  int Height;
  bool Found;
};

// A box given as the bar that fails the finder's tests of a bar; Failed is
// the test, in words (TBarCheck::Failed).
class ENotABar : public TReadingError {
public:
  ENotABar(TPixelBox TheBox, std::string FailedTest)
      : TReadingError(BoxText(TheBox) + ": no colour bar in the box: " + FailedTest), Box(TheBox),
        Failed(std::move(FailedTest)) {}
  TPixelBox Box;
  std::string Failed;
};

// A given box whose hot end the plan fixes (given or by default) while the
// numbers printed beside it put the larger one at the other end. Ends are
// named as HotEndName names them ("top", "right", ...).
class EHotEndDisagrees : public TReadingError {
public:
  EHotEndDisagrees(TPixelBox TheBox, std::string HotText, std::string PrintedEnd, std::string PlannedEnd,
                   bool ReversedGiven)
      : TReadingError(BoxText(TheBox) + ": the larger number printed beside the bar (\"" + HotText + "\") is at its " +
                      PrintedEnd + ", but the plan puts the hot end at the " + PlannedEnd),
        Box(TheBox), PrintedHotText(std::move(HotText)), PrintedHotEnd(std::move(PrintedEnd)),
        PlannedHotEnd(std::move(PlannedEnd)), Reversed(ReversedGiven) {}
  TPixelBox Box;
  std::string PrintedHotText;  // the larger number as printed
  std::string PrintedHotEnd;   // where it is
  std::string PlannedHotEnd;   // where the plan has the hot end
  bool Reversed;               // the plan reversed the bar
};

// The unit of a range read off the picture could not be settled.
class EPrintedUnit : public TReadingError {
public:
  enum class TKind {
    GivenDisagreesWithBar,      // the given unit, the bar's labels print Printed (at Where)
    GivenDisagreesWithPicture,  // the given unit, the picture prints Printed elsewhere (at Where)
    BothPrinted,                // no unit given, the picture prints Printed (at Where) and Other (at OtherWhere)
    NonePrinted,                // no unit given, none printed anywhere
  };
  EPrintedUnit(TKind TheKind, std::string Message, TPrintedUnit TheGiven = TPrintedUnit::None,
               TPrintedUnit ThePrinted = TPrintedUnit::None, std::string PrintedAt = "",
               TPrintedUnit TheOther = TPrintedUnit::None, std::string OtherAt = "")
      : TReadingError(std::move(Message)), Kind(TheKind), Given(TheGiven), Printed(ThePrinted),
        Where(std::move(PrintedAt)), Other(TheOther), OtherWhere(std::move(OtherAt)) {}
  TKind Kind;
  TPrintedUnit Given;
  TPrintedUnit Printed;
  std::string Where;  // "\"136°F\" at X,Y,W,H"
  TPrintedUnit Other;
  std::string OtherWhere;
};

// A calibration point, or a bar end, as a calibration error names it: Point
// is the index of the plan's point, or -1 for the bar's top end and -2 for
// its bottom end (whose Temperature is the range's).
struct TCalibrationEnd {
  static constexpr int TopEnd = -1;
  static constexpr int BottomEnd = -2;
  int Point = TopEnd;
  int Row = 0;  // the bar row it matches
  double Temperature = 0;
};

class ECalibration : public TReadingError {
public:
  enum class TKind {
    OffPicture,  // First's point is not on the picture (Width x Height)
    SameRow,     // First and Second match one bar row
    OutOfOrder,  // Second (lower on the bar) is not colder than First
  };
  ECalibration(TKind TheKind, std::string Message, TCalibrationEnd TheFirst, TCalibrationEnd TheSecond = {},
               int PictureWidth = 0, int PictureHeight = 0)
      : TReadingError(std::move(Message)), Kind(TheKind), First(TheFirst), Second(TheSecond), Width(PictureWidth),
        Height(PictureHeight) {}
  TKind Kind;
  TCalibrationEnd First;
  TCalibrationEnd Second;
  int Width;  // the picture's, for OffPicture
  int Height;
};

// A point asked for (TPlan::Points[Index]) that is not on the picture.
class EPointOffPicture : public TReadingError {
public:
  EPointOffPicture(int Point, int PictureWidth, int PictureHeight)
      : TReadingError("the point is not on the picture (" + SizeText(PictureWidth, PictureHeight) + ")"), Index(Point),
        Width(PictureWidth), Height(PictureHeight) {}
  int Index;
  int Width;
  int Height;
};

// A region asked for (TPlan::Regions[Index]) that is not inside the picture.
class ERegionOffPicture : public TReadingError {
public:
  ERegionOffPicture(int Region, int PictureWidth, int PictureHeight)
      : TReadingError("the region is not inside the picture (" + SizeText(PictureWidth, PictureHeight) + ")"),
        Index(Region), Width(PictureWidth), Height(PictureHeight) {}
  int Index;
  int Width;
  int Height;
};

// A plan that does not hold together, whatever the picture: Parameter is
// the plan's field ("Colors", "Box", ...), Message why.
class EBadPlan : public TReadingError {
public:
  EBadPlan(std::string Field, const std::string& Message) : TReadingError(Message), Parameter(std::move(Field)) {}
  std::string Parameter;
};
