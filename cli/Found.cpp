#include "cli/Found.h"

#include <algorithm>

#include "readings/OptionError.h"

TFoundBar FindBarOrFail(const TRaster& Picture, bool ForRange) {
  const std::vector<TFoundBar> Bars = FindColorBars(Picture);
  if (Bars.empty()) throw EOptionError(SNoColorBar);
  if (ForRange) {
    for (const TFoundBar& Bar : Bars) {
      try {
        ReadBarRange(Picture, Bar.Box, Bar.Orientation);
        return Bar;
      } catch (const ENoPrintedRange&) {
      }
    }
  }
  return Bars.front();
}

TBarCheck CheckGivenBar(const TRaster& Picture, const TPixelBox& Box, const std::string& Option) {
  RefuseUnfitBox(Picture, Box, Option);
  const TBarCheck Check = CheckColorBar(Picture, Box);
  if (!Check.Failed.empty()) {
    throw EOptionError(Option + " " + BoxText(Box) + ": no colour bar in the box: " + Check.Failed +
                       " (--bar-unchecked reads it as given)");
  }
  return Check;
}

TBarCut CutCheckedBar(const TRaster& Picture, const TPixelBox& Box, const TBarCheck& Check, bool Reversed,
                      const std::string& Option) {
  TBarCut Cut = CutBar(Picture, Check.Strip, Reversed, Option);
  Cut.RowsCut = std::max(Box.Width, Box.Height);
  // CutBar's hot end is the top of a vertical bar and the right of a
  // horizontal one, the trim's Start its top or left.
  const bool HotAtStart = Cut.Horizontal == Reversed;
  const TBarTrim& Trim = Check.Trim;
  Cut.TrimmedHot = HotAtStart ? Trim.Start : Trim.End;
  Cut.TrimmedCold = HotAtStart ? Trim.End : Trim.Start;
  const int HotJump = HotAtStart ? Trim.StartJump : Trim.EndJump;
  const int ColdJump = HotAtStart ? Trim.EndJump : Trim.StartJump;
  std::string Reason;
  const auto Add = [&](int Rows, int Jump, const char* End) {
    if (Rows == 0) return;
    Reason += (Reason.empty() ? "" : ", ") + std::string("a jump of ") + std::to_string(Jump) + " at the " + End + " end";
  };
  Add(Cut.TrimmedHot, HotJump, "hot");
  Add(Cut.TrimmedCold, ColdJump, "cold");
  if (!Reason.empty()) {
    Cut.TrimReason = Reason + " (the bar's median step is " + std::to_string(Trim.MedianStep) + ")";
  }
  return Cut;
}

TBarRange ReadRangeOrFail(const TRaster& Picture, const TPixelBox& Box, std::optional<bool> HotAtStart) {
  const TBarRange Range =
      ReadBarRange(Picture, Box, IsHorizontal(Box) ? TBarOrientation::Horizontal : TBarOrientation::Vertical);
  if (HotAtStart && Range.HotAtStart != *HotAtStart) {
    const TBarEnd Given = *HotAtStart ? Range.StartSearch.End : Range.EndSearch.End;
    throw ENoPrintedRange(Range.StartSearch, Range.EndSearch, Given, TPairFault::HotEndGiven);
  }
  return Range;
}

namespace {

char UnitLetter(TPrintedUnit Unit) { return Unit == TPrintedUnit::Fahrenheit ? 'F' : 'C'; }

std::string SightingText(const TUnitSighting& Sighting) {
  return "\"" + Sighting.Text + "\" at " + BoxText(Sighting.TextBox);
}

}  // namespace

TUnitUsed ResolvePrintedUnit(const TRaster& Picture, const TPixelBox& Bar, const TBarRange& Range, TPrintedUnit Given) {
  const std::string GivenText = std::string("--printed-unit ") + UnitLetter(Given);
  if (Range.Unit != TPrintedUnit::None) {
    const TPrintedValue& With = Range.Start.Unit != TPrintedUnit::None ? Range.Start : Range.End;
    if (Given != TPrintedUnit::None && Given != Range.Unit) {
      throw EOptionError(GivenText + ": the numbers beside the bar are printed in " + UnitText(Range.Unit) + " (" +
                         PrintedText(With) + ")");
    }
    return {Range.Unit, TUnitUsed::TSource::Read, true, With.Text, With.TextBox};
  }
  const TUnitElsewhere Elsewhere = ReadUnitElsewhere(Picture, Bar, Range);
  if (Given != TPrintedUnit::None) {
    for (const TUnitSighting& Sighting : Elsewhere.Sightings) {
      if (Sighting.Unit != Given) {
        throw EOptionError(GivenText + ": the picture prints its temperatures in " + UnitText(Sighting.Unit) + " (" +
                           SightingText(Sighting) + ")");
      }
    }
    return {Given, TUnitUsed::TSource::Given, false, "", {}};
  }
  if (Elsewhere.Unit != TPrintedUnit::None) {
    const TUnitSighting& Sighting = Elsewhere.Sightings.front();
    return {Sighting.Unit, TUnitUsed::TSource::Read, false, Sighting.Text, Sighting.TextBox};
  }
  if (!Elsewhere.Sightings.empty()) {
    const TUnitSighting& First = Elsewhere.Sightings.front();
    const auto Other = std::find_if(Elsewhere.Sightings.begin(), Elsewhere.Sightings.end(),
                                    [&](const TUnitSighting& Sighting) { return Sighting.Unit != First.Unit; });
    throw EOptionError("the numbers beside the bar carry no unit and the picture prints both " + UnitText(First.Unit) +
                       " (" + SightingText(First) + ") and " + UnitText(Other->Unit) + " (" + SightingText(*Other) +
                       "): give --printed-unit C or F");
  }
  throw EOptionError("the numbers beside the bar carry no unit and the picture prints none: give --printed-unit C or F");
}

std::string UnitUsedText(const TUnitUsed& Unit) {
  if (Unit.Source == TUnitUsed::TSource::Given) return UnitText(Unit.Unit) + " given";
  if (Unit.BesideTheBar) return UnitText(Unit.Unit) + " read beside the bar";
  return UnitText(Unit.Unit) + " printed at " + BoxText(Unit.TextBox) + " (\"" + Unit.Text + "\")";
}

nlohmann::ordered_json UnitUsedJson(const TUnitUsed& Unit) {
  nlohmann::ordered_json Json{{"value", UnitText(Unit.Unit)},
                              {"source", Unit.Source == TUnitUsed::TSource::Given ? "given" : "read"}};
  if (Unit.Source == TUnitUsed::TSource::Read) {
    const TPixelBox& B = Unit.TextBox;
    Json["where"] = Unit.BesideTheBar ? "bar" : "picture";
    Json["text"] = Unit.Text;
    Json["box"] = {B.X, B.Y, B.Width, B.Height};
  }
  return Json;
}

bool ReversedFor(const TPixelBox& Box, bool HotAtStart) noexcept {
  // CutBar takes a vertical bar hottest at the top, a horizontal one hottest
  // at the right.
  return IsHorizontal(Box) ? HotAtStart : !HotAtStart;
}

const char* HotEndName(const TPixelBox& Box, bool Reversed) noexcept {
  if (IsHorizontal(Box)) return Reversed ? "left" : "right";
  return Reversed ? "bottom" : "top";
}

double InRunUnit(double Value, TPrintedUnit Printed, bool Fahrenheit) noexcept {
  if (Printed == TPrintedUnit::Fahrenheit && !Fahrenheit) return (Value - 32) * 5 / 9;
  if (Printed == TPrintedUnit::Celsius && Fahrenheit) return Value * 9 / 5 + 32;
  return Value;
}

namespace {

nlohmann::ordered_json ValueJson(const TPrintedValue& Value) {
  const TPixelBox& B = Value.TextBox;
  return {{"text", Value.Text}, {"value", Value.Value}, {"box", {B.X, B.Y, B.Width, B.Height}}};
}

}  // namespace

nlohmann::ordered_json AttemptsJson(const TEndSearch& Search) {
  nlohmann::ordered_json Attempts = nlohmann::ordered_json::array();
  for (const TEndAttempt& Attempt : Search.Attempts) {
    const TPixelBox& B = Attempt.TextBox;
    Attempts.push_back({{"text", Attempt.Text}, {"box", {B.X, B.Y, B.Width, B.Height}}, {"verdict", VerdictText(Attempt.Verdict)}});
  }
  return {{"end", BarEndName(Search.End)}, {"attempts", Attempts}};
}

std::string AttemptText(const TEndAttempt& Attempt) {
  return "\"" + Attempt.Text + "\" at " + BoxText(Attempt.TextBox) + ": " + VerdictText(Attempt.Verdict);
}

nlohmann::ordered_json PrintedRangeJson(const TBarRange& Range) {
  return {{"hot", ValueJson(Range.Hot())},
          {"cold", ValueJson(Range.Cold())},
          {"unit", Range.Unit == TPrintedUnit::None ? nlohmann::ordered_json(nullptr)
                                                     : nlohmann::ordered_json(UnitText(Range.Unit))}};
}

std::string PrintedText(const TPrintedValue& Value) {
  return "\"" + Value.Text + "\" at " + BoxText(Value.TextBox);
}
