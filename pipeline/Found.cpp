/*
 * Turns what the bar finder and the range reader return into either a usable result or an
 * exception that carries the details as data. A bar is found, or a given box is checked and cut;
 * the range printed beside it is read, and its unit is settled from the bar's labels, the rest of
 * the picture and the unit given. The overloads taking a TRaster build a plane and forward to
 * those taking a TPlane, so a caller with several steps can build the plane once.
 */
#include "pipeline/Found.h"

#include <algorithm>

#include "pipeline/Errors.h"

TBar FindBarOrFail(const TRaster& Picture, bool ForRange) { return FindBarOrFail(PlaneOf(Picture), ForRange); }

namespace {

// A bar whose end the picture does not place would read wrong near that end.
const TBar& Placed(const TBar& Bar) {
  if (Bar.UnplacedEnd) throw EBarEndUnplaced(Bar.Box, HotSideName(Bar.Axis, *Bar.UnplacedEnd));
  return Bar;
}

}  // namespace

// With ForRange, the first bar in the finder's order whose range reads is taken; the range itself
// is discarded, so the caller reads it again. If none reads, the first bar found is returned.
// EBarEndUnplaced is not caught by the loop: a bar with a readable range but an unplaced end stops
// the search instead of passing it to the next bar.
TBar FindBarOrFail(const TPlane& Plane, bool ForRange) {
  const std::vector<TBar> Bars = FindColorBars(Plane);
  if (Bars.empty()) throw ENoBarFound();
  if (ForRange) {
    for (const TBar& Bar : Bars) {
      try {
        ReadBarRange(Plane, Bar.Box, Bar.Axis);
        return Placed(Bar);
      } catch (const ENoPrintedRange&) {
      }
    }
  }
  return Placed(Bars.front());
}

TBarCheck CheckGivenBar(const TPixelView& Picture, const TPixelBox& Box) {
  RefuseUnfitBox(Picture, Box);
  const TBarCheck Check = CheckColorBar(Picture, Box);
  if (!Check.Failed.empty()) throw ENotABar(Box, Check.Failed);
  return Check;
}

TBar CutCheckedBar(const TPixelView& Picture, const TPixelBox& Box, const TBarCheck& Check, THotEnd HotEnd) {
  // The colours come from the strip left after trimming, while Box and RowsCut are then set from
  // the box as given. A box of 124 x 6 has RowsCut 124.
  TBar Cut = CutBar(Picture, Check.Strip, HotEnd);
  Cut.Box = Box;
  Cut.RowsCut = std::max(Box.Width, Box.Height);
  // The trim's Start is the bar's top or left, as the hot end's.
  const bool HotAtStart = Cut.HotAtStart();
  const TBarTrim& Trim = Check.Trim;
  // The trim is stored by position and reported by temperature. With the hot end at End, Start 2
  // and StartJump 40 become TrimmedCold 2 and "a jump of 40 at the cold end"; an end with nothing
  // trimmed adds no text.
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

TBarRange ReadRangeOrFail(const TRaster& Picture, const TPixelBox& Box, std::optional<THotEnd> HotEnd) {
  return ReadRangeOrFail(PlaneOf(Picture), Box, HotEnd);
}

TBarRange ReadRangeOrFail(const TPlane& Plane, const TPixelBox& Box, std::optional<THotEnd> HotEnd) {
  // The range is read without regard to HotEnd and compared afterwards. Without a HotEnd the
  // printed numbers decide; with one that differs, the error carries both searches and the end the
  // caller named.
  const TBarRange Range = ReadBarRange(Plane, Box, AxisOf(Box));
  if (HotEnd && Range.HotEnd != *HotEnd) {
    const TBarEnd Given = *HotEnd == THotEnd::Start ? Range.StartSearch.End : Range.EndSearch.End;
    throw ENoPrintedRange(Range.StartSearch, Range.EndSearch, Given, TPairFault::HotEndGiven);
  }
  return Range;
}

namespace {

std::string SightingText(const TUnitSighting& Sighting) {
  return "\"" + Sighting.Text + "\" at " + BoxText(Sighting.TextBox);
}

}  // namespace

TUnitUsed ResolvePrintedUnit(const TRaster& Picture, const TPixelBox& Bar, const TBarRange& Range, TPrintedUnit Given) {
  return ResolvePrintedUnit(PlaneOf(Picture), Bar, Range, Given);
}

TUnitUsed ResolvePrintedUnit(const TPlane& Plane, const TPixelBox& Bar, const TBarRange& Range, TPrintedUnit Given) {
  using TKind = EPrintedUnit::TKind;
  // Labels beside the bar come first: if they carry a unit, the rest of the picture is not
  // searched. Otherwise a given unit stands unless a sighting elsewhere contradicts it, and
  // without a given unit the sightings have to settle it.
  const std::string GivenText = "the unit given, " + UnitText(Given);
  if (Range.Unit != TPrintedUnit::None) {
    // One label with a unit is enough, so the end that carries it is the one quoted, Start before
    // End.
    const TPrintedValue& With = Range.Start.Unit != TPrintedUnit::None ? Range.Start : Range.End;
    if (Given != TPrintedUnit::None && Given != Range.Unit) {
      throw EPrintedUnit(TKind::GivenDisagreesWithBar,
                         GivenText + ": the numbers beside the bar are printed in " + UnitText(Range.Unit) + " (" +
                             PrintedText(With) + ")",
                         Given, Range.Unit, PrintedText(With));
    }
    return {Range.Unit, TUnitUsed::TSource::Read, true, With.Text, With.TextBox};
  }
  const TUnitElsewhere Elsewhere = ReadUnitElsewhere(Plane, Bar, Range);
  if (Given != TPrintedUnit::None) {
    for (const TUnitSighting& Sighting : Elsewhere.Sightings) {
      // A single sighting in another unit refuses the given one, even if others agree with it.
      if (Sighting.Unit != Given) {
        throw EPrintedUnit(TKind::GivenDisagreesWithPicture,
                           GivenText + ": the picture prints its temperatures in " + UnitText(Sighting.Unit) + " (" +
                               SightingText(Sighting) + ")",
                           Given, Sighting.Unit, SightingText(Sighting));
      }
    }
    return {Given, TUnitUsed::TSource::Given, false, "", {}};
  }
  if (Elsewhere.Unit != TPrintedUnit::None) {
    const TUnitSighting& Sighting = Elsewhere.Sightings.front();
    return {Sighting.Unit, TUnitUsed::TSource::Read, false, Sighting.Text, Sighting.TextBox};
  }
  if (!Elsewhere.Sightings.empty()) {
    // Sightings without a settled unit mean that two units occur, so Other is the first sighting
    // that differs from First.
    const TUnitSighting& First = Elsewhere.Sightings.front();
    const auto Other = std::find_if(Elsewhere.Sightings.begin(), Elsewhere.Sightings.end(),
                                    [&](const TUnitSighting& Sighting) { return Sighting.Unit != First.Unit; });
    throw EPrintedUnit(TKind::BothPrinted,
                       "the numbers beside the bar carry no unit and the picture prints both " + UnitText(First.Unit) +
                           " (" + SightingText(First) + ") and " + UnitText(Other->Unit) + " (" +
                           SightingText(*Other) + ")",
                       TPrintedUnit::None, First.Unit, SightingText(First), Other->Unit, SightingText(*Other));
  }
  throw EPrintedUnit(TKind::NonePrinted, "the numbers beside the bar carry no unit and the picture prints none");
}

double InRunUnit(double Value, TPrintedUnit Printed, bool Fahrenheit) noexcept {
  // 212 °F becomes 180 * 5 / 9 = 100 °C, and 37 °C becomes 98.6 °F below. A value already in the
  // run's unit, or with no printed unit, passes unchanged.
  if (Printed == TPrintedUnit::Fahrenheit && !Fahrenheit) return (Value - 32) * 5 / 9;
  if (Printed == TPrintedUnit::Celsius && Fahrenheit) return Value * 9 / 5 + 32;
  return Value;
}

std::string PrintedText(const TPrintedValue& Value) {
  return "\"" + Value.Text + "\" at " + BoxText(Value.TextBox);
}
