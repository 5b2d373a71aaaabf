#pragma once

#include <optional>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "pipeline/Pipeline.h"
#include "readings/Bar.h"
#include "readings/Calibration.h"
#include "readings/Matcher.h"

namespace CLI {
class App;
}

struct TPoint {
  int X = 0;
  int Y = 0;
  std::string Given;  // as written, for messages and the table: "12,40"
};

// Everything the command line asks for a run of readings. The values are
// parsed and checked by the parser's own validators; a later check that needs
// several options together (CheckOptions) ends the run as a usage error too.
struct TOptions {
  std::vector<std::string> Inputs;  // pictures and folders, as given

  // The bar: a colour-map file in the window's form, or a box on each picture.
  std::string ColorMap;
  std::optional<TPixelBox> Bar;
  std::string BarGiven;  // as written
  bool BarReversed = false;
  bool BarAuto = false;  // --bar auto: found on each picture
  bool BarUnchecked = false;  // the box is read as given, without the tests of a bar

  // The range, in the run's unit: °C, or °F with Fahrenheit.
  bool Fahrenheit = false;
  std::optional<double> TopGiven, BottomGiven;
  bool RangeAuto = false;  // --range auto as written; RangeSource says what the run does
  // Once checked: given, read off each picture (a bar on the picture and no
  // --top and --bottom), or the window's default (a colour map alone).
  TSource RangeSource = TSource::Given;
  // --printed-unit: the unit of numbers read off a picture that carry none.
  TPrintedUnit PrintedUnit = TPrintedUnit::None;
  double Top = 0;  // the given values, or the defaults; unused when read
  double Bottom = 0;
  std::vector<TCalibrationPoint> Calibration;
  TMatchOptions Match;

  std::vector<TPoint> Points;
  struct TRegion {
    TPixelBox Box;
    std::string Given;
  };
  std::vector<TRegion> Regions;

  std::string GridPath;
  std::string GridFormat;  // for grids written into a folder: csv unless given
  std::string PreviewPath;
  bool Json = false;
  int Jobs = 0;  // 0 until parsed: the hardware threads

  const char* Unit() const noexcept { return Fahrenheit ? "°F" : "°C"; }
};

// The range of a colour map when --top and --bottom are not given: the
// window's 37 and 24 °C, or the same temperatures in °F. A bar on the picture
// has its own range printed beside it instead.
inline constexpr double DefaultTopCelsius = 37, DefaultBottomCelsius = 24;
inline constexpr double DefaultTopFahrenheit = 98.6, DefaultBottomFahrenheit = 75.2;

// "37 .. 24 °C" or "98.6 .. 75.2 °F".
std::string DefaultRangeText(bool Fahrenheit);

// The readings options, on the main command.
void AddReadingOptions(CLI::App& App, TOptions& Options);

// What the parser cannot check alone; returns the message of a usage error,
// or "" when the options fit together. Fills in the defaults that depend on
// other options.
std::string CheckOptions(TOptions& Options);

// The shortest text that reads back as the same double: "37", "98.6".
std::string NumberText(double Value);

// The parsers behind the validators, for the options' own values; each
// returns nothing for text that is not exactly what it wants.
std::optional<TPixelBox> ParseBox(const std::string& Text);           // X,Y,W,H: X, Y >= 0; W, H >= 1
std::optional<TPoint> ParsePoint(const std::string& Text);       // X,Y >= 0
std::optional<double> ParseNumber(const std::string& Text);      // finite decimal
std::optional<TCalibrationPoint> ParseCalibration(const std::string& Text);  // X,Y=T
