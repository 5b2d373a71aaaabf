#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "graphics/RasterGraphic.h"

// The headers of a Windows BMP file, as stored, and what the pixel decoders
// need of them once they have been read and accepted.

inline constexpr std::uint32_t BmpRgb = 0;        // BI_RGB: uncompressed
inline constexpr std::uint32_t BmpRle8 = 1;       // BI_RLE8
inline constexpr std::uint32_t BmpRle4 = 2;       // BI_RLE4
inline constexpr std::uint32_t BmpBitFields = 3;  // BI_BITFIELDS: channel masks

// File header, 14 bytes:
//   0 bfType "BM"  2 bfSize  6 bfReserved1  8 bfReserved2  10 bfOffBits
struct TBmpFileHeader {
  std::uint8_t Type[2];
  std::uint32_t Size;
  std::uint16_t Reserved1;
  std::uint16_t Reserved2;
  std::uint32_t OffBits;
};

// Core header, 12 bytes, with a colour table of 3-byte entries:
//   0 bcSize  4 bcWidth (unsigned 16)  6 bcHeight (unsigned 16)  8 bcPlanes
//   10 bcBitCount
struct TBmpCoreHeader {
  std::uint32_t Size;
  std::uint16_t Width;
  std::uint16_t Height;
  std::uint16_t Planes;
  std::uint16_t BitCount;
};

// Information header, 40 bytes, with a colour table of 4-byte entries:
//   0 biSize  4 biWidth  8 biHeight (negative: rows stored top-down)  12 biPlanes
//   14 biBitCount  16 biCompression  20 biSizeImage  24 biXPelsPerMeter
//   28 biYPelsPerMeter  32 biClrUsed  36 biClrImportant
struct TBmpInfoHeader {
  std::uint32_t Size;
  std::int32_t Width;
  std::int32_t Height;
  std::uint16_t Planes;
  std::uint16_t BitCount;
  std::uint32_t Compression;
  std::uint32_t SizeImage;
  std::int32_t XPelsPerMeter;
  std::int32_t YPelsPerMeter;
  std::uint32_t ClrUsed;
  std::uint32_t ClrImportant;
};

// The longer headers begin with the information header's 40 bytes, then:
//   40 red mask  44 green mask  48 blue mask   (52 bytes and longer)
//   52 alpha mask                              (56 bytes and longer)
//   56 colour space and gamma (108), rendering intent and profile (124):
//   nothing a pixel read needs.
struct TBmpMasks {
  std::uint32_t Red;
  std::uint32_t Green;
  std::uint32_t Blue;
};

// An accepted file, as the pixel decoders see it.
struct TBmpLayout {
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // rows, always positive
  bool TopDown = false;     // the first stored row is the top one
  int BitCount = 0;
  std::uint32_t Compression = BmpRgb;
  TBmpMasks Masks{};        // the channels of 16- and 32-bit pixels
  // 0xFFRRGGBB; entries the file does not give are black.
  std::array<std::uint32_t, 256> Palette{};
  // The stored pixel data, cut off at the end of the file.
  std::span<const std::uint8_t> Pixels;
};

// Reads and checks the headers and the colour table and finds the pixel data.
// Raises EReadError when the headers or the colour table are cut short and
// EInvalidGraphic for a file that is not an accepted BMP. File is not empty.
TBmpLayout ReadBmpLayout(std::span<const std::uint8_t> File);

// The size of a file whose headers ReadBmpLayout reads and accepts, without
// its colour table or pixels; nothing for any other.
std::optional<TStatedSize> ReadBmpStatedSize(std::span<const std::uint8_t> File) noexcept;

// Bytes per stored row: the row's bits padded to a multiple of 32.
constexpr std::uint64_t BmpRowStride(std::int64_t Width, int BitCount) noexcept {
  return (static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(BitCount) + 31) / 32 * 4;
}
