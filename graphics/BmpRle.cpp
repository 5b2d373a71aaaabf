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

// Runs are short (a few to a few dozen pixels), so they are written eight
// bytes a step, the last step overlapping the one before it: a library fill
// or copy of a length known only at run time costs more to start than such a
// run takes. Pattern holds the run's bytes, which repeat every two.
void FillRun(std::uint8_t* Target, int Count, const std::uint8_t (&Pattern)[16]) noexcept {
  if (Count < 8) {
    for (int I = 0; I < Count; ++I) Target[I] = Pattern[I % 2];
    return;
  }
  for (int I = 0; I + 8 < Count; I += 8) std::memcpy(Target + I, Pattern, 8);
  std::memcpy(Target + Count - 8, Pattern + Count % 2, 8);
}

void CopyRun(std::uint8_t* Target, const std::uint8_t* Source, int Count) noexcept {
  if (Count < 8) {
    for (int I = 0; I < Count; ++I) Target[I] = Source[I];
    return;
  }
  for (int I = 0; I + 8 < Count; I += 8) std::memcpy(Target + I, Source + I, 8);
  std::memcpy(Target + Count - 8, Source + Count - 8, 8);
}

// Bits is 8 or 4: the two codings differ only in how a run's value byte and
// an absolute run's bytes become indices.
template <int Bits>
class TRleDecoder {
public:
  TRleDecoder(const TBmpLayout& Layout, TRaster& Raster) noexcept
      : FLayout(Layout), FRaster(Raster), FData(Layout.Pixels), FWidth(Raster.Width()) {
    FindLine();
  }

  // The stored rows the stream held whole.
  std::int64_t Decode() noexcept {
    bool More = true;
    while (More) {
      std::uint16_t Op;
      if (!FData.ReadU16(Op)) return FRow;
      const auto Count = static_cast<std::uint8_t>(Op & 0xFF);
      const auto Value = static_cast<std::uint8_t>(Op >> 8);
      switch (OpOf(Count, Value)) {
        case TRleOp::Run: Run(Count, Value); break;
        case TRleOp::EndOfLine: More = EndOfLine(); break;
        case TRleOp::EndOfBitmap: More = false; break;
        case TRleOp::Delta: More = Delta(); break;
        case TRleOp::Absolute: More = Absolute(Value); break;
      }
    }
    return FCutShort ? FRow : FLayout.Height;
  }

private:
  // How many of Count pixels from the cursor fall inside the row.
  int Visible(std::int64_t Count) const noexcept {
    return static_cast<int>(std::clamp<std::int64_t>(FWidth - FX, 0, Count));
  }

  // The cursor's place in the raster, held at the row's end when the cursor
  // lies right of it (nothing is written there then).
  std::uint8_t* AtCursor() const noexcept { return FLine + std::min(FX, FWidth); }

  // Called whenever the cursor's row changes, while it is inside the picture.
  void FindLine() noexcept { FLine = FRaster.Line(BmpPictureRow(FLayout, FRow)); }

  // In RLE4 the value byte holds two indices that alternate, high one first.
  void Run(int Count, std::uint8_t Value) noexcept {
    std::uint8_t Pattern[16];
    const auto First = static_cast<std::uint8_t>(Bits == 8 ? Value : Value >> 4);
    const auto Second = static_cast<std::uint8_t>(Bits == 8 ? Value : Value & 0xF);
    for (int I = 0; I < 16; I += 2) {
      Pattern[I] = First;
      Pattern[I + 1] = Second;
    }
    FillRun(AtCursor(), Visible(Count), Pattern);
    FX += Count;
  }

  // The stored pixels of an absolute run, as far as the data holds them.
  void Literal(std::span<const std::uint8_t> Bytes, int Count) noexcept {
    std::uint8_t* Target = AtCursor();
    if constexpr (Bits == 8) {
      CopyRun(Target, Bytes.data(), Visible(std::min<std::int64_t>(Count, std::ssize(Bytes))));
    } else {
      const int Shown = Visible(std::min<std::int64_t>(Count, 2 * std::ssize(Bytes)));
      for (int I = 0; I + 1 < Shown; I += 2) {
        Target[I] = Bytes[I / 2] >> 4;
        Target[I + 1] = Bytes[I / 2] & 0xF;
      }
      if (Shown % 2 != 0) Target[Shown - 1] = Bytes[Shown / 2] >> 4;
    }
    FX += Count;
  }

  bool Absolute(int Count) noexcept {
    const std::uint64_t Bytes = Bits == 8 ? Count : (Count + 1) / 2;
    std::span<const std::uint8_t> Stored;
    const bool Whole = FData.ReadSpan(Bytes, Stored);
    // Cut short by the end of the data: what is there is kept, and that ends it.
    Literal(Whole ? Stored : FData.Rest(), Count);
    FCutShort = !Whole || (Bytes % 2 != 0 && !FData.Skip(1));
    return !FCutShort;
  }

  bool EndOfLine() noexcept {
    FX = 0;
    if (++FRow >= FLayout.Height) return false;
    FindLine();
    return true;
  }

  bool Delta() noexcept {
    std::uint8_t Right, Up;
    if (!FData.ReadU8(Right) || !FData.ReadU8(Up)) {
      FCutShort = true;
      return false;
    }
    FX += Right;
    FRow += Up;
    if (FRow >= FLayout.Height) return false;
    FindLine();
    return true;
  }

  const TBmpLayout& FLayout;
  TRaster& FRaster;
  TByteReader FData;
  const std::int64_t FWidth;
  // The cursor: a column, which may lie right of the picture, and a stored
  // row, always inside it while ops are read; FLine is that row's raster line.
  std::int64_t FX = 0;
  std::int64_t FRow = 0;
  std::uint8_t* FLine = nullptr;
  bool FCutShort = false;  // the data ended inside an op
};

}  // namespace

std::int64_t DecodeBmpRle(const TBmpLayout& Layout, TRaster& Raster) {
  if (Layout.BitCount == 8) return TRleDecoder<8>(Layout, Raster).Decode();
  return TRleDecoder<4>(Layout, Raster).Decode();
}
