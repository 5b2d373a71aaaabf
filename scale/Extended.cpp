#include "scale/Extended.h"

#include <bit>
#include <cmath>
#include <utility>

namespace {

__extension__ typedef unsigned __int128 TUInt128;

int BitLength(TUInt128 Value) {
  const auto High = static_cast<std::uint64_t>(Value >> 64);
  return High != 0 ? 64 + std::bit_width(High) : std::bit_width(static_cast<std::uint64_t>(Value));
}

std::uint64_t Magnitude(std::int64_t Value) {
  return Value < 0 ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
}

// Rounds Sign * (Value + Sticky fraction) * 2^Exponent to Bits significant bits, to nearest with
// ties to even. Sticky says that nonzero bits lie below Value's last one; it is only ever set
// when Value has more than Bits bits, so the bit that decides the rounding is in Value.
TExtended Round(bool Negative, TUInt128 Value, int Exponent, bool Sticky, int Bits) {
  if (Value == 0) return {};
  const int Excess = BitLength(Value) - Bits;
  if (Excess > 0) {
    const TUInt128 Half = TUInt128{1} << (Excess - 1);
    const TUInt128 Rest = Value & ((Half << 1) - 1);
    Value >>= Excess;
    Exponent += Excess;
    if (Rest > Half || (Rest == Half && (Sticky || (Value & 1) != 0))) {
      ++Value;
      if (BitLength(Value) > Bits) {
        Value >>= 1;
        ++Exponent;
      }
    }
  }
  const int Shift = 64 - BitLength(Value);
  return {Negative, static_cast<std::uint64_t>(Value) << Shift, Exponent - Shift};
}

}  // namespace

TExtended TExtended::FromInteger(std::int64_t Value) {
  return Round(Value < 0, Magnitude(Value), 0, false, 64);
}

TExtended TExtended::Quotient(std::int64_t Dividend, std::int64_t Divisor) {
  const std::uint64_t Numerator = Magnitude(Dividend);
  if (Numerator == 0) return {};
  // With the numerator's top bit at bit 127 and a divisor of at most 2^63, the quotient has at
  // least 65 bits, so the remainder only ever acts as a sticky bit.
  const int Shift = std::countl_zero(Numerator) + 64;
  const TUInt128 Wide = TUInt128{Numerator} << Shift;
  const std::uint64_t Denominator = Magnitude(Divisor);
  return Round((Dividend < 0) != (Divisor < 0), Wide / Denominator, -Shift,
               Wide % Denominator != 0, 64);
}

TExtended TExtended::operator*(std::int64_t Factor) const {
  return Round(Negative != (Factor < 0), TUInt128{Significand} * Magnitude(Factor), Exponent,
               false, 64);
}

TExtended TExtended::operator+(const TExtended& Other) const {
  if (Other.Significand == 0) return *this;
  if (Significand == 0) return Other;
  const bool OtherIsGreater = Exponent < Other.Exponent;
  const TExtended& X = OtherIsGreater ? Other : *this;
  const TExtended& Y = OtherIsGreater ? *this : Other;
  // 63 guard bits keep a sum below 2^128. Bits of Y shifted out are jammed into its lowest bit:
  // that happens only for a shift of more than 63, when the result keeps at least 126 bits, so
  // the jammed bit lies far below the rounding bit and moves the exact result to an odd value
  // between the same two even ones, which rounds the same way.
  const TUInt128 Big = TUInt128{X.Significand} << 63;
  TUInt128 Small = TUInt128{Y.Significand} << 63;
  const std::int64_t Distance = std::int64_t{X.Exponent} - Y.Exponent;
  if (Distance >= 128) {
    Small = 1;
  } else if (Distance > 0) {
    const bool Lost = (Small & ((TUInt128{1} << Distance) - 1)) != 0;
    Small = Small >> Distance | TUInt128{Lost};
  }
  const int Scale = X.Exponent - 63;
  if (X.Negative == Y.Negative) return Round(X.Negative, Big + Small, Scale, false, 64);
  if (Big >= Small) return Round(X.Negative, Big - Small, Scale, false, 64);
  return Round(Y.Negative, Small - Big, Scale, false, 64);
}

double TExtended::ToDouble() const {
  const TExtended Rounded = Round(Negative, Significand, Exponent, false, 53);
  const double Result = std::ldexp(static_cast<double>(Rounded.Significand), Rounded.Exponent);
  return Rounded.Negative ? -Result : Result;
}
