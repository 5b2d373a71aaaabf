#pragma once

#include <cstdint>

// A value of the extended format with a 64-bit significand, and the few operations the
// temperature estimate needs, each rounded to nearest with ties to even as that format's
// arithmetic does. Done in integers because long double is that format only on some targets.
struct TExtended {
  // Negative * Significand * 2^Exponent, with bit 63 of Significand set; zero when it is 0.
  // Zero has no sign: the estimate ends in +0 whichever zero its steps pass through.
  bool Negative = false;
  std::uint64_t Significand = 0;
  int Exponent = 0;

  static TExtended FromInteger(std::int64_t Value);
  // Divisor must not be 0.
  static TExtended Quotient(std::int64_t Dividend, std::int64_t Divisor);

  TExtended operator*(std::int64_t Factor) const;
  TExtended operator+(const TExtended& Other) const;
  TExtended operator-() const { return {!Negative, Significand, Exponent}; }
  TExtended operator-(const TExtended& Other) const { return *this + -Other; }

  // Rounded to nearest with ties to even. The exponents that the estimate reaches lie far
  // inside the double's range.
  double ToDouble() const;
};
