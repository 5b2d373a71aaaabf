#include "scale/ColorScale.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "graphics/Errors.h"
#include "scale/Extended.h"

void TColorScale::LoadColorScale(const std::string& FileName) {
  ColorMap = std::make_unique<TBitmap>();
  ColorMap->LoadFromFile(FileName);
  const int Height = ColorMap->Height();
  ScaleColors.resize(static_cast<std::size_t>(Height));
  for (int I = 0; I < Height; ++I) {
    ScaleColors[static_cast<std::size_t>(I)] = ColorMap->Pixel(1, I);
  }
}

namespace {

// The scan runs on every pointer move, so it is written for the compiler to
// vectorise: no branch in the loop, and a running minimum of one int32 per
// entry. A distance is below 2^18 (3 * 255^2 = 195075), which leaves 13 bits
// below it for the entry's offset in a block of 8192 rows: the least key of a
// block is its nearest entry, the lowest row of equal ones.
constexpr int OffsetBits = 13;
constexpr std::int64_t BlockRows = std::int64_t{1} << OffsetBits;
constexpr int Lanes = 8;  // independent minima, one vector of them per step

// A channel difference squared is at most 255^2, exact in 16 bits, which the
// compiler multiplies natively where a 32-bit product would cost it more.
std::uint32_t Square(int Difference) noexcept {
  return static_cast<std::uint16_t>(Difference * Difference);
}

std::int32_t KeyOf(int R, int G, int B, TColor Entry, std::int32_t Offset) noexcept {
  const std::uint32_t D =
      Square(R - RedOf(Entry)) + Square(G - GreenOf(Entry)) + Square(B - BlueOf(Entry));
  return static_cast<std::int32_t>(D << OffsetBits | static_cast<std::uint32_t>(Offset));
}

}  // namespace

std::int32_t TColorScale::FindNearestColor(TColor Color) const noexcept {
  const int R = RedOf(Color), G = GreenOf(Color), B = BlueOf(Color);
  std::int32_t Result = 0;
  std::int32_t Best = 0x1000000;
  const auto Count = static_cast<std::int64_t>(ScaleColors.size());
  for (std::int64_t Start = 0; Start < Count; Start += BlockRows) {
    const TColor* Entries = ScaleColors.data() + Start;
    const auto Rows = static_cast<std::int32_t>(std::min(Count - Start, BlockRows));
    std::int32_t Keys[Lanes];
    std::fill(std::begin(Keys), std::end(Keys), INT32_MAX);
    std::int32_t I = 0;
    for (; I + Lanes <= Rows; I += Lanes) {
      for (int L = 0; L < Lanes; ++L) {
        Keys[L] = std::min(Keys[L], KeyOf(R, G, B, Entries[I + L], I + L));
      }
    }
    for (; I < Rows; ++I) Keys[0] = std::min(Keys[0], KeyOf(R, G, B, Entries[I], I));
    const std::int32_t Key = *std::min_element(std::begin(Keys), std::end(Keys));
    // Strictly less: of equal distances in two blocks the earlier block's row stays.
    if (const std::int32_t D = Key >> OffsetBits; D < Best) {
      Result = static_cast<std::int32_t>(Start + (Key & (BlockRows - 1)));
      Best = D;
    }
  }
  return Result;
}

double TColorScale::EstimateTemperature(std::int32_t Row) const {
  const std::int64_t Last = static_cast<std::int64_t>(ScaleColors.size()) - 1;
  if (Last == 0) throw EZeroDivide(SDivByZero);
  // A 32-bit subtraction that wraps, as the integer arithmetic it stands for does.
  const auto Span = static_cast<std::int32_t>(static_cast<std::uint32_t>(MaxTemperature) -
                                              static_cast<std::uint32_t>(MinTemperature));
  // Extended precision at every step, then a double: double precision throughout differs in
  // the last bit for many rows.
  const TExtended Step = TExtended::Quotient(Span, Last);
  const TExtended Offset = Step * Row;
  return (TExtended::FromInteger(MaxTemperature) - Offset).ToDouble();
}
