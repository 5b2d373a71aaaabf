#include <algorithm>
#include <cstring>

#include "graphics/BmpDecode.h"
#include "graphics/ByteReader.h"

// BI_RLE8 and BI_RLE4: a stream of two-byte ops, each moving a cursor over the
// stored rows. Pixels the stream never reaches (skipped by a delta, an early
// end of line or of bitmap, or the end of the data) keep index 0. Pixels that
// would land right of the picture are dropped, not wrapped to the next row.

namespace {

enum class TRleOp {
  Run,          // count > 0: count pixels of the value byte
  EndOfLine,    // 0, 0: to the start of the next stored row
  EndOfBitmap,  // 0, 1: the picture is done
  Delta,        // 0, 2, right, up: move the cursor on
  Absolute,     // 0, n >= 3: n pixels stored one by one, padded to 16 bits
};

TRleOp OpOf(std::uint8_t Count, std::uint8_t Value) noexcept {
  if (Count != 0) return TRleOp::Run;
  switch (Value) {
    case 0: return TRleOp::EndOfLine;
    case 1: return TRleOp::EndOfBitmap;
    case 2: return TRleOp::Delta;
    default: return TRleOp::Absolute;
  }
}

class TRleDecoder {
public:
  TRleDecoder(const TBmpLayout& Layout, TRaster& Raster) noexcept
      : FLayout(Layout), FRaster(Raster), FData(Layout.Pixels), FWidth(Raster.Width()) {}

  void Decode() noexcept {
    bool More = true;
    while (More) {
      std::uint8_t Count, Value;
      if (!FData.ReadU8(Count) || !FData.ReadU8(Value)) return;
      switch (OpOf(Count, Value)) {
        case TRleOp::Run: Run(Count, Value); break;
        case TRleOp::EndOfLine: More = EndOfLine(); break;
        case TRleOp::EndOfBitmap: More = false; break;
        case TRleOp::Delta: More = Delta(); break;
        case TRleOp::Absolute: More = Absolute(Value); break;
      }
    }
  }

private:
  bool Rle8() const noexcept { return FLayout.BitCount == 8; }

  // How many of Count pixels from the cursor fall inside the row.
  int Visible(std::int64_t Count) const noexcept {
    return static_cast<int>(std::clamp<std::int64_t>(FWidth - FX, 0, Count));
  }

  // The cursor's place in the raster, held at the row's end when the cursor
  // lies right of it (nothing is written there then).
  std::uint8_t* AtCursor() noexcept {
    return FRaster.Line(BmpPictureRow(FLayout, FRow)) + std::min(FX, FWidth);
  }

  // In RLE4 the value byte holds two indices that alternate, high one first.
  void Run(int Count, std::uint8_t Value) noexcept {
    std::uint8_t* Target = AtCursor();
    const int Shown = Visible(Count);
    if (Rle8()) {
      std::memset(Target, Value, static_cast<std::size_t>(Shown));
    } else {
      for (int I = 0; I < Shown; ++I) Target[I] = I % 2 == 0 ? Value >> 4 : Value & 0xF;
    }
    FX += Count;
  }

  // The stored pixels of an absolute run, as far as the data holds them.
  void Literal(std::span<const std::uint8_t> Bytes, int Count) noexcept {
    std::uint8_t* Target = AtCursor();
    if (Rle8()) {
      const int Shown = Visible(std::min<std::int64_t>(Count, std::ssize(Bytes)));
      if (Shown > 0) std::memcpy(Target, Bytes.data(), static_cast<std::size_t>(Shown));
    } else {
      const int Shown = Visible(std::min<std::int64_t>(Count, 2 * std::ssize(Bytes)));
      for (int I = 0; I < Shown; ++I) Target[I] = Bytes[I / 2] >> (I % 2 == 0 ? 4 : 0) & 0xF;
    }
    FX += Count;
  }

  bool Absolute(int Count) noexcept {
    const std::uint64_t Bytes = Rle8() ? Count : (Count + 1) / 2;
    std::span<const std::uint8_t> Stored;
    const bool Whole = FData.ReadSpan(Bytes, Stored);
    // Cut short by the end of the data: what is there is kept, and that ends it.
    Literal(Whole ? Stored : FData.Rest(), Count);
    return Whole && (Bytes % 2 == 0 || FData.Skip(1));
  }

  bool EndOfLine() noexcept {
    FX = 0;
    return ++FRow < FLayout.Height;
  }

  bool Delta() noexcept {
    std::uint8_t Right, Up;
    if (!FData.ReadU8(Right) || !FData.ReadU8(Up)) return false;
    FX += Right;
    FRow += Up;
    return FRow < FLayout.Height;
  }

  const TBmpLayout& FLayout;
  TRaster& FRaster;
  TByteReader FData;
  const std::int64_t FWidth;
  // The cursor: a column, which may lie right of the picture, and a stored
  // row, always inside it while ops are read.
  std::int64_t FX = 0;
  std::int64_t FRow = 0;
};

}  // namespace

void DecodeBmpRle(const TBmpLayout& Layout, TRaster& Raster) {
  TRleDecoder(Layout, Raster).Decode();
}
