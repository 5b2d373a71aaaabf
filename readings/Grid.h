#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/PixelView.h"
#include "readings/Bar.h"
#include "readings/Matcher.h"
#include "readings/Stats.h"

// The result of every colour read against one bar, each colour matched once:
// a picture of millions of pixels holds far fewer colours, and the pictures
// of one camera share their bar, so the second picture read against it costs
// a look-up per pixel. Any number of threads read and fill one table at once
// (a colour two threads meet first is matched by both, to the same result).
//
// The table is the RGB cube cut into 8 x 8 x 8 cells of 4 KiB, each made when
// a colour in it is first seen: a picture's colours lie along its bar's path
// through the cube, with its noise around, and fill few cells (a 640 x 480
// camera picture of 7,000 colours about 370, 1.5 MB). The cells' index holds
// one pointer per cell, 256 KiB. Nothing is ever moved or rehashed, so a
// look-up never waits.
class TColorValues {
public:
  // A table of the matcher's bar, which must outlive it.
  explicit TColorValues(const TBarMatcher& Matcher);
  // The same with a matcher of its own, for a table kept beyond the picture.
  explicit TColorValues(std::unique_ptr<TBarMatcher> Owned);
  TColorValues(const TColorValues&) = delete;
  TColorValues& operator=(const TColorValues&) = delete;
  ~TColorValues();

  // Matcher.Result(Color): the same float, bit for bit, and its Far.
  TColorResult Result(TColor Color) { return ResultOfKey(OpaqueArgbFromColor(Color) & 0x00FFFFFFu); }
  float Value(TColor Color) { return Result(Color).Value; }

  // The same for a raster word's 0x00RRGGBB.
  TColorResult ResultOfKey(std::uint32_t Key) {
    const TCell* Cell = FCells[CellOf(Key)].load(std::memory_order_acquire);
    if (Cell != nullptr) [[likely]] {
      const std::uint64_t Entry = Cell->Entries[SlotOf(Key)].load(std::memory_order_relaxed);
      if (Entry != 0) [[likely]] return Decode(Entry);
    }
    return Miss(Key);
  }

  // A look over the cells' index, 32,768 words.
  std::size_t DistinctColors() const noexcept;
  // The memory the table holds: its index and its cells.
  std::size_t Bytes() const noexcept;
  // The most it can hold: every cell made, once each colour there is was met.
  static std::size_t MostBytes() noexcept;
  const TBarMatcher& Matcher() const noexcept { return FMatcher; }
  // Different for every table the process makes, never 0.
  std::uint64_t Serial() const noexcept { return FSerial; }

  // The colours each thread's own small table in front of this one (the
  // pass's, in Grid.cpp) keeps from one picture to the next read against
  // this table; past them it starts the next picture empty. By default a
  // small camera picture's, as a batch's pictures each bring colours of
  // their own; a table read by one thread frame after frame, whose frames
  // share most of their colours, keeps more.
  static constexpr std::size_t DefaultFrontColors = std::size_t{1} << 12;
  std::size_t FrontColors() const noexcept { return FFrontColors; }
  void KeepInFront(std::size_t Colors) noexcept { FFrontColors = Colors; }

private:
  static constexpr int CellCount = 1 << 15;  // 32 x 32 x 32
  static constexpr int CellSize = 1 << 9;    // 8 x 8 x 8 colours
  struct TCell {
    // The float's bits in the low half; above them Known, Far, and from
    // DistinctShift the nearest row's TColorResult::Distinct.
    std::atomic<std::uint64_t> Entries[CellSize];
    // The entries known. Counted in the cell, not in the table: threads
    // that fill a table at once would otherwise all write one word, on the
    // line every look-up of theirs reads the cells' index from.
    std::atomic<std::uint32_t> Colors;
  };
  static constexpr std::uint64_t Known = std::uint64_t{1} << 32;
  static constexpr std::uint64_t FarFlag = std::uint64_t{2} << 32;
  static constexpr int DistinctShift = 34;

  // The top 5 bits of each channel name the cell, the low 3 the slot in it.
  static std::uint32_t CellOf(std::uint32_t Key) noexcept {
    return (Key >> 9 & 0x7C00u) | (Key >> 6 & 0x3E0u) | (Key >> 3 & 0x1Fu);
  }
  static std::uint32_t SlotOf(std::uint32_t Key) noexcept {
    return (Key >> 10 & 0x1C0u) | (Key >> 5 & 0x38u) | (Key & 0x7u);
  }
  static TColorResult Decode(std::uint64_t Entry) noexcept;
  TColorResult Miss(std::uint32_t Key);

  std::unique_ptr<TBarMatcher> FOwned;
  const TBarMatcher& FMatcher;
  std::unique_ptr<std::atomic<TCell*>[]> FCells;
  // Apart from the index's pointer above, which every look-up reads.
  alignas(64) std::atomic<std::size_t> FCellsMade{0};
  std::uint64_t FSerial;
  std::size_t FFrontColors = DefaultFrontColors;
};

// The colour tables of a batch, one per bar, kept while pictures come that
// are read against the same bar: the same colours, the same row temperatures
// and the same match options (anything else would change a result). At most
// Kept bars are held, in no more memory than MaxBytes, the least recently
// used given up first, so that a batch whose every picture has a bar of its
// own holds no more than that.
class TColorTables {
public:
  // One camera's JPEGs carry a few dozen variants of its bar, the encoder
  // blending the scene's colours into the end rows (22 among 200 pictures of
  // one drawn scene): a batch that cycles through more bars than are kept
  // matches every colour of each picture again, on every thread that reads
  // one of its pictures at the time. These are kept with room for a few
  // cameras' at once.
  static constexpr std::size_t Kept = 64;

  // By default the tables together hold no more than one table of every
  // colour would.
  explicit TColorTables(std::size_t MaxBytes = TColorValues::MostBytes()) noexcept : FMaxBytes(MaxBytes) {}

  // The table of Matcher's bar, made on its first use, which is kept
  // whatever its size. Safe on any thread.
  std::shared_ptr<TColorValues> For(const TBarMatcher& Matcher);

  // The memory the tables kept hold.
  std::size_t Bytes() const;

private:
  std::size_t FMaxBytes;
  mutable std::mutex FLock;
  std::list<std::shared_ptr<TColorValues>> FTables;  // the most recently used first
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

// Bits of a grid's flags plane.
enum TPixelFlag : std::uint8_t {
  FlagNoReading = 1u << 0,  // farther than the distance limit: no temperature
  FlagFar = 1u << 1,        // a reading, but far from every bar row (TBarMatcher::FarDistance)
  FlagNotInFile = 1u << 2,  // a pixel the file did not hold (a file cut short)
};

// What the grid's pass writes beside the temperatures, each a value per pixel
// of the picture, row-major; a plane left null is not written. Each colour's
// row, distance and flags are kept beside its temperature in the pass's
// tables, so that they cost their writes and little more.
struct TOtherPlanes {
  float* Distance = nullptr;      // RGB units from the pixel to its nearest row's colour
  std::int32_t* Row = nullptr;    // that row, 0 at the hot end (TBarMatcher::NearestRow)
  std::uint8_t* Flags = nullptr;  // TPixelFlag bits
  // The rows and the columns the file held whole (TLoadedPicture's): a pixel
  // in neither is FlagNotInFile. All rows by default.
  TRowSpan WholeRows{0, std::numeric_limits<int>::max()};
  TRowSpan WholeColumns{};
};

// The temperature of every pixel, NaN where there is no reading. With
// Threads above 1 the rows are shared out in bands, each read on a thread of
// its own through the one table. Each band's first write faults its part of
// the grid in. With Stats, the statistics of the whole picture are counted in
// the same pass, and the Others asked for are written in it.
TGrid ReadWholeGrid(TColorValues& Values, const TPixelView& Picture, int Threads = 1, TRegionStats* Stats = nullptr,
                    const TOtherPlanes& Others = {});

// The same, one thread, as a vector.
std::vector<float> ReadGrid(TColorValues& Values, const TPixelView& Picture);

// The values of the pixels in Box, which lies on the picture, row by row.
std::vector<float> ReadBox(TColorValues& Values, const TPixelView& Picture, const TPixelBox& Box);

// RegionStats(ReadBox(...)) without a value per pixel held at once, its rows
// shared out as ReadWholeGrid's are, and with the far readings counted.
TRegionStats ReadBoxStats(TColorValues& Values, const TPixelView& Picture, const TPixelBox& Box, int Threads = 1);
