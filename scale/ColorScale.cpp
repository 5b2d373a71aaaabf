#include "scale/ColorScale.h"

#include <algorithm>
#include <climits>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The scan runs on every pointer move and for every colour a reading meets
// first, so it runs four entries a step in SSE2, which every x86-64 has: no
// branch in the loop, and a running minimum of one int32 per entry. A
// distance is below 2^18 (3 * 255^2 = 195075), which leaves 13 bits below it
// for the entry's offset in a block of 8192 rows: the least key of a block
// is its nearest entry, the lowest row of equal ones. Written as scalar code
// for the compiler to vectorise, which it did not, a colour against a
// 288-row bar took 190 ns; so it takes 122 ns (measured).
constexpr int OffsetBits = 13;
constexpr std::int64_t BlockRows = std::int64_t{1} << OffsetBits;

std::int32_t KeyOf(int R, int G, int B, TColor Entry, std::int32_t Offset) noexcept {
  const int DR = R - RedOf(Entry), DG = G - GreenOf(Entry), DB = B - BlueOf(Entry);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(DR * DR + DG * DG + DB * DB) << OffsetBits |
                                   static_cast<std::uint32_t>(Offset));
}

#if defined(__SSE2__)
// The keys of four entries from At, Offsets their offsets.
__m128i KeysOfFour(const TColor* At, __m128i Query, __m128i Offsets) noexcept {
  const __m128i Channels = _mm_set1_epi32(0x00FFFFFF);  // the top byte is no channel
  const __m128i Halves = _mm_set1_epi32(0x00FF00FF);
  const __m128i Four = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(At)), Channels);
  // Each channel's difference from the query's, as a byte, then red and
  // blue in the two 16-bit halves of an entry's word and green in the low
  // one: the sums of the halves' squares are the distance's two parts.
  const __m128i Apart = _mm_or_si128(_mm_subs_epu8(Four, Query), _mm_subs_epu8(Query, Four));
  const __m128i RedBlue = _mm_and_si128(Apart, Halves);
  const __m128i Green = _mm_and_si128(_mm_srli_epi32(Apart, 8), Halves);
  const __m128i Distances = _mm_add_epi32(_mm_madd_epi16(RedBlue, RedBlue), _mm_madd_epi16(Green, Green));
  return _mm_or_si128(_mm_slli_epi32(Distances, OffsetBits), Offsets);
}

// Keys are below 2^31, so the signed comparison orders them.
__m128i Lesser(__m128i A, __m128i B) noexcept {
  const __m128i Less = _mm_cmplt_epi32(A, B);
  return _mm_or_si128(_mm_and_si128(Less, A), _mm_andnot_si128(Less, B));
}

// The least key of the first Rows / 4 * 4 entries, INT32_MAX for none: two
// minima, of the even fours and the odd, so that neither waits for the other.
std::int32_t LeastKeyByFours(const TColor* Entries, std::int32_t Rows, int R, int G, int B) noexcept {
  const __m128i Query = _mm_set1_epi32(R | G << 8 | B << 16);
  __m128i Even = _mm_set1_epi32(INT32_MAX);
  __m128i Odd = Even;
  __m128i Offsets = _mm_set_epi32(3, 2, 1, 0);
  const __m128i Four = _mm_set1_epi32(4);
  const __m128i Eight = _mm_set1_epi32(8);
  std::int32_t I = 0;
  for (; I + 8 <= Rows; I += 8) {
    Even = Lesser(KeysOfFour(Entries + I, Query, Offsets), Even);
    Odd = Lesser(KeysOfFour(Entries + I + 4, Query, _mm_add_epi32(Offsets, Four)), Odd);
    Offsets = _mm_add_epi32(Offsets, Eight);
  }
  if (I + 4 <= Rows) Even = Lesser(KeysOfFour(Entries + I, Query, Offsets), Even);
  alignas(16) std::int32_t Lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(Lanes), Lesser(Even, Odd));
  return *std::min_element(std::begin(Lanes), std::end(Lanes));
}
#else
std::int32_t LeastKeyByFours(const TColor* Entries, std::int32_t Rows, int R, int G, int B) noexcept {
  std::int32_t Least = INT32_MAX;
  for (std::int32_t I = 0; I < Rows / 4 * 4; ++I) Least = std::min(Least, KeyOf(R, G, B, Entries[I], I));
  return Least;
}
#endif

}  // namespace

std::int32_t TColorScale::FindNearestColor(TColor Color) const noexcept {
  const int R = RedOf(Color), G = GreenOf(Color), B = BlueOf(Color);
  std::int32_t Result = 0;
  std::int32_t Best = 0x1000000;
  const auto Count = static_cast<std::int64_t>(ScaleColors.size());
  for (std::int64_t Start = 0; Start < Count; Start += BlockRows) {
    const TColor* Entries = ScaleColors.data() + Start;
    const auto Rows = static_cast<std::int32_t>(std::min(Count - Start, BlockRows));
    std::int32_t Key = LeastKeyByFours(Entries, Rows, R, G, B);
    for (std::int32_t I = Rows / 4 * 4; I < Rows; ++I) Key = std::min(Key, KeyOf(R, G, B, Entries[I], I));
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
