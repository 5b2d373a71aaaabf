#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Raster.h"
#include "readings/Bar.h"
#include "readings/Matcher.h"

// The values of one picture's colours, each distinct colour matched once: a
// picture of millions of pixels holds far fewer colours, and a match costs a
// scan of the whole bar. The table is sized to the colours seen (open
// addressing, at most half full), not to all 2^24 colours.
class TColorValues {
public:
  explicit TColorValues(const TBarMatcher& Matcher);

  // Matcher.Value(Color): the same float, bit for bit.
  float Value(TColor Color);

  // The values of the pixels of one raster row, Count of them from X.
  void ValuesOfRow(const TRaster& Picture, int Y, int X, int Count, float* Out);

  std::size_t DistinctColors() const noexcept { return FCount; }

private:
  struct TEntry {
    std::uint32_t Key;  // 0x00RRGGBB, or Empty
    float Value;
  };
  static constexpr std::uint32_t Empty = 0xFFFFFFFFu;

  float Lookup(std::uint32_t Key);
  void Grow();

  const TBarMatcher& FMatcher;
  std::vector<TEntry> FTable;
  std::size_t FCount = 0;
  int FBits = 0;
};

// The temperature of every pixel, row-major, NaN where there is no reading.
std::vector<float> ReadGrid(TColorValues& Values, const TRaster& Picture);

// The values of the pixels in Box, which lies on the picture, row by row.
std::vector<float> ReadBox(TColorValues& Values, const TRaster& Picture, const TBox& Box);
