#pragma once

#include <cstdint>
#include <vector>

// A temperature known at a bar row.
struct TAnchor {
  int Row = 0;
  double Temperature = 0;
  friend bool operator==(const TAnchor&, const TAnchor&) = default;
};

// The temperature of Row on the straight line from High at row 0 to Low at
// row Last, computed as the window's estimate does: the span High - Low, then
// span / Last, times Row, subtracted from High, each step in extended
// precision (64-bit significand, to nearest with ties to even), the result
// rounded once to a double. For integral ends this is the window's estimate
// bit for bit. For others the span is their exact difference, which is also
// what extended precision gives, save for ends so far apart in magnitude that
// it needs more than 63 bits: then it is rounded to 63, and row Last is held
// to Low exactly. Row 0 is always High.
double LinearTemperature(double High, double Low, std::int64_t Last, std::int64_t Row);

// The temperature of each of Rows bar rows, piecewise linear through Anchors,
// which are sorted by row, strictly falling, and begin at row 0 and end at
// row Rows - 1 (at least two rows).
std::vector<double> RowTemperatures(int Rows, const std::vector<TAnchor>& Anchors);

// A reading between rows: linear between the two rows' temperatures.
double TemperatureAt(const std::vector<double>& Temperatures, double Position);
