#include "scale/TemperatureText.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace {

constexpr int MaxSignificantDigits = 8;
constexpr int Decimals = 2;

// Every finite double is a decimal fraction of at most 767 significant digits.
constexpr int ExactDigits = 767;

void AppendUtf8(std::string& Out, char32_t CodePoint) {
  if ((CodePoint >= 0xD800 && CodePoint <= 0xDFFF) || CodePoint > 0x10FFFF) CodePoint = 0xFFFD;
  const auto Byte = [&Out](char32_t Bits) { Out.push_back(static_cast<char>(Bits)); };
  if (CodePoint < 0x80) {
    Byte(CodePoint);
  } else if (CodePoint < 0x800) {
    Byte(0xC0 | CodePoint >> 6);
    Byte(0x80 | (CodePoint & 0x3F));
  } else if (CodePoint < 0x10000) {
    Byte(0xE0 | CodePoint >> 12);
    Byte(0x80 | (CodePoint >> 6 & 0x3F));
    Byte(0x80 | (CodePoint & 0x3F));
  } else {
    Byte(0xF0 | CodePoint >> 18);
    Byte(0x80 | (CodePoint >> 12 & 0x3F));
    Byte(0x80 | (CodePoint >> 6 & 0x3F));
    Byte(0x80 | (CodePoint & 0x3F));
  }
}

void AppendInteger(std::string& Out, int Value, int MinDigits) {
  char Buffer[16];
  char* End = std::to_chars(Buffer, Buffer + sizeof Buffer, Value).ptr;
  for (auto Length = End - Buffer; Length < MinDigits; ++Length) Out.push_back('0');
  Out.append(Buffer, End);
}

// The value's magnitude rounded, halves away from zero, to two decimals, or to the first
// MaxSignificantDigits digits when it has more than six integer digits: the digits kept (no
// leading zeros; empty for zero) and the power of ten of the last one.
struct TRounded {
  std::string Digits;
  int LastPower = -Decimals;
};

TRounded RoundMagnitude(double Value) {
  TRounded Result;
  if (Value == 0) return Result;
  // The exact decimal expansion, by a conversion that no locale touches (the C library's follow
  // the user's). With every digit at hand, halves away from zero need no tie test: the one digit
  // after the last kept one decides.
  char Buffer[ExactDigits + 16];
  const char* End = std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(Value),
                                  std::chars_format::scientific, ExactDigits - 1)
                        .ptr;
  // "d.ddd...e+XX"
  const char* ExponentAt = Buffer + 2 + (ExactDigits - 1);
  int FirstPower = 0;
  std::from_chars(ExponentAt + 2, End, FirstPower);
  if (ExponentAt[1] == '-') FirstPower = -FirstPower;
  const auto DigitAt = [&Buffer](int Index) { return Buffer[Index == 0 ? 0 : Index + 1]; };

  Result.LastPower = FirstPower >= MaxSignificantDigits - Decimals
                         ? FirstPower - (MaxSignificantDigits - 1)
                         : -Decimals;
  const int Kept = FirstPower - Result.LastPower + 1;
  if (Kept < 0) return Result;
  for (int I = 0; I < Kept; ++I) Result.Digits.push_back(DigitAt(I));
  if (DigitAt(Kept) >= '5') {
    auto Digit = Result.Digits.rbegin();
    for (; Digit != Result.Digits.rend() && *Digit == '9'; ++Digit) *Digit = '0';
    if (Digit == Result.Digits.rend()) {
      Result.Digits.insert(Result.Digits.begin(), '1');
    } else {
      ++*Digit;
    }
  }
  return Result;
}

}  // namespace

std::string FormatTemperature(double Value, char32_t DecimalSeparator) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";

  const TRounded Rounded = RoundMagnitude(Value);
  std::string Out;
  if (Rounded.Digits.empty()) {
    Out = "0";
    AppendUtf8(Out, DecimalSeparator);
    return Out + "00";
  }
  if (Value < 0) Out = "-";

  const auto IntegerDigits = static_cast<int>(Rounded.Digits.size()) + Rounded.LastPower;
  if (IntegerDigits > MaxSignificantDigits) {
    const std::string& Digits = Rounded.Digits;
    Out.push_back(Digits[0]);
    const std::size_t LastNonZero = Digits.find_last_not_of('0');
    if (LastNonZero > 0) {
      AppendUtf8(Out, DecimalSeparator);
      Out.append(Digits, 1, LastNonZero);
    }
    Out.push_back('E');
    AppendInteger(Out, IntegerDigits - 1, 2);
    return Out;
  }

  // The digits from the units down to the hundredths, with "0" for an integer part of zero.
  std::string Scaled = Rounded.Digits;
  Scaled.append(static_cast<std::size_t>(Rounded.LastPower + Decimals), '0');
  if (Scaled.size() < Decimals + 1) Scaled.insert(0, Decimals + 1 - Scaled.size(), '0');
  Out.append(Scaled, 0, Scaled.size() - Decimals);
  AppendUtf8(Out, DecimalSeparator);
  Out.append(Scaled, Scaled.size() - Decimals, Decimals);
  return Out;
}
