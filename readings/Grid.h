#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graphics/Raster.h"
#include "readings/Bar.h"
#include "readings/Matcher.h"
#include "readings/Stats.h"

// The values of one picture's colours, each distinct colour matched once: a
// picture of millions of pixels holds far fewer colours, and a match costs a
// scan of the whole bar. The table is sized to the colours seen (open
// addressing, at most a quarter full, so that nearly every pixel finds its
// colour in the first slot it looks at), not to all 2^24 colours.
class TColorValues {
public:
  explicit TColorValues(const TBarMatcher& Matcher);

  // Matcher.Result(Color): the same float, bit for bit, and its Far.
  TColorResult Result(TColor Color);
  float Value(TColor Color) { return Result(Color).Value; }

  // The values of the pixels of one raster row, Count of them from X.
  void ValuesOfRow(const TRaster& Picture, int Y, int X, int Count, float* Out);

  // Each value of the pixels in Box, which lies on the picture, with the
  // number of pixels of each colour that reads it and whether it is far.
  std::vector<TValueCount> Tally(const TRaster& Picture, const TPixelBox& Box);

  std::size_t DistinctColors() const noexcept { return FCount; }
  const TBarMatcher& Matcher() const noexcept { return FMatcher; }

private:
  struct TEntry {
    std::uint32_t Key;  // 0x00RRGGBB with FarBit for a far reading, or Empty
    float Value;
  };
  static constexpr std::uint32_t FarBit = 0x01000000u;
  static constexpr std::uint32_t Empty = 0x80000000u;  // no colour's key, with or without FarBit

  static bool Holds(const TEntry& Entry, std::uint32_t Key) noexcept { return (Entry.Key & ~FarBit) == Key; }

  // The slot holding Key, matched and added when it is new.
  std::size_t SlotOf(std::uint32_t Key) {
    const std::size_t Home = static_cast<std::size_t>((Key * 0x9E3779B1u) >> (32 - FBits));
    if (Holds(FTable[Home], Key)) [[likely]] return Home;
    return Probe(Key, Home);
  }
  std::size_t Probe(std::uint32_t Key, std::size_t Slot);
  void Grow();
  // Calls Visit(I, Slot) for each of the Count pixels of row Y from X.
  template <class TVisit>
  void ForEachSlot(const TRaster& Picture, int Y, int X, int Count, TVisit Visit);

  const TBarMatcher& FMatcher;
  std::vector<TEntry> FTable;
  std::vector<std::uint32_t> FPixels;  // per slot, while a tally counts them
  std::size_t FCount = 0;
  int FBits = 0;
};

// A picture's whole grid: a float per pixel, row-major, in memory of its own
// that nothing writes before the grid's rows are read into it.
class TGrid {
public:
  explicit TGrid(std::size_t Size);

  float* data() noexcept { return FValues.get(); }
  const float* data() const noexcept { return FValues.get(); }
  std::size_t size() const noexcept { return FSize; }
  const float* begin() const noexcept { return data(); }
  const float* end() const noexcept { return data() + FSize; }
  float operator[](std::size_t Index) const noexcept { return FValues[Index]; }
  operator std::span<const float>() const noexcept { return {data(), FSize}; }

private:
  struct FreeDeleter {
    void operator()(float* Values) const noexcept;
  };
  std::unique_ptr<float[], FreeDeleter> FValues;
  std::size_t FSize = 0;
};

// The temperature of every pixel, NaN where there is no reading. With
// Threads above 1 the rows are shared out in bands, each matched on a thread
// of its own with a table of its own: a colour reads the same value whichever
// table matched it. Each band's first write faults its part of the grid in.
TGrid ReadWholeGrid(TColorValues& Values, const TRaster& Picture, int Threads = 1);

// The same, one thread, as a vector.
std::vector<float> ReadGrid(TColorValues& Values, const TRaster& Picture);

// The values of the pixels in Box, which lies on the picture, row by row.
std::vector<float> ReadBox(TColorValues& Values, const TRaster& Picture, const TPixelBox& Box);

// RegionStats(ReadBox(...)) without a value per pixel held at once, its rows
// shared out as ReadGrid's are.
TRegionStats ReadBoxStats(TColorValues& Values, const TRaster& Picture, const TPixelBox& Box, int Threads = 1);
