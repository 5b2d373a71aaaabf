/*
 * Draws value series against time on an in-memory canvas and writes it out as a PNG.
 * WriteSeriesPlot settles the value and time ranges first, then places the legend, because the
 * number of legend lines sets the top margin and with it the canvas height. Only then can it
 * create the canvas and the two mappings from data to pixels. Grid and axes are painted before the
 * series, since later drawing overwrites earlier pixels. AxisTicks serves both axes, and the
 * distance between its first two ticks decides how many decimals TickText prints.
 */
#include "outputs/SeriesPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "outputs/PixelFont.h"
#include "outputs/RgbPng.h"

namespace {

// The chart's geometry, in pixels.
constexpr int PlotWidth = 800;
constexpr int PlotHeight = 420;
constexpr int LeftMargin = 70;    // the value axis's numbers
constexpr int RightMargin = 20;
constexpr int LegendLine = 22;    // the legend's lines, above the unit
constexpr int UnitMargin = 34;
constexpr int BottomMargin = 46;  // the time axis's numbers and name
constexpr int TextScale = 2;
constexpr int TickLength = 5;
constexpr std::uint32_t White = 0xFFFFFF, Black = 0x000000, GridGrey = 0xE4E4E4;

class TCanvas {
public:
  TCanvas(int Width, int Height) : FWidth(Width), FHeight(Height), FPixels(static_cast<std::size_t>(Width) * Height, White) {}

  // Pixels off the canvas are dropped, so the other drawing methods can run past an edge without
  // checks of their own.
  void Put(int X, int Y, std::uint32_t Rgb) {
    if (X >= 0 && Y >= 0 && X < FWidth && Y < FHeight) FPixels[static_cast<std::size_t>(Y) * FWidth + X] = Rgb;
  }
  void Fill(int X, int Y, int Width, int Height, std::uint32_t Rgb) {
    for (int Dy = 0; Dy < Height; ++Dy) {
      for (int Dx = 0; Dx < Width; ++Dx) Put(X + Dx, Y + Dy, Rgb);
    }
  }
  // A line two pixels thick, so that it reads at a glance.
  void Line(double X0, double Y0, double X1, double Y1, std::uint32_t Rgb) {
    // Taking at least as many steps as the longer side has pixels leaves no holes in the line. The
    // + 1 keeps Steps above zero, so a line of no length does not divide by zero below. From (0,
    // 0) to (10, 4) there are 11 steps.
    const int Steps = static_cast<int>(std::ceil(std::max(std::abs(X1 - X0), std::abs(Y1 - Y0)))) + 1;
    for (int Step = 0; Step <= Steps; ++Step) {
      const double T = static_cast<double>(Step) / Steps;
      const int X = static_cast<int>(std::lround(X0 + (X1 - X0) * T));
      const int Y = static_cast<int>(std::lround(Y0 + (Y1 - Y0) * T));
      Fill(X, Y, 2, 2, Rgb);
    }
  }
  // Text with its top-left corner at X, Y; returns its width.
  int Text(const std::string& Utf8, int X, int Y, std::uint32_t Rgb) {
    const PixelFont::TText Drawn = PixelFont::Render(Utf8, TextScale);
    for (int Dy = 0; Dy < Drawn.Height; ++Dy) {
      for (int Dx = 0; Dx < Drawn.Width; ++Dx) {
        if (Drawn.At(Dx, Dy)) Put(X + Dx, Y + Dy, Rgb);
      }
    }
    return Drawn.Width;
  }
  static int TextWidth(const std::string& Utf8) { return PixelFont::Render(Utf8, TextScale).Width; }

  void Write(const std::string& Path) {
    std::vector<std::uint8_t> Row(static_cast<std::size_t>(FWidth) * 3);
    WriteRgbPng(Path, FWidth, FHeight, [this, &Row](int Y) -> const std::vector<std::uint8_t>& {
      for (int X = 0; X < FWidth; ++X) {
        const std::uint32_t Rgb = FPixels[static_cast<std::size_t>(Y) * FWidth + X];
        Row[static_cast<std::size_t>(X) * 3] = static_cast<std::uint8_t>(Rgb >> 16);
        Row[static_cast<std::size_t>(X) * 3 + 1] = static_cast<std::uint8_t>(Rgb >> 8);
        Row[static_cast<std::size_t>(X) * 3 + 2] = static_cast<std::uint8_t>(Rgb);
      }
      return Row;
    });
  }

private:
  int FWidth;
  int FHeight;
  std::vector<std::uint32_t> FPixels;
};

// A tick's number with as many decimals as the step needs.
std::string TickText(double Value, double Step) {
  // A step of 20 needs 0 decimals, and 0.5 gives 0.301, rounded up to 1. The 1e-9 keeps a rounding
  // error in the logarithm of an exact power such as 0.1 from adding a decimal.
  const int Decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(Step) - 1e-9)), 0, 6);
  char Text[32];
  // Ticks are multiples of the step, so one closer to zero than half a step is zero with a
  // rounding error; printing 0.0 avoids "-0".
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, std::abs(Value) < Step / 2 ? 0.0 : Value);
  return Text;
}

}  // namespace

std::vector<double> AxisTicks(double Low, double High, int Wanted) {
  // Written as a negation so that a NaN bound also ends here, with one tick.
  if (!(High > Low)) return {Low};
  // Step becomes the first of 1, 2, 5 or 10 times Power that is not below Rough. For 17 .. 43 with
  // 6 wanted, Rough is 4.33 and Power 1, so Step is 5 and the ticks are 20, 25, 30, 35 and 40.
  const double Rough = (High - Low) / std::max(1, Wanted);
  const double Power = std::pow(10.0, std::floor(std::log10(Rough)));
  double Step = Power;
  for (const double Factor : {1.0, 2.0, 5.0, 10.0}) {
    Step = Factor * Power;
    if (Step >= Rough) break;
  }
  std::vector<double> Ticks;
  // The tolerances keep a tick that lies on Low or High despite rounding: 0.1 added up three times
  // comes out slightly above 0.3.
  for (double Tick = std::ceil(Low / Step - 1e-9) * Step; Tick <= High + Step * 1e-9; Tick += Step) {
    Ticks.push_back(Tick);
  }
  return Ticks;
}

void WriteSeriesPlot(const std::string& Path, const std::vector<double>& Times, const std::vector<TPlotSeries>& Series,
                     const std::string& Unit) {
  double Low = std::numeric_limits<double>::infinity(), High = -Low;
  for (const TPlotSeries& One : Series) {
    for (const double Value : One.Values) {
      if (std::isnan(Value)) continue;
      Low = std::min(Low, Value);
      High = std::max(High, Value);
    }
  }
  // Low is still infinite when there was no value but NaN, or none at all; the axis then shows 0
  // .. 1.
  if (!std::isfinite(Low)) Low = 0, High = 1;
  // A flat line sits in the middle of a band a degree high.
  if (High - Low < 1e-6) Low -= 0.5, High += 0.5;
  // The padding keeps the curves off the frame. A flat line at 20 has the band 19.5 .. 20.5 by now
  // and ends up with 19.45 .. 20.55.
  const double Pad = (High - Low) * 0.05;
  Low -= Pad;
  High += Pad;
  double Start = Times.empty() ? 0 : Times.front(), End = Times.empty() ? 1 : Times.back();
  // A single time, or times that do not rise, would make XOf divide by zero or run backwards.
  if (!(End > Start)) End = Start + 1;

  // The legend's entries flow from line to line.
  struct TEntry {
    const TPlotSeries* Series;
    int X, Y;
  };
  std::vector<TEntry> Entries;
  constexpr int Swatch = 24, Gap = 18;
  int EntryX = LeftMargin, EntryY = 8;
  for (const TPlotSeries& One : Series) {
    const int Width = (One.Values.empty() ? 0 : Swatch) + TCanvas::TextWidth(One.Label);
    // A caption begins a line of its own.
    if (EntryX > LeftMargin && (EntryX + Width > PlotWidth - RightMargin || One.Values.empty())) {
      // Reached only when the line already holds an entry, so a label too wide for any line stays
      // put instead of leaving an empty line above it.
      EntryX = LeftMargin;
      EntryY += LegendLine;
    }
    Entries.push_back({&One, EntryX, EntryY});
    EntryX += Width + Gap;
  }
  // Extra legend lines make the image taller, not the plot smaller. One line gives a top margin of
  // 8 + 22 + 34 = 64 and a height of 484; Bottom - Top stays 420 - 46 = 374.
  const int TopMargin = EntryY + LegendLine + UnitMargin;
  const int Height = PlotHeight + TopMargin;
  TCanvas Canvas(PlotWidth, Height);
  const int Left = LeftMargin, Right = PlotWidth - RightMargin, Top = TopMargin, Bottom = Height - BottomMargin;
  const auto XOf = [&](double Time) { return Left + (Time - Start) / (End - Start) * (Right - Left); };
  // Rows count downwards, so the value's share of the range is subtracted from Bottom: Low lands
  // on Bottom and High on Top.
  const auto YOf = [&](double Value) { return Bottom - (Value - Low) / (High - Low) * (Bottom - Top); };
  const int Digit = PixelFont::GlyphHeight * TextScale;

  const std::vector<double> ValueTicks = AxisTicks(Low, High, 6);
  const double ValueStep = ValueTicks.size() > 1 ? ValueTicks[1] - ValueTicks[0] : 1;
  for (const double Tick : ValueTicks) {
    const int Y = static_cast<int>(std::lround(YOf(Tick)));
    Canvas.Fill(Left, Y, Right - Left, 1, GridGrey);
    Canvas.Fill(Left - TickLength, Y, TickLength, 1, Black);
    const std::string Text = TickText(Tick, ValueStep);
    Canvas.Text(Text, Left - TickLength - 4 - TCanvas::TextWidth(Text), Y - Digit / 2, Black);
  }
  const std::vector<double> TimeTicks = AxisTicks(Start, End, 8);
  const double TimeStep = TimeTicks.size() > 1 ? TimeTicks[1] - TimeTicks[0] : 1;
  for (const double Tick : TimeTicks) {
    const int X = static_cast<int>(std::lround(XOf(Tick)));
    Canvas.Fill(X, Top, 1, Bottom - Top, GridGrey);
    Canvas.Fill(X, Bottom, 1, TickLength, Black);
    const std::string Text = TickText(Tick, TimeStep);
    Canvas.Text(Text, X - TCanvas::TextWidth(Text) / 2, Bottom + TickLength + 3, Black);
  }
  Canvas.Fill(Left, Top, 1, Bottom - Top + 1, Black);
  Canvas.Fill(Left, Bottom, Right - Left + 1, 1, Black);
  Canvas.Text("TIME S", (Left + Right - TCanvas::TextWidth("TIME S")) / 2, Bottom + TickLength + Digit + 8, Black);
  Canvas.Text(Unit, Left - TCanvas::TextWidth(Unit) / 2, Top - Digit - 14, Black);

  for (const TEntry& Entry : Entries) {
    const TPlotSeries& One = *Entry.Series;
    if (One.Values.empty()) {
      Canvas.Text(One.Label, Entry.X, Entry.Y, Black);
      continue;
    }
    Canvas.Fill(Entry.X, Entry.Y + Digit / 2 - 1, Swatch - 6, 3, One.Rgb);
    Canvas.Text(One.Label, Entry.X + Swatch, Entry.Y, Black);
  }
  for (const TPlotSeries& One : Series) {
    // A segment needs a reading at both ends, so one NaN breaks the line on both sides of it. The
    // shorter of Values and Times bounds the loop.
    for (std::size_t I = 1; I < One.Values.size() && I < Times.size(); ++I) {
      const double A = One.Values[I - 1], B = One.Values[I];
      if (std::isnan(A) || std::isnan(B)) continue;
      Canvas.Line(XOf(Times[I - 1]), YOf(A), XOf(Times[I]), YOf(B), One.Rgb);
    }
    // A value between two gaps is a dot.
    for (std::size_t I = 0; I < One.Values.size() && I < Times.size(); ++I) {
      // The ends of the series count as gaps, so a series of one value still shows, though the
      // loop above draws nothing for it.
      const bool Before = I > 0 && !std::isnan(One.Values[I - 1]);
      const bool After = I + 1 < One.Values.size() && !std::isnan(One.Values[I + 1]);
      if (!std::isnan(One.Values[I]) && !Before && !After) {
        Canvas.Fill(static_cast<int>(XOf(Times[I])) - 2, static_cast<int>(YOf(One.Values[I])) - 2, 5, 5, One.Rgb);
      }
    }
  }
  Canvas.Write(Path);
}
