#include "readings/Grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <new>

namespace {

constexpr int FirstBits = 12;

// 0x00RRGGBB of a raster word, the order it holds its channels in.
std::uint32_t KeyOfWord(const std::uint8_t* Word) noexcept {
  std::uint32_t Value;
  std::memcpy(&Value, Word, sizeof Value);
  return Value & 0x00FFFFFFu;
}

// Rows First .. First + Count split into at most Threads bands of whole rows,
// band 0 on this thread, each other on a thread of its own:
// Work(FirstRow, RowCount, Band). A band's error is raised here once all are
// done.
template <class TWork>
void OverBands(int First, int Count, int Threads, TWork Work) {
  // Below this many rows a band costs more to start than it saves.
  constexpr int FewestRows = 64;
  const int Bands = std::max(1, std::min(Threads, Count / FewestRows));
  const auto Start = [&](int Band) { return First + static_cast<int>(std::int64_t{Count} * Band / Bands); };
  std::vector<std::future<void>> Others;
  for (int Band = 1; Band < Bands; ++Band) {
    Others.push_back(std::async(std::launch::async, [&, Band] { Work(Start(Band), Start(Band + 1) - Start(Band), Band); }));
  }
  Work(Start(0), Start(1) - Start(0), 0);
  for (std::future<void>& Other : Others) Other.get();
}

// The same with a colour table for each band: Values for band 0, one of its
// own for each other: a colour reads the same value whichever table matched it.
template <class TWork>
void MatchBands(TColorValues& Values, int First, int Count, int Threads, TWork Work) {
  OverBands(First, Count, Threads, [&](int BandFirst, int BandCount, int Band) {
    if (Band == 0) return Work(BandFirst, BandCount, Values, 0);
    TColorValues Own(Values.Matcher());
    Work(BandFirst, BandCount, Own, Band);
  });
}

}  // namespace

TColorValues::TColorValues(const TBarMatcher& Matcher)
    : FMatcher(Matcher), FTable(std::size_t{1} << FirstBits, TEntry{Empty, 0}), FBits(FirstBits) {}

void TColorValues::Grow() {
  const std::vector<TEntry> Old = std::move(FTable);
  const std::vector<std::uint32_t> OldPixels = std::move(FPixels);
  ++FBits;
  FTable.assign(std::size_t{1} << FBits, TEntry{Empty, 0});
  if (!OldPixels.empty()) FPixels.assign(FTable.size(), 0);
  const std::size_t Mask = FTable.size() - 1;
  for (std::size_t From = 0; From < Old.size(); ++From) {
    const std::uint32_t Key = Old[From].Key & ~FarBit;
    if (Old[From].Key == Empty) continue;
    std::size_t Slot = static_cast<std::size_t>((Key * 0x9E3779B1u) >> (32 - FBits));
    while (FTable[Slot].Key != Empty) Slot = (Slot + 1) & Mask;
    FTable[Slot] = Old[From];
    if (!OldPixels.empty()) FPixels[Slot] = OldPixels[From];
  }
}

std::size_t TColorValues::Probe(std::uint32_t Key, std::size_t Slot) {
  const std::size_t Mask = FTable.size() - 1;
  while (true) {
    const TEntry& Entry = FTable[Slot];
    if (Holds(Entry, Key)) return Slot;
    if (Entry.Key == Empty) break;
    Slot = (Slot + 1) & Mask;
  }
  const TColorResult Result = FMatcher.Result(ColorFromArgb(Key));
  FTable[Slot] = {Result.Far ? Key | FarBit : Key, Result.Value};
  if (++FCount * 4 <= FTable.size()) return Slot;
  Grow();
  return SlotOf(Key);
}

TColorResult TColorValues::Result(TColor Color) {
  const TEntry& Entry = FTable[SlotOf(OpaqueArgbFromColor(Color) & 0x00FFFFFFu)];
  return {Entry.Value, (Entry.Key & FarBit) != 0};
}

template <class TVisit>
void TColorValues::ForEachSlot(const TRaster& Picture, int Y, int X, int Count, TVisit Visit) {
  const std::uint8_t* Line = Picture.Line(Y);
  if (Picture.Format() == TPixelFormat::Indexed8) {
    for (int I = 0; I < Count; ++I) Visit(I, SlotOf(Picture.Palette()[Line[X + I]] & 0x00FFFFFFu));
    return;
  }
  const std::uint8_t* Word = Line + std::ptrdiff_t{X} * 4;
  for (int I = 0; I < Count; ++I, Word += 4) Visit(I, SlotOf(KeyOfWord(Word)));
}

void TColorValues::ValuesOfRow(const TRaster& Picture, int Y, int X, int Count, float* Out) {
  ForEachSlot(Picture, Y, X, Count, [this, Out](int I, std::size_t Slot) { Out[I] = FTable[Slot].Value; });
}

std::vector<TValueCount> TColorValues::Tally(const TRaster& Picture, const TPixelBox& Box) {
  // A picture holds at most MaxPixelBytes / 4 pixels in 32 bits (2^28), and at
  // most 2^30 as palette indices: a 32-bit count holds either.
  FPixels.assign(FTable.size(), 0);
  for (int Row = 0; Row < Box.Height; ++Row) {
    ForEachSlot(Picture, Box.Y + Row, Box.X, Box.Width, [this](int, std::size_t Slot) { ++FPixels[Slot]; });
  }
  std::vector<TValueCount> Counts;
  for (std::size_t Slot = 0; Slot < FTable.size(); ++Slot) {
    if (FPixels[Slot] != 0) Counts.push_back({FTable[Slot].Value, FPixels[Slot], (FTable[Slot].Key & FarBit) != 0});
  }
  FPixels = {};
  return Counts;
}

void TGrid::FreeDeleter::operator()(float* Values) const noexcept { std::free(Values); }

TGrid::TGrid(std::size_t Size) : FSize(Size) {
  // malloc hands out fresh pages for a large block, not yet backed by
  // memory: the rows' first writes fault them in, band by band.
  FValues.reset(static_cast<float*>(std::malloc(std::max<std::size_t>(Size, 1) * sizeof(float))));
  if (!FValues) throw std::bad_alloc();
  AdviseHugePages(FValues.get(), Size * sizeof(float));
}

TGrid ReadWholeGrid(TColorValues& Values, const TRaster& Picture, int Threads) {
  const auto Width = static_cast<std::size_t>(Picture.Width());
  TGrid Grid(Width * static_cast<std::size_t>(Picture.Height()));
  MatchBands(Values, 0, Picture.Height(), Threads, [&](int First, int Count, TColorValues& Band, int) {
    for (int Y = First; Y < First + Count; ++Y) {
      Band.ValuesOfRow(Picture, Y, 0, Picture.Width(), Grid.data() + Width * static_cast<std::size_t>(Y));
    }
  });
  return Grid;
}

std::vector<float> ReadGrid(TColorValues& Values, const TRaster& Picture) {
  return ReadBox(Values, Picture, {0, 0, Picture.Width(), Picture.Height()});
}

std::vector<float> ReadBox(TColorValues& Values, const TRaster& Picture, const TPixelBox& Box) {
  const auto Width = static_cast<std::size_t>(Box.Width);
  std::vector<float> Result(Width * static_cast<std::size_t>(Box.Height));
  for (int Row = 0; Row < Box.Height; ++Row) {
    Values.ValuesOfRow(Picture, Box.Y + Row, Box.X, Box.Width, Result.data() + Width * static_cast<std::size_t>(Row));
  }
  return Result;
}

TRegionStats ReadBoxStats(TColorValues& Values, const TRaster& Picture, const TPixelBox& Box, int Threads) {
  std::vector<std::vector<TValueCount>> Counts(static_cast<std::size_t>(std::max(Threads, 1)));
  MatchBands(Values, Box.Y, Box.Height, Threads, [&](int First, int Count, TColorValues& Band, int Index) {
    Counts[static_cast<std::size_t>(Index)] = Band.Tally(Picture, {Box.X, First, Box.Width, Count});
  });
  std::vector<TValueCount> All;
  for (const std::vector<TValueCount>& Part : Counts) All.insert(All.end(), Part.begin(), Part.end());
  return RegionStats(All);
}
