/*
 * Pins down the text FormatTemperature returns for a double and a separator character. Most tests
 * are tables of values and expected strings that ExpectTexts runs with a full stop as separator;
 * one test varies the separator instead. The last test has no table: it works out each answer a
 * second time with ReferenceText, in exact long double arithmetic, and compares the two over many
 * generated values.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "scale/TemperatureText.h"

namespace {

struct TTextCase {
  // Integer entries such as 37 must stay constants: brace initialisation refuses to narrow an int
  // variable to double.
  double Value;
  const char* Expected;
};

void ExpectTexts(std::initializer_list<TTextCase> Cases) {
  for (const TTextCase& Case : Cases) {
    // The hexfloat form identifies the exact double. In default formatting, 1.005 and the next
    // double above it would both print as 1.005.
    EXPECT_EQ(FormatTemperature(Case.Value, U'.'), Case.Expected)
        << std::hexfloat << Case.Value << std::defaultfloat << " (" << Case.Value << ")";
  }
}

TEST(FormatTemperature, ShowsTwoDecimals) {
  ExpectTexts({
      {37, "37.00"},
      {24, "24.00"},
      {30.5, "30.50"},
      {37 - 13.0 / 95 * 50, "30.16"},
      {36.86868686868687, "36.87"},
      {24.13131313131313, "24.13"},
      {7, "7.00"},
      {0.5, "0.50"},
      {0.07, "0.07"},
      {1234567, "1234567.00"},
  });
}

// Halves go away from zero, judged on the double's exact value: only odd multiples of 1/8 are
// true halves at the second decimal; a literal such as 1.005 lies just below its half.
TEST(FormatTemperature, RoundsHalvesAwayFromZeroOnTheExactValue) {
  ExpectTexts({
      {32.125, "32.13"},
      {25.625, "25.63"},
      {0.125, "0.13"},
      {0.375, "0.38"},
      {0.875, "0.88"},
      {2.625, "2.63"},   // to even would give 2.62
      {1.005, "1.00"},   // 1.00499999999999989...
      {2.675, "2.67"},   // 2.67499999999999982...
      {0.015, "0.01"},   // 0.01499999999999999944...
      {0.005, "0.01"},   // 0.00500000000000000010...
      {1.0049999999999999, "1.00"},
      {std::nextafter(1.005, 2.0), "1.01"},
      {0.995, "0.99"},   // 0.99499999999999999555...
      {std::nextafter(0.995, 2.0), "1.00"},
      {9.995, "9.99"},     // 9.99499999999999921...
      {99.995, "100.00"},  // 99.99500000000000454...
      {999999.995, "999999.99"},  // 999999.99499999999534...
      {999999.996, "1000000.00"},
  });
}

// From seven integer digits on, rounding happens once, at the eighth significant digit, and zeros
// fill the rest. 1234567.849 gives .80; rounding first to .85 and then again would wrongly give
// .90.
TEST(FormatTemperature, KeepsEightSignificantDigitsWithZerosAfterThem) {
  ExpectTexts({
      {12345678.9, "12345679.00"},
      {1234567.891, "1234567.90"},
      {1234567.849, "1234567.80"},
      {1234567.25, "1234567.30"},  // a true half at the first decimal
      {1234567.75, "1234567.80"},
      {123456.785, "123456.79"},   // six integer digits keep both decimals
      {9999999.949999999, "9999999.90"},
      {9999999.96, "10000000.00"},
      {12345678.5, "12345679.00"},
      {99999999.4, "99999999.00"},
      {10000000, "10000000.00"},
  });
}

// The form is chosen after rounding: 99999999.4 stays plain above, while 99999999.5 rounds up to
// nine digits and becomes 1E08. Trailing zeros of the mantissa are dropped, and the exponent has
// at least two digits and no plus sign.
TEST(FormatTemperature, WritesNinePlusIntegerDigitsInScientificForm) {
  ExpectTexts({
      {123456789, "1.2345679E08"},
      {100000000, "1E08"},
      {99999999.5, "1E08"},
      {99999999.995, "1E08"},
      {123456785, "1.2345679E08"},
      {123456784, "1.2345678E08"},
      {120000000, "1.2E08"},
      {1e9, "1E09"},
      {1.5e9, "1.5E09"},
      {4294967296.0, "4.2949673E09"},
      {9.99999999e9, "1E10"},
      {1e99, "1E99"},
      {1e100, "1E100"},
      {std::numeric_limits<double>::max(), "1.7976931E308"},
      {-123456789, "-1.2345679E08"},
      {-1e100, "-1E100"},
  });
}

// The sign depends on the rounded result, not the input: -0.005 rounds to -0.01 and keeps it,
// -0.004 rounds to zero and loses it.
TEST(FormatTemperature, SignsNegativeValuesButNeverZero) {
  ExpectTexts({
      {-37, "-37.00"},
      {-24.5, "-24.50"},
      {-32.125, "-32.13"},
      {-0.125, "-0.13"},
      {-0.005, "-0.01"},
      {-0.004, "0.00"},
      {-0.0049999999, "0.00"},
      {-0.0, "0.00"},
      {0.0, "0.00"},
      {0.001, "0.00"},
      {-1e-300, "0.00"},
      {std::numeric_limits<double>::denorm_min(), "0.00"},
      {-std::numeric_limits<double>::denorm_min(), "0.00"},
      {-12345678.9, "-12345679.00"},
  });
}

TEST(FormatTemperature, NamesValuesThatAreNotNumbers) {
  ExpectTexts({
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  });
}

TEST(FormatTemperature, WritesAnySeparatorAsUtf8) {
  const double Estimate = 37 - 13.0 / 95 * 50;
  EXPECT_EQ(FormatTemperature(Estimate, U','), "30,16");
  // The literal is split because a hex escape takes in every hex digit that follows: "\xAB16"
  // would be read as one oversized escape.
  EXPECT_EQ(FormatTemperature(Estimate, U'\u066B'), "30\xD9\xAB" "16");
  EXPECT_EQ(FormatTemperature(Estimate, U'\u2396'), "30\xE2\x8E\x96" "16");
  EXPECT_EQ(FormatTemperature(Estimate, U'\U0001F600'), "30\xF0\x9F\x98\x80" "16");
  EXPECT_EQ(FormatTemperature(-0.0, U','), "0,00");
  EXPECT_EQ(FormatTemperature(1.5e9, U','), "1,5E09");
  EXPECT_EQ(FormatTemperature(1e9, U','), "1E09");
  // No code point: the replacement character stands in.
  EXPECT_EQ(FormatTemperature(Estimate, char32_t{0xD800}), "30\xEF\xBF\xBD" "16");
  EXPECT_EQ(FormatTemperature(Estimate, char32_t{0x110000}), "30\xEF\xBF\xBD" "16");
}

// An independent rounding for |Value| < 10^8: a double times 1, 10 or 100 needs at most 60
// significant bits, so a 64-bit-significand long double holds the scaled value exactly, and its
// fraction tells a half exactly.
std::string ReferenceText(double Value) {
  const long double Magnitude = std::fabs(static_cast<long double>(Value));
  // Leaves eight significant digits at most. For 1234567.25 one decimal is kept: Scaled is
  // 12345672.5, the half rounds up to 12345673, and the loop below turns that into 123456730
  // hundredths, so "1234567.30".
  const int Decimals = Magnitude >= 1e7L ? 0 : Magnitude >= 1e6L ? 1 : 2;
  const long double Scaled = Magnitude * (Decimals == 2 ? 100 : Decimals == 1 ? 10 : 1);
  const long double Whole = std::trunc(Scaled);
  auto Hundredths = static_cast<std::int64_t>(Whole) + (Scaled - Whole >= 0.5L ? 1 : 0);
  for (int I = Decimals; I < 2; ++I) Hundredths *= 10;
  // Tested after rounding, so 99999999.5 lands here too. The empty string tells the caller that
  // there is no reference answer.
  if (Hundredths >= 10'000'000'000) return "";  // the scientific form
  char Buffer[32];
  std::string Digits(Buffer, std::to_chars(Buffer, Buffer + sizeof Buffer, Hundredths).ptr);
  // Guarantees one digit before the separator: 0.07 gives "7", padded to "007" and split into
  // "0.07".
  if (Digits.size() < 3) Digits.insert(0, 3 - Digits.size(), '0');
  const std::string Sign = Value < 0 && Hundredths != 0 ? "-" : "";
  return Sign + Digits.substr(0, Digits.size() - 2) + "." + Digits.substr(Digits.size() - 2);
}

TEST(FormatTemperature, AgreesWithExactRoundingOnRandomAndNearHalfValues) {
  // The exactness of ReferenceText rests on these 60 bits; where long double is no wider than
  // double, its answers could be wrong themselves.
  if (std::numeric_limits<long double>::digits < 60) GTEST_SKIP() << "no wide long double here";
  std::mt19937_64 Random(7);
  std::uniform_real_distribution<double> Exponent(-4, 8);
  std::uniform_int_distribution<int> Coin(0, 1);
  std::uniform_int_distribution<std::int64_t> Halves(0, 20'000'000'000);
  std::uniform_int_distribution<int> Scale(0, 2);
  int Mismatches = 0;
  const auto Check = [&Mismatches](double Value) {
    const std::string Expected = ReferenceText(Value);
    if (Expected.empty()) return;
    const std::string Actual = FormatTemperature(Value, U'.');
    // Every mismatch is counted, but only the first ten are printed, so a broad failure doesn't
    // flood the log.
    if (Actual != Expected && ++Mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << Value << ": " << Actual << " instead of " << Expected;
    }
  };
  for (int I = 0; I < 200'000; ++I) {
    const double Sign = Coin(Random) != 0 ? -1 : 1;
    // A uniform exponent gives each power of ten the same share; uniform values would almost all
    // have seven or eight integer digits.
    Check(Sign * std::pow(10.0, Exponent(Random)));
    // The doubles nearest a decimal half after the last kept digit, and their neighbours.
    const double Half = Sign * (static_cast<double>(Halves(Random)) + 0.5) /
                        (Scale(Random) == 0 ? 200 : Scale(Random) == 0 ? 20 : 2);
    Check(Half);
    Check(std::nextafter(Half, 0.0));
    // Doubling keeps the sign, so this steps away from zero for negative values as well.
    Check(std::nextafter(Half, 2 * Half));
  }
  // Eighths are exact in binary, so the odd ones are true ties: 1/8 is 12.5 hundredths. The range
  // runs from -10000 to 10000.
  for (std::int64_t Eighths = -80'000; Eighths <= 80'000; ++Eighths) {
    Check(static_cast<double>(Eighths) / 8);
  }
  EXPECT_EQ(Mismatches, 0);
}

}  // namespace
