#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "scale/Extended.h"

// Each operation against the platform's long double where that is the same 64-bit-significand
// format, over operands far beyond what the estimate reaches: divisors up to 2^63, sums whose
// exponents lie further apart than the guard bits, ties at the double rounding.
namespace {

constexpr bool HasExtendedLongDouble = std::numeric_limits<long double>::digits == 64;

long double ToLongDouble(const TExtended& Value) {
  const long double Magnitude =
      std::ldexp(static_cast<long double>(Value.Significand), Value.Exponent);
  return Value.Negative ? -Magnitude : Magnitude;
}

TExtended Make(bool Negative, std::uint64_t Significand, int Exponent) {
  return {Negative, Significand | std::uint64_t{1} << 63, Exponent};
}

// Zero has no sign in TExtended: the estimate ends in +0 whichever zero its steps pass.
bool Same(long double A, long double B) { return A == B; }

class ExtendedTest : public testing::Test {
protected:
  void SetUp() override {
    if (!HasExtendedLongDouble) GTEST_SKIP() << "long double has no 64-bit significand here";
  }

  std::int64_t AnyInteger() {
    // Magnitudes of every size, not just near 2^63.
    const auto Bits = std::uniform_int_distribution<int>(0, 63)(FRandom);
    const std::int64_t Value = static_cast<std::int64_t>(FRandom() >> (63 - Bits) >> 1);
    return FRandom() % 2 != 0 ? -Value : Value;
  }
  TExtended AnyValue(int MinExponent, int MaxExponent) {
    return Make(FRandom() % 2 != 0, FRandom(),
                std::uniform_int_distribution<int>(MinExponent, MaxExponent)(FRandom));
  }

  std::mt19937_64 FRandom{12345};
};

TEST_F(ExtendedTest, IntegersConvertExactly) {
  for (const std::int64_t Value : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1},
                                   std::int64_t{37}, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_TRUE(Same(ToLongDouble(TExtended::FromInteger(Value)), static_cast<long double>(Value)))
        << Value;
  }
}

TEST_F(ExtendedTest, QuotientRoundsLikeLongDouble) {
  int Mismatches = 0;
  for (int I = 0; I < 300'000; ++I) {
    const std::int64_t Dividend = AnyInteger();
    std::int64_t Divisor = AnyInteger();
    if (I % 7 == 0) Divisor = std::numeric_limits<std::int64_t>::min() + I % 3;
    if (Divisor == 0) continue;
    const long double Expected =
        static_cast<long double>(Dividend) / static_cast<long double>(Divisor);
    const long double Actual = ToLongDouble(TExtended::Quotient(Dividend, Divisor));
    if (!Same(Actual, Expected) && ++Mismatches <= 10) {
      ADD_FAILURE() << Dividend << " / " << Divisor;
    }
  }
  EXPECT_EQ(Mismatches, 0);
}

TEST_F(ExtendedTest, ProductRoundsLikeLongDouble) {
  int Mismatches = 0;
  for (int I = 0; I < 300'000; ++I) {
    const TExtended Value = AnyValue(-200, 200);
    const std::int64_t Factor = AnyInteger();
    const long double Expected = ToLongDouble(Value) * static_cast<long double>(Factor);
    const long double Actual = ToLongDouble(Value * Factor);
    if (!Same(Actual, Expected) && ++Mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << ToLongDouble(Value) << " * " << Factor;
    }
  }
  EXPECT_EQ(Mismatches, 0);
}

TEST_F(ExtendedTest, SumAndDifferenceRoundLikeLongDouble) {
  int Mismatches = 0;
  for (int I = 0; I < 600'000; ++I) {
    TExtended X = AnyValue(-50, 50);
    TExtended Y = AnyValue(X.Exponent - 140, X.Exponent + 140);
    // Few random significands end in the long zero runs that put a result on a tie or make a
    // difference cancel; give some operands short significands and equal tops.
    if (I % 3 == 0) Y.Significand &= ~std::uint64_t{0} << (FRandom() % 64);
    if (I % 5 == 0) Y.Significand = X.Significand ^ (FRandom() & 0xFF);
    if (I % 11 == 0) Y.Significand = X.Significand;
    // Y just above half of X's last place (or of the place below, when X is a power of two and
    // the difference drops a bit): the bits beyond the guard bits decide the rounding.
    if (I % 13 == 0) {
      if (FRandom() % 2 != 0) X.Significand = std::uint64_t{1} << 63;
      const int Below = 64 + static_cast<int>(FRandom() % 2);
      Y = Make(FRandom() % 2 != 0, FRandom() & 0xF, X.Exponent - Below);
    }
    const long double Sum = ToLongDouble(X) + ToLongDouble(Y);
    const long double Difference = ToLongDouble(X) - ToLongDouble(Y);
    if ((!Same(ToLongDouble(X + Y), Sum) || !Same(ToLongDouble(X - Y), Difference)) &&
        ++Mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << ToLongDouble(X) << " and " << ToLongDouble(Y);
    }
  }
  EXPECT_EQ(Mismatches, 0);
}

TEST_F(ExtendedTest, ToDoubleRoundsTiesToEven) {
  int Mismatches = 0;
  for (int I = 0; I < 300'000; ++I) {
    TExtended Value = AnyValue(-1000, 900);
    // The 11 bits that a double drops: often exactly a half, or all ones.
    if (I % 3 == 0) Value.Significand = (Value.Significand & ~std::uint64_t{0x7FF}) | 0x400;
    if (I % 5 == 0) Value.Significand |= 0x7FF;
    if (I % 7 == 0) Value.Significand = ~std::uint64_t{0} << (FRandom() % 12);
    const double Expected = static_cast<double>(ToLongDouble(Value));
    const double Actual = Value.ToDouble();
    if (Actual != Expected && ++Mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << ToLongDouble(Value);
    }
  }
  EXPECT_EQ(Mismatches, 0);
}

}  // namespace
