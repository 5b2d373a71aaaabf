#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Values over time as a line chart: one line per series, NaN a gap in it.
struct TPlotSeries {
  std::string Label;      // in the legend: capitals, digits, ',', '.', '-' (the pixel font's)
  // A series without values is a legend entry without a swatch: a caption.
  std::uint32_t Rgb = 0;  // 0xRRGGBB
  std::vector<double> Values;  // one per time
};

// An 8-bit RGB PNG of the series against Times (seconds, rising): a time
// axis at the bottom and a value axis at the left, each with round ticks
// and their numbers, the unit ("°C") above the value axis, "TIME S" under
// the time axis, and the legend above the chart, in as many lines as it
// takes. Written whole or not at
// all: EFCreateError names Path.
void WriteSeriesPlot(const std::string& Path, const std::vector<double>& Times, const std::vector<TPlotSeries>& Series,
                     const std::string& Unit);

// The ticks of an axis over Low .. High: round steps (1, 2 or 5 times a
// power of ten) of which about Wanted fit, each tick a multiple of the step.
std::vector<double> AxisTicks(double Low, double High, int Wanted);
