#include "cli/Found.h"

#include "readings/OptionError.h"

TFoundBar FindBarOrFail(const TRaster& Picture) {
  const std::optional<TFoundBar> Bar = FindColorBar(Picture);
  if (!Bar) throw EOptionError(SNoColorBar);
  return *Bar;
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
