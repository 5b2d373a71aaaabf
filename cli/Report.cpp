#include "cli/Report.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <ostream>

#include "cli/Found.h"
#include "scale/TemperatureText.h"

namespace {

using TRow = std::vector<std::string>;

// Columns as the terminal shows them: UTF-8 continuation bytes take no room.
std::size_t DisplayWidth(const std::string& Text) {
  std::size_t Width = 0;
  for (const char C : Text) Width += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  return Width;
}

// The first column is left-aligned, the others right-aligned, except a last
// column of words (flags), which is left-aligned too.
void WriteTable(std::ostream& Out, const std::vector<TRow>& Rows, bool LastIsText) {
  if (Rows.size() < 2) return;
  std::vector<std::size_t> Widths(Rows.front().size(), 0);
  for (const TRow& Row : Rows) {
    for (std::size_t Column = 0; Column < Row.size(); ++Column) {
      Widths[Column] = std::max(Widths[Column], DisplayWidth(Row[Column]));
    }
  }
  for (const TRow& Row : Rows) {
    std::string Line;
    for (std::size_t Column = 0; Column < Row.size(); ++Column) {
      const std::string Pad(Widths[Column] - DisplayWidth(Row[Column]), ' ');
      const bool Left = Column == 0 || (LastIsText && Column + 1 == Row.size());
      if (Column > 0) Line += "  ";
      Line += Left ? Row[Column] + Pad : Pad + Row[Column];
    }
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    Out << Line << '\n';
  }
  Out << '\n';
}

std::string Fixed(double Value, int Decimals) {
  if (std::isnan(Value)) return "-";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
  return Text;
}

std::string Flags(const TPointResult& Point) {
  std::string Text;
  const auto Add = [&Text](const char* Flag) { Text += Text.empty() ? Flag : std::string(", ") + Flag; };
  if (Point.Reading.NoReading) Add("no reading");
  if (Point.Reading.Ambiguous) Add("ambiguous");
  if (!Point.InFile) Add("not in the file");
  return Text;
}

nlohmann::ordered_json Number(double Value) {
  if (std::isnan(Value)) return nullptr;
  return Value;
}

nlohmann::ordered_json BoxJson(const TPixelBox& Box) { return {Box.X, Box.Y, Box.Width, Box.Height}; }

std::string HexColor(TColor Color) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "#%02x%02x%02x", RedOf(Color), GreenOf(Color), BlueOf(Color));
  return Text;
}

nlohmann::ordered_json PictureJson(const TPictureResult& Result) {
  nlohmann::ordered_json Picture;
  Picture["file"] = Result.File;
  Picture["ok"] = Result.Ok;
  if (!Result.Ok) Picture["error"] = Result.Error;
  if (Result.Width > 0) {
    Picture["width"] = Result.Width;
    Picture["height"] = Result.Height;
  }
  Picture["warnings"] = Result.Warnings;
  if (!Result.Ok) return Picture;
  nlohmann::ordered_json Bar;
  const TBarCut& Cut = Result.Bar.Cut;
  Bar["source"] = Result.Bar.FromColorMap ? "colormap" : Result.Bar.Found ? "found" : "box";
  if (!Result.Bar.FromColorMap) {
    Bar["box"] = BoxJson(Result.Bar.Box);
    Bar["horizontal"] = Cut.Horizontal;
    Bar["rows_cut"] = Cut.RowsCut;
    Bar["trimmed"] = {{"hot", Cut.TrimmedHot}, {"cold", Cut.TrimmedCold}};
  }
  Bar["rows"] = Cut.Colors.size();
  Picture["bar"] = Bar;
  Picture["range"] = {{"source", Result.Printed ? "printed" : "given"}, {"top", Result.Top}, {"bottom", Result.Bottom}};
  if (Result.Printed) Picture["range"]["printed"] = PrintedRangeJson(*Result.Printed);
  if (Result.PrintedUnit) Picture["range"]["unit"] = UnitUsedJson(*Result.PrintedUnit);
  nlohmann::ordered_json Anchors = nlohmann::ordered_json::array();
  for (const TAnchor& Anchor : Result.Anchors) Anchors.push_back({{"row", Anchor.Row}, {"temperature", Anchor.Temperature}});
  Picture["anchors"] = Anchors;
  nlohmann::ordered_json Points = nlohmann::ordered_json::array();
  for (const TPointResult& Point : Result.Points) {
    const TReading& Reading = Point.Reading;
    Points.push_back({{"x", Point.Point.X},
                      {"y", Point.Point.Y},
                      {"color", HexColor(Point.Color)},
                      {"temperature", Number(Reading.Temperature)},
                      {"row", Reading.Row},
                      {"position", Reading.Position},
                      {"distance", Reading.Distance},
                      {"no_reading", Reading.NoReading},
                      {"ambiguous", Reading.Ambiguous},
                      {"in_file", Point.InFile}});
  }
  Picture["points"] = Points;
  nlohmann::ordered_json Regions = nlohmann::ordered_json::array();
  for (const TRegionResult& Region : Result.Regions) {
    const TRegionStats& S = Region.Stats;
    Regions.push_back({{"box", BoxJson(Region.Box)},
                       {"count", S.Count},
                       {"no_reading", S.NoReading},
                       {"min", Number(S.Min)},
                       {"max", Number(S.Max)},
                       {"mean", Number(S.Mean)},
                       {"median", Number(S.Median)},
                       {"standard_deviation", Number(S.StandardDeviation)}});
  }
  Picture["regions"] = Regions;
  Picture["grid"] = Result.GridPath.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(Result.GridPath);
  Picture["preview"] =
      Result.PreviewPath.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(Result.PreviewPath);
  return Picture;
}

// What --bar auto and --range auto found on a picture.
TRow FoundRow(const TPictureResult& Result) {
  const char* HotEnd = HotEndName(Result.Bar.Box, Result.Bar.Reversed);
  TRow Row{Result.File, Result.Bar.Found ? BoxText(Result.Bar.Box) : "-", HotEnd, TemperatureCell(Result.Top),
           TemperatureCell(Result.Bottom), "-", "-", "-"};
  if (Result.Printed) {
    Row[5] = PrintedText(Result.Printed->Hot());
    Row[6] = PrintedText(Result.Printed->Cold());
  }
  if (Result.PrintedUnit) Row[7] = UnitUsedText(*Result.PrintedUnit);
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
      {"picture", "region", "pixels", "no reading", "min", "max", "mean", "median", "std dev"}};
  std::vector<TRow> Bars = {{"picture", "bar", "rows cut", "rows", "trimmed hot", "trimmed cold"}};
  std::vector<TRow> Found = {
      {"picture", "bar found", "hot end", "top " + Unit, "bottom " + Unit, "top printed", "bottom printed", "printed unit"}};
  for (const TPictureResult& Result : Results) {
    if (!Result.Ok) continue;
    for (const TPointResult& Point : Result.Points) {
      const TReading& R = Point.Reading;
      Points.push_back({Result.File, Point.Point.Given, TemperatureCell(R.Temperature),
                        Options.Match.Interpolate ? Fixed(R.Position, 2) : std::to_string(R.Row),
                        Fixed(R.Distance, 2), Flags(Point)});
    }
    for (const TRegionResult& Region : Result.Regions) {
      const TRegionStats& S = Region.Stats;
      Regions.push_back({Result.File, Region.Given, std::to_string(S.Count), std::to_string(S.NoReading),
                         TemperatureCell(S.Min), TemperatureCell(S.Max), TemperatureCell(S.Mean),
                         TemperatureCell(S.Median), Fixed(S.StandardDeviation, 2)});
    }
    if (!Result.Bar.FromColorMap) {
      const TBarCut& Cut = Result.Bar.Cut;
      Bars.push_back({Result.File, BoxText(Result.Bar.Box), std::to_string(Cut.RowsCut),
                      std::to_string(Cut.Colors.size()), std::to_string(Cut.TrimmedHot),
                      std::to_string(Cut.TrimmedCold)});
    }
    if (Result.Bar.Found || Result.Printed) Found.push_back(FoundRow(Result));
  }
  WriteTable(Out, Points, true);
  WriteTable(Out, Regions, false);
  WriteTable(Out, Bars, false);
  WriteTable(Out, Found, false);
}

void WriteJson(std::ostream& Out, const TOptions& Options, const std::vector<std::string>& RunWarnings,
               const std::vector<TPictureResult>& Results) {
  nlohmann::ordered_json Run;
  Run["unit"] = Options.Unit();
  if (Options.RangeAuto) {
    Run["range"] = "auto";  // each picture's own, under its "range"
  } else {
    Run["top"] = Options.Top;
    Run["bottom"] = Options.Bottom;
  }
  if (Options.BarAuto) Run["bar"] = "auto";
  if (!Options.ColorMap.empty()) Run["colormap"] = Options.ColorMap;
  Run["interpolate"] = Options.Match.Interpolate;
  Run["max_distance"] = std::isinf(Options.Match.MaxDistance) ? nlohmann::ordered_json(nullptr)
                                                              : nlohmann::ordered_json(Options.Match.MaxDistance);
  Run["warnings"] = RunWarnings;
  nlohmann::ordered_json Pictures = nlohmann::ordered_json::array();
  int Failed = 0;
  for (const TPictureResult& Result : Results) {
    Pictures.push_back(PictureJson(Result));
    Failed += !Result.Ok;
  }
  Run["pictures"] = Pictures;
  Run["failed"] = Failed;
  Out << Run.dump(2) << '\n';
}
