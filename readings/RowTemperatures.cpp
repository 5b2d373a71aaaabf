#include "readings/RowTemperatures.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "scale/Extended.h"

namespace {

// A double is a 53-bit significand times a power of two, so it is exact in
// the extended format.
TExtended ExtendedOf(double Value) {
  if (Value == 0) return {};
  int Exponent = 0;
  const double Fraction = std::frexp(std::fabs(Value), &Exponent);  // in [0.5, 1)
  const auto Significand = static_cast<std::uint64_t>(std::ldexp(Fraction, 64));
  return {Value < 0, Significand, Exponent - 64};
}

// Span / Last for a span held as an extended value: the quotient the format
// takes is of a signed 64-bit dividend, so the significand gives up its last
// bit, which is 0 unless the span needed all 64 bits.
TExtended StepOf(const TExtended& Span, std::int64_t Last) {
  if (Span.Significand == 0) return {};
  std::uint64_t Dividend = Span.Significand >> 1;
  int Exponent = Span.Exponent + 1;
  const bool Half = (Span.Significand & 1) != 0;
  if (Half && (Dividend & 1) != 0) {
    ++Dividend;  // to even
    if (Dividend >> 63 != 0) {
      Dividend >>= 1;
      ++Exponent;
    }
  }
  TExtended Step = TExtended::Quotient(static_cast<std::int64_t>(Dividend), Last);
  if (Step.Significand != 0) Step.Exponent += Exponent;
  if (Span.Negative) Step = -Step;
  return Step;
}

}  // namespace

double LinearTemperature(double High, double Low, std::int64_t Last, std::int64_t Row) {
  // The window's arithmetic is kept bit for bit for integral ends, which it
  // lands on exactly for its own range (not for every one: 1 .. 0 over 99
  // steps ends a hair above 0). Other ends are held to the given value, so
  // that a calibration point reads as given.
  if (Row == Last && (std::trunc(High) != High || std::trunc(Low) != Low)) return Low;
  const TExtended Top = ExtendedOf(High);
  const TExtended Step = StepOf(Top - ExtendedOf(Low), Last);
  return (Top - Step * Row).ToDouble();
}

std::vector<double> RowTemperatures(int Rows, const std::vector<TAnchor>& Anchors) {
  std::vector<double> Result(static_cast<std::size_t>(Rows));
  for (std::size_t Segment = 0; Segment + 1 < Anchors.size(); ++Segment) {
    const TAnchor& From = Anchors[Segment];
    const TAnchor& To = Anchors[Segment + 1];
    for (int Row = From.Row; Row <= To.Row; ++Row) {
      Result[static_cast<std::size_t>(Row)] =
          LinearTemperature(From.Temperature, To.Temperature, To.Row - From.Row, Row - From.Row);
    }
  }
  return Result;
}

double TemperatureAt(const std::vector<double>& Temperatures, double Position) {
  const auto Below = static_cast<std::size_t>(std::floor(Position));
  const double Fraction = Position - static_cast<double>(Below);
  if (Fraction == 0 || Below + 1 >= Temperatures.size()) return Temperatures[Below];
  return Temperatures[Below] + Fraction * (Temperatures[Below + 1] - Temperatures[Below]);
}
