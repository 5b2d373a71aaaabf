/*
 * Turns the results of the bar, range and unit search into the wording and JSON that the commands
 * share. Each function only formats the record it is handed and keeps no state. Boxes are written
 * as X, Y, width and height throughout, so a box from one report can be compared with one from
 * another.
 */
#include "cli/Found.h"

#include <algorithm>

std::string UnitUsedText(const TUnitUsed& Unit) {
  // A given unit was not found on the picture, so it is answered before the place and text are
  // looked at.
  if (Unit.Source == TUnitUsed::TSource::Given) return UnitText(Unit.Unit) + " given";
  if (Unit.BesideTheBar) return UnitText(Unit.Unit) + " read beside the bar";
  return UnitText(Unit.Unit) + " printed at " + BoxText(Unit.TextBox) + " (\"" + Unit.Text + "\")";
}

nlohmann::ordered_json UnitUsedJson(const TUnitUsed& Unit) {
  nlohmann::ordered_json Json{{"value", UnitText(Unit.Unit)},
                              {"source", Unit.Source == TUnitUsed::TSource::Given ? "given" : "read"}};
  // The text and box describe something read, so a given unit gets only its value and source.
  if (Unit.Source == TUnitUsed::TSource::Read) {
    const TPixelBox& B = Unit.TextBox;
    Json["where"] = Unit.BesideTheBar ? "bar" : "picture";
    Json["text"] = Unit.Text;
    Json["box"] = {B.X, B.Y, B.Width, B.Height};
  }
  return Json;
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
    // Braces around pairs that start with a string become a JSON object; the four bare numbers of
    // the box become an array.
    Attempts.push_back({{"text", Attempt.Text}, {"box", {B.X, B.Y, B.Width, B.Height}}, {"verdict", VerdictText(Attempt.Verdict)}});
  }
  return {{"end", BarEndName(Search.End)}, {"attempts", Attempts}};
}

std::string AttemptText(const TEndAttempt& Attempt) {
  return "\"" + Attempt.Text + "\" at " + BoxText(Attempt.TextBox) + ": " + VerdictText(Attempt.Verdict);
}

nlohmann::ordered_json PrintedRangeJson(const TBarRange& Range) {
  // An unprinted unit is reported as null, not left out. Both branches are wrapped because the
  // conditional needs one common type.
  return {{"hot", ValueJson(Range.Hot())},
          {"cold", ValueJson(Range.Cold())},
          {"unit", Range.Unit == TPrintedUnit::None ? nlohmann::ordered_json(nullptr)
                                                     : nlohmann::ordered_json(UnitText(Range.Unit))}};
}
