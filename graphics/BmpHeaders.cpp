#include "graphics/BmpHeaders.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "graphics/ByteReader.h"
#include "graphics/DibPieces.h"
#include "graphics/Errors.h"

namespace {

// Everything the headers state, whichever layout they came in.
struct TBmpHeader {
  TBmpFileHeader File{};
  TBmpInfoHeader Info{};  // a core header's fields, widened, for a core file
  bool Core = false;
  TBmpMasks Masks{};      // as stated; meaningful for BI_BITFIELDS only
};

[[noreturn]] void RaiseReadError() { throw EReadError(SReadError); }
[[noreturn]] void RaiseInvalid() { throw EInvalidGraphic(SInvalidBitmap); }

bool ReadFileHeader(TByteReader& Reader, TBmpFileHeader& Header) {
  return Reader.ReadU8(Header.Type[0]) && Reader.ReadU8(Header.Type[1]) &&
         Reader.ReadU32(Header.Size) && Reader.ReadU16(Header.Reserved1) &&
         Reader.ReadU16(Header.Reserved2) && Reader.ReadU32(Header.OffBits);
}

bool ReadCoreHeader(TByteReader& Reader, TBmpCoreHeader& Header) {
  return Reader.ReadU32(Header.Size) && Reader.ReadU16(Header.Width) &&
         Reader.ReadU16(Header.Height) && Reader.ReadU16(Header.Planes) &&
         Reader.ReadU16(Header.BitCount);
}

bool ReadMasks(TByteReader& Reader, TBmpMasks& Masks) {
  return Reader.ReadU32(Masks.Red) && Reader.ReadU32(Masks.Green) && Reader.ReadU32(Masks.Blue);
}

// A core file, seen through the information header's fields: its height is
// unsigned, so its rows are always stored bottom-up.
TBmpInfoHeader WidenCoreHeader(const TBmpCoreHeader& Core) {
  TBmpInfoHeader Info{};
  Info.Size = Core.Size;
  Info.Width = Core.Width;
  Info.Height = Core.Height;
  Info.Planes = Core.Planes;
  Info.BitCount = Core.BitCount;
  Info.Compression = BmpRgb;
  return Info;
}

// Why the headers could not be had: cut short (EReadError), or no BMP file
// (EInvalidGraphic).
enum class THeaderFault { None, CutShort, Invalid };

// The information header and what follows it up to the colour table, by the
// size the header states. Reading leaves Reader at the colour table.
THeaderFault ReadHeaders(TByteReader& Reader, TBmpHeader& Header) noexcept {
  if (!ReadFileHeader(Reader, Header.File)) return THeaderFault::CutShort;
  if (Header.File.Type[0] != 'B' || Header.File.Type[1] != 'M') return THeaderFault::Invalid;

  std::uint32_t StatedSize = 0;
  if (TByteReader Peek = Reader; !Peek.ReadU32(StatedSize)) return THeaderFault::CutShort;
  if (StatedSize == 12) {
    TBmpCoreHeader Core;
    if (!ReadCoreHeader(Reader, Core)) return THeaderFault::CutShort;
    Header.Info = WidenCoreHeader(Core);
    Header.Core = true;
    return THeaderFault::None;
  }
  if (StatedSize < 40) return THeaderFault::Invalid;

  // Every longer header starts with the 40-byte one; what lies past the masks
  // (colour space, profile) is skipped with the rest of the stated size.
  std::span<const std::uint8_t> Whole;
  if (!Reader.ReadSpan(StatedSize, Whole)) return THeaderFault::CutShort;
  TByteReader Fields(Whole);
  if (!ReadBmpInfoHeader(Fields, Header.Info)) return THeaderFault::CutShort;
  if (StatedSize >= 52) {
    if (!ReadMasks(Fields, Header.Masks)) return THeaderFault::CutShort;
  } else if (Header.Info.Compression == BmpBitFields) {
    // A 40-byte header keeps its masks just after it.
    if (!ReadMasks(Reader, Header.Masks)) return THeaderFault::CutShort;
  }
  return THeaderFault::None;
}

bool IsContiguous(std::uint32_t Mask) noexcept {
  if (Mask == 0) return true;
  const std::uint32_t Shifted = Mask >> std::countr_zero(Mask);
  return (Shifted & (Shifted + 1)) == 0;
}

bool MasksAccepted(const TBmpMasks& Masks) noexcept {
  return IsContiguous(Masks.Red) && IsContiguous(Masks.Green) && IsContiguous(Masks.Blue);
}

// The one place that decides which files are bitmaps this reader takes.
bool HeaderAccepted(const TBmpHeader& Header) noexcept {
  const TBmpInfoHeader& Info = Header.Info;
  if (Info.Planes != 1 || Info.Width <= 0 || Info.Height == 0) return false;
  const int Bits = Info.BitCount;
  bool Accepted = false;
  switch (Info.Compression) {
    case BmpRgb:
      Accepted = Bits == 1 || Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32;
      break;
    case BmpRle8:
      Accepted = Bits == 8;
      break;
    case BmpRle4:
      Accepted = Bits == 4;
      break;
    case BmpBitFields:
      Accepted = (Bits == 16 || Bits == 32) && MasksAccepted(Header.Masks);
      break;
    default:
      break;
  }
  return Accepted;
}

// The headers read and accepted, or the error of the first fault.
TBmpHeader ReadAcceptedHeaders(TByteReader& Reader) {
  TBmpHeader Header;
  const THeaderFault Fault = ReadHeaders(Reader, Header);
  if (Fault == THeaderFault::CutShort) RaiseReadError();
  if (Fault == THeaderFault::Invalid || !HeaderAccepted(Header)) RaiseInvalid();
  return Header;
}

// In 64 bits, so that a stated height of INT32_MIN has a size like any other.
std::int64_t RowCount(const TBmpInfoHeader& Info) noexcept {
  return std::abs(static_cast<std::int64_t>(Info.Height));
}

// BI_RGB's fixed channels: 5-5-5 for 16 bits, 8-8-8 for 32.
TBmpMasks ChannelMasks(const TBmpHeader& Header) {
  if (Header.Info.Compression == BmpBitFields) return Header.Masks;
  if (Header.Info.BitCount == 16) return {0x7C00, 0x03E0, 0x001F};
  return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

std::uint64_t PaletteEntryCount(const TBmpHeader& Header) {
  // A core header states no count.
  return DibPaletteEntryCount(Header.Info.BitCount, Header.Core ? 0 : Header.Info.ClrUsed);
}

// Reads the colour table whole, so that a table cut short is an error even
// where its entries past 256 could never be used.
void ReadColorTable(TByteReader& Reader, const TBmpHeader& Header, TBmpLayout& Layout) {
  const std::uint64_t EntryBytes = Header.Core ? 3 : 4;
  std::span<const std::uint8_t> Table;
  if (!Reader.ReadSpan(PaletteEntryCount(Header) * EntryBytes, Table)) RaiseReadError();
  UnpackBmpColorTable(Table, EntryBytes, Layout.Palette);
}

// The stored pixel data: at bfOffBits unless that points back into the
// headers or the colour table, then straight after them; cut off at the end
// of the file. Uncompressed rows take the padded row length x height. An RLE
// stream takes the size the header states; where it states 0 it runs to the
// end of the file, since a stream can be longer than the pixels it codes.
std::span<const std::uint8_t> LocatePixels(std::span<const std::uint8_t> File,
                                           std::size_t HeadersEnd, const TBmpHeader& Header,
                                           const TBmpLayout& Layout) {
  const std::uint64_t Start = std::max<std::uint64_t>(Header.File.OffBits, HeadersEnd);
  if (Start >= File.size()) return {};
  const std::uint64_t Left = File.size() - Start;
  std::uint64_t Extent = Left;
  if (Layout.Compression == BmpRle8 || Layout.Compression == BmpRle4) {
    if (Header.Info.SizeImage != 0) Extent = Header.Info.SizeImage;
  } else {
    const std::uint64_t Stride = BmpRowStride(Layout.Width, Layout.BitCount);
    const auto Rows = static_cast<std::uint64_t>(Layout.Height);
    if (Stride <= Left / Rows) Extent = Stride * Rows;
  }
  return File.subspan(static_cast<std::size_t>(Start),
                      static_cast<std::size_t>(std::min(Extent, Left)));
}

}  // namespace

TBmpLayout ReadBmpLayout(std::span<const std::uint8_t> File) {
  TByteReader Reader(File);
  const TBmpHeader Header = ReadAcceptedHeaders(Reader);

  TBmpLayout Layout;
  Layout.Width = Header.Info.Width;
  Layout.Height = RowCount(Header.Info);
  Layout.TopDown = Header.Info.Height < 0;
  Layout.BitCount = Header.Info.BitCount;
  Layout.Compression = Header.Info.Compression;
  Layout.Masks = ChannelMasks(Header);
  ReadColorTable(Reader, Header, Layout);
  Layout.Pixels = LocatePixels(File, Reader.Position(), Header, Layout);
  return Layout;
}

std::optional<TStatedSize> ReadBmpStatedSize(std::span<const std::uint8_t> File) noexcept {
  TByteReader Reader(File);
  TBmpHeader Header;
  if (ReadHeaders(Reader, Header) != THeaderFault::None || !HeaderAccepted(Header)) return std::nullopt;
  return TStatedSize{Header.Info.Width, RowCount(Header.Info)};
}
