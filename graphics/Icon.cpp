#include "graphics/Icon.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "graphics/BmpDecode.h"
#include "graphics/BmpHeaders.h"
#include "graphics/ByteReader.h"
#include "graphics/DibPieces.h"
#include "graphics/Errors.h"

namespace {

// Icon directory, 6 bytes:
//   0 idReserved (0)  2 idType (1: icon, 2: cursor)  4 idCount
struct TIconDir {
  std::uint16_t Reserved;
  std::uint16_t Type;
  std::uint16_t Count;
};

// Directory entry, 16 bytes:
//   0 bWidth (0: 256)  1 bHeight (0: 256)  2 bColorCount (0: 256 or more)
//   3 bReserved  4 wPlanes  6 wBitCount  8 dwBytesInRes  12 dwImageOffset
struct TIconDirEntry {
  std::uint8_t Width;
  std::uint8_t Height;
  std::uint8_t ColorCount;
  std::uint8_t Reserved;
  std::uint16_t Planes;
  std::uint16_t BitCount;
  std::uint32_t BytesInRes;
  std::uint32_t ImageOffset;
};

[[noreturn]] void RaiseReadError() { throw EReadError(SReadError); }
[[noreturn]] void RaiseInvalid() { throw EInvalidGraphic(SInvalidIcon); }

bool ReadIconDir(TByteReader& Reader, TIconDir& Dir) {
  return Reader.ReadU16(Dir.Reserved) && Reader.ReadU16(Dir.Type) && Reader.ReadU16(Dir.Count);
}

bool ReadIconDirEntry(TByteReader& Reader, TIconDirEntry& Entry) {
  return Reader.ReadU8(Entry.Width) && Reader.ReadU8(Entry.Height) &&
         Reader.ReadU8(Entry.ColorCount) && Reader.ReadU8(Entry.Reserved) &&
         Reader.ReadU16(Entry.Planes) && Reader.ReadU16(Entry.BitCount) &&
         Reader.ReadU32(Entry.BytesInRes) && Reader.ReadU32(Entry.ImageOffset);
}

// ---- Choosing the image ----------------------------------------------------

int SideOf(std::uint8_t Stated) { return Stated == 0 ? 256 : Stated; }

// The directory's word for the depth: the bit count, or, where a writer left
// it 0, what the colour count implies.
int DepthOf(const TIconDirEntry& Entry) {
  if (Entry.BitCount != 0) return Entry.BitCount;
  if (Entry.ColorCount == 0) return 8;
  return std::max(1, static_cast<int>(std::bit_width(Entry.ColorCount - 1u)));
}

// Closest to the 32 x 32 of a standard icon, then deepest, then first. The
// choice is made on the directory alone; the image then states its real size.
bool Better(const TIconDirEntry& Candidate, const TIconDirEntry& Best) {
  auto Distance = [](const TIconDirEntry& Entry) {
    return std::abs(SideOf(Entry.Width) - 32) + std::abs(SideOf(Entry.Height) - 32);
  };
  if (Distance(Candidate) != Distance(Best)) return Distance(Candidate) < Distance(Best);
  return DepthOf(Candidate) > DepthOf(Best);
}

TIconDirEntry ReadDirectory(TByteReader& Reader) {
  TIconDir Dir{};
  if (!ReadIconDir(Reader, Dir)) RaiseReadError();
  if (Dir.Reserved != 0 || Dir.Type != 1 || Dir.Count == 0) RaiseInvalid();
  TIconDirEntry Best{};
  for (std::uint16_t Index = 0; Index < Dir.Count; ++Index) {
    TIconDirEntry Entry{};
    if (!ReadIconDirEntry(Reader, Entry)) RaiseReadError();
    if (Index == 0 || Better(Entry, Best)) Best = Entry;
  }
  return Best;
}

// The entry's bytes, which must lie inside the file.
std::span<const std::uint8_t> ImageOf(std::span<const std::uint8_t> File,
                                      const TIconDirEntry& Entry) {
  if (Entry.ImageOffset > File.size() || Entry.BytesInRes > File.size() - Entry.ImageOffset) {
    RaiseInvalid();
  }
  return File.subspan(Entry.ImageOffset, Entry.BytesInRes);
}

// ---- PNG images --------------------------------------------------------------

constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPngImage(std::span<const std::uint8_t> Image) {
  return Image.size() >= sizeof PngSignature &&
         std::memcmp(Image.data(), PngSignature, sizeof PngSignature) == 0;
}

std::uint32_t BigEndian32(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) << 24 | static_cast<std::uint32_t>(Bytes[1]) << 16 |
         static_cast<std::uint32_t>(Bytes[2]) << 8 | Bytes[3];
}

struct TSize {
  std::int64_t Width;
  std::int64_t Height;
};

// The size from the header chunk, which a PNG has first:
//   8 length (13)  12 type "IHDR"  16 width  20 height  (big-endian, 1 to 2^31 - 1)
TSize PngSize(std::span<const std::uint8_t> Image) {
  constexpr std::size_t SizeEnd = 24;
  if (Image.size() < SizeEnd || BigEndian32(Image.data() + 8) != 13 ||
      std::memcmp(Image.data() + 12, "IHDR", 4) != 0) {
    RaiseInvalid();
  }
  const std::uint32_t Width = BigEndian32(Image.data() + 16);
  const std::uint32_t Height = BigEndian32(Image.data() + 20);
  if (Width == 0 || Height == 0 || Width > INT32_MAX || Height > INT32_MAX) RaiseInvalid();
  // The window system decodes it into 4 bytes a pixel: the same cap as for
  // any raster.
  if (std::uint64_t{Width} * 4 > MaxPixelBytes / Height) RaiseSystemError(ENOMEM);
  return {Width, Height};
}

// ---- Bitmap images -----------------------------------------------------------

// What of a bitmap image's header the decoding needs, once accepted.
struct TDibLayout {
  TBmpLayout Colors;                   // the XOR bitmap, as the BMP row decoder takes it
  std::span<const std::uint8_t> Mask;  // the AND bitmap: 1 bit a pixel, bottom-up
};

// The one place that decides which bitmap images are taken: a 40-byte or
// longer information header, its height twice the icon's (the colour rows,
// then the mask rows), uncompressed 1, 4, 8, 24 or 32 bits.
void ValidateDibHeader(const TBmpInfoHeader& Info) {
  const int Bits = Info.BitCount;
  const bool DepthTaken = Bits == 1 || Bits == 4 || Bits == 8 || Bits == 24 || Bits == 32;
  if (Info.Size < 40 || Info.Width <= 0 || Info.Height < 2 || Info.Compression != BmpRgb ||
      !DepthTaken) {
    RaiseInvalid();
  }
}

void ReadDibPalette(TByteReader& Reader, const TBmpInfoHeader& Info, TBmpLayout& Layout) {
  std::span<const std::uint8_t> Table;
  if (!Reader.ReadSpan(DibPaletteEntryCount(Info.BitCount, Info.ClrUsed) * 4, Table)) {
    RaiseInvalid();
  }
  UnpackBmpColorTable(Table, 4, Layout.Palette);
}

// Rows x Stride bytes, all of which must be in the image.
std::span<const std::uint8_t> ReadRows(TByteReader& Reader, std::uint64_t Stride,
                                       std::int64_t Rows) {
  std::span<const std::uint8_t> Data;
  if (Stride > Reader.Remaining() / static_cast<std::uint64_t>(Rows) ||
      !Reader.ReadSpan(Stride * static_cast<std::uint64_t>(Rows), Data)) {
    RaiseInvalid();
  }
  return Data;
}

TDibLayout ReadDibLayout(std::span<const std::uint8_t> Image) {
  TByteReader Reader(Image);
  TBmpInfoHeader Info{};
  if (!ReadBmpInfoHeader(Reader, Info)) RaiseInvalid();
  ValidateDibHeader(Info);
  // A longer header's further fields (masks, colour space) say nothing an
  // uncompressed image needs.
  if (!Reader.Skip(Info.Size - 40)) RaiseInvalid();

  TDibLayout Layout;
  TBmpLayout& Colors = Layout.Colors;
  Colors.Width = Info.Width;
  Colors.Height = Info.Height / 2;
  Colors.TopDown = false;
  Colors.BitCount = Info.BitCount;
  Colors.Compression = BmpRgb;
  Colors.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  ReadDibPalette(Reader, Info, Colors);
  Colors.Pixels = ReadRows(Reader, BmpRowStride(Colors.Width, Colors.BitCount), Colors.Height);
  Layout.Mask = ReadRows(Reader, BmpRowStride(Colors.Width, 1), Colors.Height);
  return Layout;
}

// The XOR bitmap as 0xFFRRGGBB words.
TRaster DecodeColors(const TBmpLayout& Colors) {
  TRaster Result = TRaster::Allocate(TPixelFormat::Argb32, Colors.Width, Colors.Height);
  if (Colors.BitCount > 8) {
    DecodeBmpRows(Colors, Result);
    return Result;
  }
  TRaster Indices = TRaster::Allocate(TPixelFormat::Indexed8, Colors.Width, Colors.Height);
  DecodeBmpRows(Colors, Indices);
  for (int Y = 0; Y < Result.Height(); ++Y) {
    const std::uint8_t* Index = Indices.Line(Y);
    std::uint8_t* Line = Result.Line(Y);
    for (int X = 0; X < Result.Width(); ++X) {
      std::memcpy(Line + std::ptrdiff_t{X} * 4, &Colors.Palette[Index[X]], 4);
    }
  }
  return Result;
}

// Alpha is the top byte of each raster word.
void SetAlpha(TRaster& Raster, int X, int Y, std::uint8_t Alpha) {
  std::uint8_t* Word = Raster.Line(Y) + std::ptrdiff_t{X} * 4;
  std::uint32_t Value;
  std::memcpy(&Value, Word, sizeof Value);
  Value = (Value & 0x00FFFFFFu) | static_cast<std::uint32_t>(Alpha) << 24;
  std::memcpy(Word, &Value, sizeof Value);
}

// A 32-bit image whose fourth bytes are all 0 has no alpha channel: it is
// one from before alpha icons, and its mask says what is transparent.
bool HasAlpha(const TBmpLayout& Colors) {
  if (Colors.BitCount != 32) return false;
  for (std::size_t At = 3; At < Colors.Pixels.size(); At += 4) {
    if (Colors.Pixels[At] != 0) return true;
  }
  return false;
}

// The stored row that holds picture row Y. The rows are bottom-up, so the
// mapping is its own inverse.
std::uint64_t StoredRowOf(const TBmpLayout& Colors, int Y) {
  return static_cast<std::uint64_t>(BmpPictureRow(Colors, Y));
}

void ApplyAlphaChannel(const TBmpLayout& Colors, TRaster& Raster) {
  const std::uint64_t Stride = BmpRowStride(Colors.Width, 32);
  for (int Y = 0; Y < Raster.Height(); ++Y) {
    const std::uint8_t* Stored = Colors.Pixels.data() + Stride * StoredRowOf(Colors, Y);
    for (int X = 0; X < Raster.Width(); ++X) {
      SetAlpha(Raster, X, Y, Stored[std::ptrdiff_t{X} * 4 + 3]);
    }
  }
}

void ApplyMask(const TDibLayout& Layout, TRaster& Raster) {
  const std::uint64_t Stride = BmpRowStride(Layout.Colors.Width, 1);
  for (int Y = 0; Y < Raster.Height(); ++Y) {
    const std::uint8_t* Bits = Layout.Mask.data() + Stride * StoredRowOf(Layout.Colors, Y);
    for (int X = 0; X < Raster.Width(); ++X) {
      const bool Transparent = (Bits[X >> 3] >> (7 - (X & 7)) & 1) != 0;
      SetAlpha(Raster, X, Y, Transparent ? 0 : 255);
    }
  }
}

TRaster DecodeDib(std::span<const std::uint8_t> Image) {
  const TDibLayout Layout = ReadDibLayout(Image);
  TRaster Result = DecodeColors(Layout.Colors);
  if (HasAlpha(Layout.Colors)) {
    ApplyAlphaChannel(Layout.Colors, Result);
  } else {
    ApplyMask(Layout, Result);
  }
  return Result;
}

}  // namespace

void TIcon::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  TByteReader Reader(Bytes);
  const std::span<const std::uint8_t> Image = ImageOf(Bytes, ReadDirectory(Reader));
  if (IsPngImage(Image)) {
    const TSize Size = PngSize(Image);
    std::vector<std::uint8_t> Png(Image.begin(), Image.end());
    FRaster = TRaster();
    FPng = std::move(Png);
    FWidth = static_cast<int>(Size.Width);
    FHeight = static_cast<int>(Size.Height);
    return;
  }
  TRaster Pixels = DecodeDib(Image);
  FPng = std::vector<std::uint8_t>();
  FWidth = Pixels.Width();
  FHeight = Pixels.Height();
  FRaster = std::move(Pixels);
}
