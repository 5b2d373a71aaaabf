#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "graphics/BmpDecode.h"
#include "graphics/ByteReader.h"

// Uncompressed rows. Each converter turns Count stored pixels into one raster
// line; the caller has checked once that the stored row holds them, so the
// loops carry no checks and no calls and the compiler can vectorise them.

namespace {

constexpr std::uint32_t Opaque = 0xFF000000u;

std::uint32_t LoadLittle32(const std::uint8_t* Bytes) noexcept {
  std::uint32_t Word;
  std::memcpy(&Word, Bytes, sizeof Word);
  if constexpr (std::endian::native == std::endian::big) Word = __builtin_bswap32(Word);
  return Word;
}

std::uint32_t LoadLittle16(const std::uint8_t* Bytes) noexcept {
  return static_cast<std::uint32_t>(Bytes[0] | Bytes[1] << 8);
}

void StoreWord(std::uint8_t* Line, int X, std::uint32_t Word) noexcept {
  std::memcpy(Line + std::ptrdiff_t{X} * 4, &Word, sizeof Word);
}

void ConvertIndices1(const std::uint8_t* Stored, std::uint8_t* Line, int Count) noexcept {
  for (int X = 0; X < Count; ++X) Line[X] = Stored[X >> 3] >> (7 - (X & 7)) & 1;
}

void ConvertIndices4(const std::uint8_t* Stored, std::uint8_t* Line, int Count) noexcept {
  int X = 0;
  for (; X + 2 <= Count; X += 2, ++Stored) {
    Line[X] = *Stored >> 4;
    Line[X + 1] = *Stored & 0xF;
  }
  if (X < Count) Line[X] = *Stored >> 4;
}

// B, G, R bytes to 0xFFRRGGBB. Four pixels are three little-endian words.
void ConvertRgb24(const std::uint8_t* Stored, std::uint8_t* Line, int Count) noexcept {
  int X = 0;
  for (; X + 4 <= Count; X += 4, Stored += 12) {
    const std::uint32_t W0 = LoadLittle32(Stored);
    const std::uint32_t W1 = LoadLittle32(Stored + 4);
    const std::uint32_t W2 = LoadLittle32(Stored + 8);
    StoreWord(Line, X, Opaque | W0);
    StoreWord(Line, X + 1, Opaque | W0 >> 24 | W1 << 8);
    StoreWord(Line, X + 2, Opaque | W1 >> 16 | W2 << 16);
    StoreWord(Line, X + 3, Opaque | W2 >> 8);
  }
  for (; X < Count; ++X, Stored += 3) {
    StoreWord(Line, X,
              Opaque | static_cast<std::uint32_t>(Stored[2]) << 16 |
                  static_cast<std::uint32_t>(Stored[1]) << 8 | Stored[0]);
  }
}

// 0x??RRGGBB words: the fourth byte is not alpha here, so every pixel is
// opaque. Four at a time, which the compiler turns into one vector OR.
void ConvertRgb32(const std::uint8_t* Stored, std::uint8_t* Line, int Count) noexcept {
  int X = 0;
  for (; X + 4 <= Count; X += 4) {
    const std::uint8_t* Four = Stored + std::ptrdiff_t{X} * 4;
    StoreWord(Line, X, Opaque | LoadLittle32(Four));
    StoreWord(Line, X + 1, Opaque | LoadLittle32(Four + 4));
    StoreWord(Line, X + 2, Opaque | LoadLittle32(Four + 8));
    StoreWord(Line, X + 3, Opaque | LoadLittle32(Four + 12));
  }
  for (; X < Count; ++X) StoreWord(Line, X, Opaque | LoadLittle32(Stored + std::ptrdiff_t{X} * 4));
}

// One channel of a bit-field pixel, widened or narrowed to 8 bits by
// round(v * 255 / max): 5-bit 31 gives 255, 10-bit 512 gives 128.
class TChannel {
public:
  explicit TChannel(std::uint32_t Mask)
      : FMask(Mask), FShift(Mask == 0 ? 0 : std::countr_zero(Mask)), FMax(Mask >> FShift) {
    // Every channel a 16-bit pixel can have is narrow enough for a table.
    if (FMax < 0x10000) {
      FTable.resize(FMax + 1);
      for (std::uint32_t Value = 0; Value <= FMax; ++Value) FTable[Value] = Scale(Value);
    }
  }

  std::uint32_t Of(std::uint32_t Pixel) const noexcept {
    const std::uint32_t Value = (Pixel & FMask) >> FShift;
    return FTable.empty() ? Scale(Value) : FTable[Value];
  }

private:
  std::uint8_t Scale(std::uint64_t Value) const noexcept {
    if (FMax == 0) return 0;
    return static_cast<std::uint8_t>((Value * 510 + FMax) / (2 * FMax));
  }

  std::uint32_t FMask;
  int FShift;
  std::uint64_t FMax;
  std::vector<std::uint8_t> FTable;
};

class TBitFields {
public:
  explicit TBitFields(const TBmpMasks& Masks)
      : FRed(Masks.Red), FGreen(Masks.Green), FBlue(Masks.Blue) {}

  std::uint32_t Argb(std::uint32_t Pixel) const noexcept {
    return Opaque | FRed.Of(Pixel) << 16 | FGreen.Of(Pixel) << 8 | FBlue.Of(Pixel);
  }

private:
  TChannel FRed, FGreen, FBlue;
};

// How the stored pixels of one file become raster pixels, chosen once.
class TRowConverter {
public:
  explicit TRowConverter(const TBmpLayout& Layout) : FFields(Layout.Masks) {
    const TBmpMasks& Masks = Layout.Masks;
    switch (Layout.BitCount) {
      case 1: FKind = TKind::Indices1; break;
      case 4: FKind = TKind::Indices4; break;
      case 8: FKind = TKind::Indices8; break;
      case 24: FKind = TKind::Rgb24; break;
      case 16:
        FKind = TKind::Fields16;
        // A table of every 16-bit pixel pays for itself once the picture has
        // about as many pixels as the table has entries.
        if (Layout.Width * Layout.Height >= 0x10000) {
          FKind = TKind::Table16;
          FTable16.resize(0x10000);
          for (std::uint32_t Pixel = 0; Pixel < 0x10000; ++Pixel) {
            FTable16[Pixel] = FFields.Argb(Pixel);
          }
        }
        break;
      default:
        FKind = Masks.Red == 0xFF0000 && Masks.Green == 0xFF00 && Masks.Blue == 0xFF
                    ? TKind::Rgb32
                    : TKind::Fields32;
        break;
    }
  }

  void Convert(const std::uint8_t* Stored, std::uint8_t* Line, int Count) const noexcept {
    switch (FKind) {
      case TKind::Indices1: ConvertIndices1(Stored, Line, Count); break;
      case TKind::Indices4: ConvertIndices4(Stored, Line, Count); break;
      case TKind::Indices8: std::memcpy(Line, Stored, static_cast<std::size_t>(Count)); break;
      case TKind::Rgb24: ConvertRgb24(Stored, Line, Count); break;
      case TKind::Rgb32: ConvertRgb32(Stored, Line, Count); break;
      case TKind::Table16:
        for (int X = 0; X < Count; ++X) {
          StoreWord(Line, X, FTable16[LoadLittle16(Stored + 2 * X)]);
        }
        break;
      case TKind::Fields16:
        for (int X = 0; X < Count; ++X) {
          StoreWord(Line, X, FFields.Argb(LoadLittle16(Stored + 2 * X)));
        }
        break;
      case TKind::Fields32:
        for (int X = 0; X < Count; ++X) {
          StoreWord(Line, X, FFields.Argb(LoadLittle32(Stored + 4 * X)));
        }
        break;
    }
  }

private:
  enum class TKind { Indices1, Indices4, Indices8, Rgb24, Rgb32, Table16, Fields16, Fields32 };
  TKind FKind;
  TBitFields FFields;
  std::vector<std::uint32_t> FTable16;
};

}  // namespace

std::int64_t DecodeBmpRows(const TBmpLayout& Layout, TRaster& Raster) {
  const TRowConverter Converter(Layout);
  const std::uint64_t Stride = BmpRowStride(Layout.Width, Layout.BitCount);
  const int Width = Raster.Width();
  const auto Bits = static_cast<std::uint64_t>(Layout.BitCount);
  TByteReader Data(Layout.Pixels);
  for (std::int64_t Stored = 0; Stored < Layout.Height; ++Stored) {
    std::uint8_t* Line = Raster.Line(BmpPictureRow(Layout, Stored));
    std::span<const std::uint8_t> Row;
    if (!Data.ReadSpan(Stride, Row)) {
      // The data ends inside this row: its whole pixels are kept, and the
      // rest of the picture stays as the fresh raster has it.
      const std::uint64_t Whole =
          std::min<std::uint64_t>(Data.Remaining() * 8 / Bits, static_cast<std::uint64_t>(Width));
      if (Whole > 0) Converter.Convert(Data.Rest().data(), Line, static_cast<int>(Whole));
      return Stored;
    }
    Converter.Convert(Row.data(), Line, Width);
  }
  return Layout.Height;
}
