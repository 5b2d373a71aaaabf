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
  if (HotAtStart && Range.HotAtStart != *HotAtStart) throw ENoPrintedRange();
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

nlohmann::ordered_json PrintedRangeJson(const TBarRange& Range) {
  return {{"hot", ValueJson(Range.Hot())},
          {"cold", ValueJson(Range.Cold())},
          {"unit", Range.Unit == TPrintedUnit::None ? nlohmann::ordered_json(nullptr)
                                                     : nlohmann::ordered_json(UnitText(Range.Unit))}};
}

std::string PrintedText(const TPrintedValue& Value) {
  return "\"" + Value.Text + "\" at " + BoxText(Value.TextBox);
}
