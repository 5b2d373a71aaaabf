#include "readings/Grid.h"

#include <cstring>

namespace {

constexpr int FirstBits = 12;

// 0x00RRGGBB of a raster word, the order it holds its channels in.
std::uint32_t KeyOfWord(const std::uint8_t* Word) noexcept {
  std::uint32_t Value;
  std::memcpy(&Value, Word, sizeof Value);
  return Value & 0x00FFFFFFu;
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
    const std::uint32_t Key = Old[From].Key;
    if (Key == Empty) continue;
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
    if (Entry.Key == Key) return Slot;
    if (Entry.Key == Empty) break;
    Slot = (Slot + 1) & Mask;
  }
  FTable[Slot] = {Key, FMatcher.Value(ColorFromArgb(Key))};
  if (++FCount * 4 <= FTable.size()) return Slot;
  Grow();
  return SlotOf(Key);
}

float TColorValues::Value(TColor Color) { return FTable[SlotOf(OpaqueArgbFromColor(Color) & 0x00FFFFFFu)].Value; }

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

std::vector<TValueCount> TColorValues::Tally(const TRaster& Picture, const TBox& Box) {
  // A picture holds at most MaxPixelBytes / 4 pixels in 32 bits (2^28), and at
  // most 2^30 as palette indices: a 32-bit count holds either.
  FPixels.assign(FTable.size(), 0);
  for (int Row = 0; Row < Box.Height; ++Row) {
    ForEachSlot(Picture, Box.Y + Row, Box.X, Box.Width, [this](int, std::size_t Slot) { ++FPixels[Slot]; });
  }
  std::vector<TValueCount> Counts;
  for (std::size_t Slot = 0; Slot < FTable.size(); ++Slot) {
    if (FPixels[Slot] != 0) Counts.push_back({FTable[Slot].Value, FPixels[Slot]});
  }
  FPixels = {};
  return Counts;
}

std::vector<float> ReadGrid(TColorValues& Values, const TRaster& Picture) {
  const auto Width = static_cast<std::size_t>(Picture.Width());
  const std::size_t Size = Width * static_cast<std::size_t>(Picture.Height());
  std::vector<float> Grid;
  Grid.reserve(Size);
  AdviseHugePages(Grid.data(), Size * sizeof(float));
  Grid.resize(Size);
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    Values.ValuesOfRow(Picture, Y, 0, Picture.Width(), Grid.data() + Width * static_cast<std::size_t>(Y));
  }
  return Grid;
}

std::vector<float> ReadBox(TColorValues& Values, const TRaster& Picture, const TBox& Box) {
  const auto Width = static_cast<std::size_t>(Box.Width);
  std::vector<float> Result(Width * static_cast<std::size_t>(Box.Height));
  for (int Row = 0; Row < Box.Height; ++Row) {
    Values.ValuesOfRow(Picture, Box.Y + Row, Box.X, Box.Width, Result.data() + Width * static_cast<std::size_t>(Row));
  }
  return Result;
}

TRegionStats ReadBoxStats(TColorValues& Values, const TRaster& Picture, const TBox& Box) {
  return RegionStats(Values.Tally(Picture, Box));
}
