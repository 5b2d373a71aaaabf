// The core's errors in the Python face's words: where thermal-grid names an
// option (--bar 1,2,3,4) this names the parameter as it was passed
// (bar=(1, 2, 3, 4)); the rest of each message is thermal-grid's.
#include <string>
#include <string_view>

#include "pipeline/Errors.h"
#include "pipeline/ReaderMessages.h"
#include "python/Face.h"
#include "python/Read.h"
#include "scale/TemperatureText.h"

namespace {

// Every unit other than Fahrenheit gives 'C', including None, so it is meant for a unit that was
// actually given.
char UnitLetter(TPrintedUnit Unit) { return Unit == TPrintedUnit::Fahrenheit ? 'F' : 'C'; }

// Written as a Python tuple, so that after "bar=" it reads as the argument itself: X 10, Y 20,
// width 30 and height 400 give "(10, 20, 30, 400)".
std::string BoxArgument(const TPixelBox& Box) {
  return "(" + std::to_string(Box.X) + ", " + std::to_string(Box.Y) + ", " + std::to_string(Box.Width) + ", " +
         std::to_string(Box.Height) + ")";
}

// Point is either one of the two bar-end markers or an index into Plan.Calibration. The markers
// must be ruled out before the indexing, and Plan must be the one the error arose under, or the
// quoted point would be another one.
std::string EndText(const TCalibrationEnd& End, const TPlan& Plan) {
  if (End.Point == TCalibrationEnd::TopEnd) return "the top of the bar (" + FormatTemperature(End.Temperature, '.') + ")";
  if (End.Point == TCalibrationEnd::BottomEnd) {
    return "the bottom of the bar (" + FormatTemperature(End.Temperature, '.') + ")";
  }
  return "calibrate " + Plan.Calibration[static_cast<std::size_t>(End.Point)].Given + " (bar row " +
         std::to_string(End.Row) + ")";
}

std::string CalibrationText(const ECalibration& Error, const TPlan& Plan) {
  switch (Error.Kind) {
    case ECalibration::TKind::OffPicture:
      // First is used as an index without a test for the bar-end markers, so this kind must carry
      // a calibrate point.
      return "calibrate " + Plan.Calibration[static_cast<std::size_t>(Error.First.Point)].Given +
             ": the point is not on the picture (" + SizeText(Error.Width, Error.Height) + ")";
    case ECalibration::TKind::SameRow:
      return EndText(Error.First, Plan) + " and " + EndText(Error.Second, Plan) + " match the same bar row";
    case ECalibration::TKind::OutOfOrder:
      // Leaves the switch for the return below it, which also gives the function a result after
      // the last case.
      break;
  }
  return "calibrate: temperatures must fall from the top of the bar to its bottom, but " +
         EndText(Error.Second, Plan) + " is not below " + EndText(Error.First, Plan);
}

std::string PrintedUnitText(const EPrintedUnit& Error) {
  const std::string Given = std::string("printed_unit='") + UnitLetter(Error.Given) + "'";
  switch (Error.Kind) {
    case EPrintedUnit::TKind::GivenDisagreesWithBar:
      return Given + ": the numbers beside the bar are printed in " + UnitText(Error.Printed) + " (" + Error.Where + ")";
    case EPrintedUnit::TKind::GivenDisagreesWithPicture:
      return Given + ": the picture prints its temperatures in " + UnitText(Error.Printed) + " (" + Error.Where + ")";
    case EPrintedUnit::TKind::BothPrinted:
    case EPrintedUnit::TKind::NonePrinted:
      break;
  }
  // Neither of these two kinds contradicts the argument, so Given is left out and the error's own
  // text is followed by what to pass.
  return Error.what() + std::string(": give printed_unit='C' or 'F'");
}

std::string HotEndText(const EHotEndDisagrees& Error) {
  // The advice is to flip the present setting: with Reversed set the parameter should be left out,
  // otherwise it should be given.
  return "bar=" + BoxArgument(Error.Box) + ": the larger number printed beside the bar (\"" + Error.PrintedHotText +
         "\") is at its " + Error.PrintedHotEnd + ", but the parameters put the hot end at the " +
         Error.PlannedHotEnd + ": " + (Error.Reversed ? "leave out" : "give") +
         " bar_reversed=True if the bar is hottest at its " + Error.PrintedHotEnd + ", or give top= and bottom=";
}

// The range reader's refusal keeps its account of what was seen; what to
// give instead comes before it: "no range printed beside the bar: give top=
// and bottom= (the top end's text ...)".
std::string NoRangeText(const ENoPrintedRange& Error) {
  // The text is split by length alone, so what() must begin with SNoPrintedRange. The advice goes
  // in at that point and the account after it is kept unchanged.
  const std::string Text = Error.what();
  const std::size_t Prefix = std::string_view(SNoPrintedRange).size();
  return Text.substr(0, Prefix) + ": give top= and bottom=" + Text.substr(Prefix);
}

}  // namespace

// Tries the known error types in turn, and the first match words the message. An error of no
// listed type must come back as its exact what(), because PlanFailure compares the two to decide
// whether to use FaceMessage instead.
std::string PlanMessage(const std::exception& Error, const TPlan& Plan) {
  if (dynamic_cast<const ENoBarFound*>(&Error)) {
    return "no colour bar found on the picture: give bar=(x, y, width, height)";
  }
  if (const auto* Unplaced = dynamic_cast<const EBarEndUnplaced*>(&Error)) {
    return "bar='auto' found " + BoxArgument(Unplaced->Box) + ": " + Unplaced->Reason() +
           ": give bar=(x, y, width, height)";
  }
  if (const auto* Unfit = dynamic_cast<const EUnfitBarBox*>(&Error)) {
    // Found tells a box the search located from one the caller passed, so the message does not
    // quote an argument that was never given.
    return (Unfit->Found ? "bar='auto' found " : "bar=") + BoxArgument(Unfit->Box) + ": " + Unfit->Reason();
  }
  if (const auto* NotABar = dynamic_cast<const ENotABar*>(&Error)) {
    return "bar=" + BoxArgument(NotABar->Box) + ": no colour bar in the box: " + NotABar->Failed +
           " (bar_unchecked=True reads it as given)";
  }
  if (const auto* HotEnd = dynamic_cast<const EHotEndDisagrees*>(&Error)) return HotEndText(*HotEnd);
  if (const auto* Unit = dynamic_cast<const EPrintedUnit*>(&Error)) return PrintedUnitText(*Unit);
  if (const auto* Calibration = dynamic_cast<const ECalibration*>(&Error)) return CalibrationText(*Calibration, Plan);
  if (const auto* NoRange = dynamic_cast<const ENoPrintedRange*>(&Error)) return NoRangeText(*NoRange);
  return Error.what();
}

std::string FaceMessage(const std::exception& Error, const std::optional<std::string>& File) {
  // Pixels passed as an array have no file, so the reader's message is asked for with an empty
  // name.
  return ReaderMessage(Error, File.value_or(""));
}
