#include "readings/Grid.h"

#include <array>
#include <cstring>

namespace {

constexpr int FirstBits = 12;

std::size_t SlotOf(std::uint32_t Key, int Bits) noexcept {
  return static_cast<std::size_t>((Key * 0x9E3779B1u) >> (32 - Bits));
}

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
  std::vector<TEntry> Old = std::move(FTable);
  ++FBits;
  FTable.assign(std::size_t{1} << FBits, TEntry{Empty, 0});
  const std::size_t Mask = FTable.size() - 1;
  for (const TEntry& Entry : Old) {
    if (Entry.Key == Empty) continue;
    std::size_t Slot = SlotOf(Entry.Key, FBits);
    while (FTable[Slot].Key != Empty) Slot = (Slot + 1) & Mask;
    FTable[Slot] = Entry;
  }
}

float TColorValues::Lookup(std::uint32_t Key) {
  const std::size_t Mask = FTable.size() - 1;
  std::size_t Slot = SlotOf(Key, FBits);
  while (true) {
    const TEntry& Entry = FTable[Slot];
    if (Entry.Key == Key) return Entry.Value;
    if (Entry.Key == Empty) break;
    Slot = (Slot + 1) & Mask;
  }
  const float Value = FMatcher.Value(ColorFromArgb(Key));
  FTable[Slot] = {Key, Value};
  if (++FCount * 2 > FTable.size()) Grow();
  return Value;
}

float TColorValues::Value(TColor Color) {
  return Lookup(OpaqueArgbFromColor(Color) & 0x00FFFFFFu);
}

void TColorValues::ValuesOfRow(const TRaster& Picture, int Y, int X, int Count, float* Out) {
  const std::uint8_t* Line = Picture.Line(Y);
  if (Picture.Format() == TPixelFormat::Indexed8) {
    for (int I = 0; I < Count; ++I) Out[I] = Lookup(Picture.Palette()[Line[X + I]] & 0x00FFFFFFu);
    return;
  }
  // Neighbouring pixels often share a colour: the last one is kept at hand.
  std::uint32_t LastKey = Empty;
  float LastValue = 0;
  const std::uint8_t* Word = Line + std::ptrdiff_t{X} * 4;
  for (int I = 0; I < Count; ++I, Word += 4) {
    const std::uint32_t Key = KeyOfWord(Word);
    if (Key != LastKey) {
      LastKey = Key;
      LastValue = Lookup(Key);
    }
    Out[I] = LastValue;
  }
}

std::vector<float> ReadGrid(TColorValues& Values, const TRaster& Picture) {
  const auto Width = static_cast<std::size_t>(Picture.Width());
  std::vector<float> Grid(Width * static_cast<std::size_t>(Picture.Height()));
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
