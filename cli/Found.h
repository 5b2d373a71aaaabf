#pragma once

// How the bar and range thermal-grid finds on a picture by itself (--bar
// auto, --range auto and the detect command) are reported; the finding is
// the pipeline's (pipeline/Found.h).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "barfind/ColorBar.h"
#include "pipeline/Found.h"
#include "readings/Bar.h"

inline constexpr const char* SNoColorBar = "no colour bar found on the picture: give --bar X,Y,W,H";

// "°F read beside the bar", "°F printed at 38,5,14,9 ("136°F")", "°F given".
std::string UnitUsedText(const TUnitUsed& Unit);

// {"value": "°F", "source": "read" | "given", "where": "bar" | "picture",
// "text", "box"}: where is only for a read unit.
nlohmann::ordered_json UnitUsedJson(const TUnitUsed& Unit);

// {"hot": {"text", "value", "box"}, "cold": {...}, "unit"}: the numbers as
// printed, and where.
nlohmann::ordered_json PrintedRangeJson(const TBarRange& Range);

// {"end": "top", "attempts": [{"text", "box", "verdict"}, ...]}: every line
// tried as that end's number, nearest first.
nlohmann::ordered_json AttemptsJson(const TEndSearch& Search);

// "-4O.0" at 293,180,24,8: not a number
std::string AttemptText(const TEndAttempt& Attempt);
