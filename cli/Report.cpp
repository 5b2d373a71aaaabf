/*
 * Writes a run's picture results either as aligned text tables or as one JSON document.
 * WriteTables gathers rows of text from the successful pictures, and WriteTable then measures,
 * pads and prints each table. WriteJson describes the run's settings first, then adds an object
 * for each picture through PictureJson, failed ones included. Both show a missing temperature
 * explicitly, as "-" in the tables and null in the JSON. Rows and their headers are matched by
 * position only, so a changed column has to change in the header, the row and the alignment
 * letters together.
 */
#include "cli/Report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "cli/Found.h"
#include "cli/NameText.h"
#include "scale/TemperatureText.h"

namespace {

using TRow = std::vector<std::string>;

// Columns as the terminal shows them: UTF-8 continuation bytes take no room.
std::size_t DisplayWidth(const std::string& Text) {
  // A continuation byte has 10 as its top two bits. "é" is the bytes C3 A9: C3 masks to C0 and
  // counts, A9 masks to 80 and does not, so the width is 1. Each code point counts as one column,
  // even one a terminal draws wider.
  std::size_t Width = 0;
  for (const char C : Text) Width += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  return Width;
}

// Words left-aligned, numbers right-aligned: Words holds a letter for each
// column, 'w' for words and 'n' for numbers; columns past its end are numbers.
void WriteTable(std::ostream& Out, std::vector<TRow> Rows, const std::string& Words) {
  // The first row is the header, so fewer than two rows means no data and nothing is printed, not
  // even the blank line.
  if (Rows.size() < 2) return;
  for (TRow& Row : Rows) {
    for (std::string& Cell : Row) Cell = TerminalText(Cell);
  }
  // Measured after TerminalText has rewritten the cells, so the padding fits what is printed. The
  // header sets the number of columns: a longer row would index past Widths.
  std::vector<std::size_t> Widths(Rows.front().size(), 0);
  for (const TRow& Row : Rows) {
    for (std::size_t Column = 0; Column < Row.size(); ++Column) {
      Widths[Column] = std::max(Widths[Column], DisplayWidth(Row[Column]));
    }
  }
  for (const TRow& Row : Rows) {
    std::string Line;
    for (std::size_t Column = 0; Column < Row.size(); ++Column) {
      // Widths holds each column's maximum, so this unsigned subtraction cannot wrap. A cell of
      // width 3 in a column of width 5 gets two spaces.
      const std::string Pad(Widths[Column] - DisplayWidth(Row[Column]), ' ');
      const bool Left = Column < Words.size() && Words[Column] == 'w';
      if (Column > 0) Line += "  ";
      Line += Left ? Row[Column] + Pad : Pad + Row[Column];
    }
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    Out << Line << '\n';
  }
  Out << '\n';
}

// NaN stands for no value and prints as "-"; otherwise 2.5 with two decimals gives "2.50". Text
// beyond 63 characters would be cut off by snprintf.
std::string Fixed(double Value, int Decimals) {
  if (std::isnan(Value)) return "-";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
  return Text;
}

// Joins the flags that are set, in this fixed order: a far and ambiguous reading gives "far,
// ambiguous". With none set the cell is empty.
std::string Flags(const TPointResult& Point) {
  std::string Text;
  const auto Add = [&Text](const char* Flag) { Text += Text.empty() ? Flag : std::string(", ") + Flag; };
  if (Point.Reading.NoReading) Add("no reading");
  if (Point.Reading.Far) Add("far");
  if (Point.Reading.Ambiguous) Add("ambiguous");
  if (!Point.InFile) Add("not in the file");
  return Text;
}

// JSON has no NaN, so a missing value becomes null.
nlohmann::ordered_json Number(double Value) {
  if (std::isnan(Value)) return nullptr;
  return Value;
}

// The braces build a JSON array in the order x, y, width, height, not an object.
nlohmann::ordered_json BoxJson(const TPixelBox& Box) { return {Box.X, Box.Y, Box.Width, Box.Height}; }

// Red 255, green 128 and blue 0 give "#ff8000". The buffer fits exactly: "#", six digits and the
// ending null, with each component within 0 to 255.
std::string HexColor(TColor Color) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "#%02x%02x%02x", RedOf(Color), GreenOf(Color), BlueOf(Color));
  return Text;
}

// Knows only found and given, so callers handle a bar from a colour map before asking.
TSource BarSource(const TBarUsed& Bar) { return Bar.Found() ? TSource::Found : TSource::Given; }

// What makes each flag of a reading, and where that came from.
nlohmann::ordered_json FlagsJson(const TOptions& Options) {
  // An infinite limit means that no distance is too far: it is written as null with the default
  // source, while a finite one is written as a number with the given source.
  const double Limit = Options.Match.MaxDistance;
  return {{"no_reading",
           {{"max_distance", std::isinf(Limit) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(Limit)},
            {"source", SourceName(std::isinf(Limit) ? TSource::Default : TSource::Given)}}}};
}

// ordered_json keeps keys in the order they are added, so the order of these statements is the
// order in the document.
nlohmann::ordered_json PictureJson(const TOptions& Options, const TPictureResult& Result) {
  nlohmann::ordered_json Picture;
  PutName(Picture, "file", Result.File);
  Picture["ok"] = Result.Ok;
  if (!Result.Ok) Picture["error"] = Result.Error;
  // The width is still 0 when the picture failed before it was loaded; a later failure still
  // reports the size.
  if (Result.Width > 0) {
    Picture["width"] = Result.Width;
    Picture["height"] = Result.Height;
  }
  Picture["warnings"] = Result.Warnings;
  // A failed picture ends here, so its partly filled bar, range and readings are not reported.
  if (!Result.Ok) return Picture;
  nlohmann::ordered_json Bar;
  const TBarUsed& Cut = Result.Bar;
  Bar["source"] = Result.Bar.FromColorMap() ? "colormap" : SourceName(BarSource(Result.Bar));
  if (!Result.Bar.FromColorMap()) {
    Bar["box"] = BoxJson(Result.Bar.Box);
    Bar["horizontal"] = Cut.Horizontal();
    Bar["hot_end"] = Cut.HotSide();  // as detect names it
    Bar["hot_end_source"] = SourceName(Cut.HotEndSource);
    Bar["rows_cut"] = Cut.RowsCut;
    Bar["trimmed"] = {{"hot", Cut.TrimmedHot}, {"cold", Cut.TrimmedCold}};
    Bar["trim_reason"] = Cut.TrimReason.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(Cut.TrimReason);
  }
  Bar["rows"] = Cut.Colors.size();
  // Stores a copy, so every key of Bar has to be set before this line.
  Picture["bar"] = Bar;
  // This assignment replaces the whole "range" object, so "printed" and "unit" can only be added
  // after it.
  Picture["range"] = {{"source", SourceName(Result.RangeSource)}, {"top", Result.Top}, {"bottom", Result.Bottom}};
  if (Result.Printed) Picture["range"]["printed"] = PrintedRangeJson(*Result.Printed);
  Picture["flags"] = FlagsJson(Options);
  if (Result.PrintedUnit) Picture["range"]["unit"] = UnitUsedJson(*Result.PrintedUnit);
  // Started as an array so that an empty list is written as [] and not null; points and regions do
  // the same.
  nlohmann::ordered_json Anchors = nlohmann::ordered_json::array();
  for (const TAnchor& Anchor : Result.Anchors) Anchors.push_back({{"row", Anchor.Row}, {"temperature", Anchor.Temperature}});
  Picture["anchors"] = Anchors;
  nlohmann::ordered_json Points = nlohmann::ordered_json::array();
  for (const TPointResult& Point : Result.Points) {
    const TReading& Reading = Point.Reading;
    // Only the temperature can turn into null; row, position and distance are written as they
    // stand, so "no_reading" tells whether they count.
    Points.push_back({{"x", Point.Point.X},
                      {"y", Point.Point.Y},
                      {"color", HexColor(Point.Color)},
                      {"temperature", Number(Reading.Temperature)},
                      {"row", Reading.Row},
                      {"position", Reading.Position},
                      {"distance", Reading.Distance},
                      {"no_reading", Reading.NoReading},
                      {"far", Reading.Far},
                      {"ambiguous", Reading.Ambiguous},
                      {"in_file", Point.InFile}});
  }
  Picture["points"] = Points;
  nlohmann::ordered_json Regions = nlohmann::ordered_json::array();
  for (const TRegionResult& Region : Result.Regions) {
    const TRegionStats& S = Region.Stats;
    // The region's text from the options appears only in the tables; here its box identifies it.
    Regions.push_back({{"box", BoxJson(Region.Box)},
                       {"count", S.Count},
                       {"no_reading", S.NoReading},
                       {"far", S.Far},
                       {"min", Number(S.Min)},
                       {"max", Number(S.Max)},
                       {"mean", Number(S.Mean)},
                       {"median", Number(S.Median)},
                       {"standard_deviation", Number(S.StandardDeviation)}});
  }
  Picture["regions"] = Regions;
  // Null first, so that a successful picture has the "grid" and "preview" keys even when no file
  // was written.
  Picture["grid"] = nullptr;
  if (!Result.GridPath.empty()) PutName(Picture, "grid", Result.GridPath);
  Picture["preview"] = nullptr;
  if (!Result.PreviewPath.empty()) PutName(Picture, "preview", Result.PreviewPath);
  return Picture;
}

// A value and, in words, where it came from: "top (read)".
std::string WithSource(const std::string& Value, TSource Source) {
  return Value + " (" + SourceName(Source) + ")";
}

// The cells follow the header of Bars in WriteTables. Not called for a bar from a colour map,
// which has no box or cut to show.
TRow BarRow(const TPictureResult& Result) {
  const TBarUsed& Cut = Result.Bar;
  return {Result.File,
          WithSource(BoxText(Cut.Box), BarSource(Cut)),
          WithSource(Cut.HotSide(), Cut.HotEndSource),
          std::to_string(Cut.RowsCut),
          std::to_string(Cut.Colors.size()),
          std::to_string(Cut.TrimmedHot),
          std::to_string(Cut.TrimmedCold),
          Cut.TrimReason.empty() ? "-" : Cut.TrimReason};
}

// Starts with "-" in the last three cells and fills in what was read from the picture. The first
// four cells must stay the general ones, since WriteTables may cut the row after them.
TRow RangeRow(const TPictureResult& Result) {
  TRow Row{Result.File, TemperatureCell(Result.Top), TemperatureCell(Result.Bottom), SourceName(Result.RangeSource),
           "-", "-", "-"};
  if (Result.Printed) {
    Row[4] = PrintedText(Result.Printed->Hot());
    Row[5] = PrintedText(Result.Printed->Cold());
  }
  if (Result.PrintedUnit) Row[6] = UnitUsedText(*Result.PrintedUnit);
  return Row;
}

}  // namespace

std::string TemperatureCell(double Value) {
  return std::isnan(Value) ? "-" : FormatTemperature(Value, U'.');
}

void WriteTables(std::ostream& Out, const TOptions& Options, const std::vector<TPictureResult>& Results) {
  const std::string Unit = Options.Unit();
  std::vector<TRow> Points = {{"picture", "x,y", Unit, "row", "distance", "flags"}};
  std::vector<TRow> Regions = {
      {"picture", "region", "pixels", "no reading", "far", "min", "max", "mean", "median", "std dev"}};
  std::vector<TRow> Bars = {
      {"picture", "bar", "hot end", "rows cut", "rows", "trimmed hot", "trimmed cold", "trimmed for"}};
  std::vector<TRow> Ranges = {
      {"picture", "top " + Unit, "bottom " + Unit, "range", "top printed", "bottom printed", "printed unit"}};
  for (const TPictureResult& Result : Results) {
    if (!Result.Ok) continue;
    for (const TPointResult& Point : Result.Points) {
      const TReading& R = Point.Reading;
      // The row column shows the fractional position when interpolating, such as "12.25", and
      // otherwise the whole row, such as "12".
      Points.push_back({Result.File, Point.Point.Given, TemperatureCell(R.Temperature),
                        Options.Match.Interpolate ? Fixed(R.Position, 2) : std::to_string(R.Row),
                        Fixed(R.Distance, 2), Flags(Point)});
    }
    for (const TRegionResult& Region : Result.Regions) {
      const TRegionStats& S = Region.Stats;
      Regions.push_back({Result.File, Region.Given, std::to_string(S.Count), std::to_string(S.NoReading),
                         std::to_string(S.Far), TemperatureCell(S.Min), TemperatureCell(S.Max),
                         TemperatureCell(S.Mean), TemperatureCell(S.Median), Fixed(S.StandardDeviation, 2)});
    }
    if (!Result.Bar.FromColorMap()) Bars.push_back(BarRow(Result));
    Ranges.push_back(RangeRow(Result));
  }
  WriteTable(Out, Points, "wnnnnw");
  // Only the picture column is left-aligned; the region's text is right-aligned like the numbers
  // after it.
  WriteTable(Out, Regions, "w");
  WriteTable(Out, Bars, "wwwnnnnw");
  // The printed numbers' columns only when some range was read.
  const bool AnyPrinted = std::any_of(Results.begin(), Results.end(),
                                      [](const TPictureResult& Result) { return Result.Ok && Result.Printed; });
  if (!AnyPrinted) {
    // The header is one of these rows, so it shrinks too and the column counts still match. The
    // unit column goes along with the two printed ones.
    for (TRow& Row : Ranges) Row.resize(4);
  }
  // The letters past the fourth go unused when the rows were cut.
  WriteTable(Out, Ranges, "wnnwwww");
}

void WriteJson(std::ostream& Out, const TOptions& Options, const std::vector<std::string>& RunWarnings,
               const std::vector<TPictureResult>& Results) {
  nlohmann::ordered_json Run;
  Run["unit"] = Options.Unit();
  if (Options.RangeSource == TSource::Read) {
    // With ranges read from the pictures there is no single top and bottom for the run, so those
    // two keys are left out.
    Run["range"] = "auto";  // each picture's own, under its "range"
  } else {
    Run["top"] = Options.Top;
    Run["bottom"] = Options.Bottom;
  }
  if (Options.BarAuto) Run["bar"] = "auto";
  if (!Options.ColorMap.empty()) PutName(Run, "colormap", Options.ColorMap);
  Run["interpolate"] = Options.Match.Interpolate;
  Run["max_distance"] = std::isinf(Options.Match.MaxDistance) ? nlohmann::ordered_json(nullptr)
                                                              : nlohmann::ordered_json(Options.Match.MaxDistance);
  Run["warnings"] = RunWarnings;
  nlohmann::ordered_json Pictures = nlohmann::ordered_json::array();
  int Failed = 0;
  for (const TPictureResult& Result : Results) {
    Pictures.push_back(PictureJson(Options, Result));
    // Adds 1 for a failed picture and 0 for a good one: two failures among three pictures give
    // "failed": 2.
    Failed += !Result.Ok;
  }
  Run["pictures"] = Pictures;
  Run["failed"] = Failed;
  Out << JsonText(Run) << '\n';
}
