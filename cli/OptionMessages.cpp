/*
 * Turns an exception into the sentence the command line prints, worded around the option the user
 * typed. OptionMessage tries the exception's type against a chain of known ones, and small helpers
 * word the types that come in several kinds. Errors that carry an index are matched to the text as
 * typed through the TOptions passed along, so these must be the run's own options, with points,
 * regions and calibrations still in parse order.
 */
#include "cli/OptionMessages.h"

#include <string_view>

#include "cli/Found.h"
#include "pipeline/Errors.h"
#include "scale/TemperatureText.h"

namespace {

// Anything but Fahrenheit gives 'C', TPrintedUnit::None included, so the letter means something
// only for a unit that was really given.
char UnitLetter(TPrintedUnit Unit) { return Unit == TPrintedUnit::Fahrenheit ? 'F' : 'C'; }

constexpr const char* GiveUnit = ": give --printed-unit C or F";

// A calibration point as its option, or a bar end, with the row it matches.
std::string EndText(const TCalibrationEnd& End, const TOptions& Options) {
  // TopEnd and BottomEnd share the field with real indexes. They must be handled before the cast
  // below, since neither names an entry of Calibration.
  if (End.Point == TCalibrationEnd::TopEnd) return "the top of the bar (" + FormatTemperature(End.Temperature, '.') + ")";
  if (End.Point == TCalibrationEnd::BottomEnd) {
    return "the bottom of the bar (" + FormatTemperature(End.Temperature, '.') + ")";
  }
  return "--calibrate " + Options.Calibration[static_cast<std::size_t>(End.Point)].Given + " (bar row " +
         std::to_string(End.Row) + ")";
}

std::string CalibrationText(const ECalibration& Error, const TOptions& Options) {
  switch (Error.Kind) {
    case ECalibration::TKind::OffPicture:
      // Only First is used for this kind, and it is indexed without a test for the bar ends, so it
      // has to be a real --calibrate point.
      return "--calibrate " + Options.Calibration[static_cast<std::size_t>(Error.First.Point)].Given +
             ": the point is not on the picture (" + SizeText(Error.Width, Error.Height) + ")";
    case ECalibration::TKind::SameRow:
      return EndText(Error.First, Options) + " and " + EndText(Error.Second, Options) + " match the same bar row";
    case ECalibration::TKind::OutOfOrder:
      break;
  }
  // First is the end that should be hotter. With 31.5 as First and 33 as Second, the text says
  // that the 33 point is not below the 31.5 one.
  return "--calibrate: temperatures must fall from the top of the bar to its bottom, but " +
         EndText(Error.Second, Options) + " is not below " + EndText(Error.First, Options);
}

std::string PrintedUnitText(const EPrintedUnit& Error) {
  // Used by the two disagreement kinds alone; the others drop it, whatever Given holds.
  const std::string Given = std::string("--printed-unit ") + UnitLetter(Error.Given);
  switch (Error.Kind) {
    case EPrintedUnit::TKind::GivenDisagreesWithBar:
      return Given + ": the numbers beside the bar are printed in " + UnitText(Error.Printed) + " (" + Error.Where +
             ")";
    case EPrintedUnit::TKind::GivenDisagreesWithPicture:
      return Given + ": the picture prints its temperatures in " + UnitText(Error.Printed) + " (" + Error.Where + ")";
    case EPrintedUnit::TKind::BothPrinted:
    case EPrintedUnit::TKind::NonePrinted:
      break;
  }
  return Error.what() + std::string(GiveUnit);
}

std::string HotEndText(const EHotEndDisagrees& Error) {
  // Reversed is the setting in force, so the advice is its opposite: a bar read without
  // --bar-reversed is told to give it.
  return "--bar " + BoxText(Error.Box) + ": the larger number printed beside the bar (\"" + Error.PrintedHotText +
         "\") is at its " + Error.PrintedHotEnd + ", but the options put the hot end at the " + Error.PlannedHotEnd +
         ": " + (Error.Reversed ? "leave out" : "give") + " --bar-reversed if the bar is hottest at its " +
         Error.PrintedHotEnd + ", or give --top and --bottom";
}

}  // namespace

std::string OptionMessage(const std::exception& Error, const TOptions& Options) {
  if (dynamic_cast<const ENoPrintedRange*>(&Error)) {
    // "no range printed beside the bar: give --top and --bottom (the top
    // end's text ...)": the advice before what was seen.
    const std::string Text = Error.what();
    // The text is cut by length, not by search, so what() must begin with SNoPrintedRange; a
    // shorter text would make substr throw.
    const std::size_t Prefix = std::string_view(SNoPrintedRange).size();
    return Text.substr(0, Prefix) + ": give --top and --bottom" + Text.substr(Prefix);
  }
  if (dynamic_cast<const ENoBarFound*>(&Error)) return SNoColorBar;
  if (const auto* Unplaced = dynamic_cast<const EBarEndUnplaced*>(&Error)) {
    return "--bar auto " + std::string(Unplaced->what()) + ": give --bar X,Y,W,H";
  }
  if (const auto* Unfit = dynamic_cast<const EUnfitBarBox*>(&Error)) {
    return (Unfit->Found ? "--bar auto " : "--bar ") + std::string(Unfit->what());
  }
  if (dynamic_cast<const ENotABar*>(&Error)) {
    return "--bar " + std::string(Error.what()) + " (--bar-unchecked reads it as given)";
  }
  if (const auto* HotEnd = dynamic_cast<const EHotEndDisagrees*>(&Error)) return HotEndText(*HotEnd);
  if (const auto* Unit = dynamic_cast<const EPrintedUnit*>(&Error)) return PrintedUnitText(*Unit);
  if (const auto* Calibration = dynamic_cast<const ECalibration*>(&Error)) return CalibrationText(*Calibration, Options);
  if (const auto* Point = dynamic_cast<const EPointOffPicture*>(&Error)) {
    return "--at " + Options.Points[static_cast<std::size_t>(Point->Index)].Given + ": " + Point->what();
  }
  if (const auto* Region = dynamic_cast<const ERegionOffPicture*>(&Error)) {
    return "--region " + Options.Regions[static_cast<std::size_t>(Region->Index)].Given + ": " + Region->what();
  }
  return Error.what();
}
