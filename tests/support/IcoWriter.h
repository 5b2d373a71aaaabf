#pragma once

// Writes Windows icon files into memory, field by field, for tests and fuzz
// seeds. Every directory field can be overridden, so that a test can state
// exactly the malformed file it means.
//
//   IcoWriter::TDibRecipe Dib;                 // a bitmap image: colours + mask
//   Dib.Bmp.Width = 2; Dib.Bmp.Height = 2; Dib.Bmp.BitCount = 24;
//   Dib.Bmp.Pixels = {...};                  // top row first
//   Dib.Mask = {0, 1, 1, 0};                 // 1: transparent
//   IcoWriter::TIcoRecipe Icon;
//   Icon.Entries.push_back(IcoWriter::DibEntry(Dib));
//   std::vector<std::uint8_t> File = IcoWriter::WriteIco(Icon);
//
// The images are placed after the directory in the order of the entries.
// WritePng makes a small real PNG (stored, uncompressed deflate) for entries
// of that form.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/BmpWriter.h"

namespace IcoWriter {

using ByteWriter::PutU16;
using ByteWriter::PutU32;
using ByteWriter::PutU8;

struct TIcoEntry {
  // The directory's fields. Width and Height 0 mean 256.
  std::uint8_t Width = 32;
  std::uint8_t Height = 32;
  std::uint8_t ColorCount = 0;
  std::uint8_t Reserved = 0;
  std::uint16_t Planes = 1;
  std::uint16_t BitCount = 32;
  // The image's bytes: a bitmap (WriteDib) or a PNG (WritePng).
  std::vector<std::uint8_t> Image;
  // Overrides of the computed dwBytesInRes and dwImageOffset.
  std::optional<std::uint32_t> BytesInRes;
  std::optional<std::uint32_t> ImageOffset;
};

struct TIcoRecipe {
  std::uint16_t Reserved = 0;
  std::uint16_t Type = 1;              // 1: icon, 2: cursor
  std::optional<std::uint16_t> Count;  // idCount, else the number of entries
  std::vector<TIcoEntry> Entries;
};

inline std::vector<std::uint8_t> WriteIco(const TIcoRecipe& Recipe) {
  std::vector<std::uint8_t> Out;
  // Icon directory, 6 bytes: 0 idReserved  2 idType  4 idCount
  PutU16(Out, Recipe.Reserved);
  PutU16(Out, Recipe.Type);
  PutU16(Out, Recipe.Count.value_or(static_cast<std::uint16_t>(Recipe.Entries.size())));
  std::uint32_t ImageAt = static_cast<std::uint32_t>(6 + 16 * Recipe.Entries.size());
  for (const TIcoEntry& Entry : Recipe.Entries) {
    // Entry, 16 bytes: 0 bWidth  1 bHeight  2 bColorCount  3 bReserved
    //   4 wPlanes  6 wBitCount  8 dwBytesInRes  12 dwImageOffset
    PutU8(Out, Entry.Width);
    PutU8(Out, Entry.Height);
    PutU8(Out, Entry.ColorCount);
    PutU8(Out, Entry.Reserved);
    PutU16(Out, Entry.Planes);
    PutU16(Out, Entry.BitCount);
    PutU32(Out, Entry.BytesInRes.value_or(static_cast<std::uint32_t>(Entry.Image.size())));
    PutU32(Out, Entry.ImageOffset.value_or(ImageAt));
    ImageAt += static_cast<std::uint32_t>(Entry.Image.size());
  }
  for (const TIcoEntry& Entry : Recipe.Entries) {
    Out.insert(Out.end(), Entry.Image.begin(), Entry.Image.end());
  }
  return Out;
}

// A bitmap image: the BMP file's information header (its height stating the
// colour rows and the mask rows together), colour table and colour rows,
// without the file header, then the 1-bit mask, all rows bottom-up.
struct TDibRecipe {
  // The colour part, as for a BMP file. Bmp.Height is the icon's height; the
  // header states twice that unless Bmp.HeightField says otherwise.
  BmpWriter::TBmpRecipe Bmp;
  // For 32 bits: the fourth byte of each pixel, top row first; empty: all 0.
  std::vector<std::uint8_t> Alpha;
  // 1 where the pixel is transparent, top row first; empty: all 0.
  std::vector<std::uint8_t> Mask;
  // When given, written as the mask instead (cut-short data).
  std::optional<std::vector<std::uint8_t>> RawMask;
};

inline std::vector<std::uint8_t> PackMask(const TDibRecipe& Recipe) {
  const std::int32_t Width = Recipe.Bmp.Width;
  std::vector<std::uint8_t> Out;
  for (std::int32_t Row = Recipe.Bmp.Height - 1; Row >= 0; --Row) {
    std::vector<std::uint8_t> Line(BmpWriter::RowStride(Width, 1), 0);
    for (std::int32_t X = 0; X < Width && !Recipe.Mask.empty(); ++X) {
      if (Recipe.Mask.at(static_cast<std::size_t>(Row) * Width + X) != 0) {
        Line[X / 8] |= static_cast<std::uint8_t>(0x80 >> (X % 8));
      }
    }
    Out.insert(Out.end(), Line.begin(), Line.end());
  }
  return Out;
}

// 32-bit rows with their own fourth byte: the BMP writer's give every pixel
// the same one.
inline std::vector<std::uint8_t> PackArgbRows(const TDibRecipe& Recipe) {
  const BmpWriter::TBmpRecipe& Bmp = Recipe.Bmp;
  std::vector<std::uint8_t> Out;
  for (std::int32_t Row = Bmp.Height - 1; Row >= 0; --Row) {
    for (std::int32_t X = 0; X < Bmp.Width; ++X) {
      const std::size_t At = static_cast<std::size_t>(Row) * Bmp.Width + X;
      const TColor Color = Bmp.Pixels.at(At);
      PutU8(Out, BlueOf(Color));
      PutU8(Out, GreenOf(Color));
      PutU8(Out, RedOf(Color));
      PutU8(Out, Recipe.Alpha.empty() ? 0 : Recipe.Alpha.at(At));
    }
  }
  return Out;
}

inline std::vector<std::uint8_t> WriteDib(const TDibRecipe& Recipe) {
  BmpWriter::TBmpRecipe Bmp = Recipe.Bmp;
  if (!Bmp.HeightField) Bmp.HeightField = 2 * Bmp.Height;
  if (Bmp.BitCount == 32 && !Bmp.RawPixels) Bmp.RawPixels = PackArgbRows(Recipe);
  std::vector<std::uint8_t> Out = BmpWriter::WriteBmp(Bmp);
  Out.erase(Out.begin(), Out.begin() + 14);  // an icon's image has no file header
  const std::vector<std::uint8_t> Mask = Recipe.RawMask ? *Recipe.RawMask : PackMask(Recipe);
  Out.insert(Out.end(), Mask.begin(), Mask.end());
  return Out;
}

inline TIcoEntry DibEntry(const TDibRecipe& Recipe) {
  TIcoEntry Entry;
  Entry.Width = static_cast<std::uint8_t>(Recipe.Bmp.Width);  // 256 becomes 0
  Entry.Height = static_cast<std::uint8_t>(Recipe.Bmp.Height);
  Entry.BitCount = Recipe.Bmp.BitCount;
  Entry.ColorCount = Recipe.Bmp.BitCount < 8 ? static_cast<std::uint8_t>(1u << Recipe.Bmp.BitCount) : 0;
  Entry.Image = WriteDib(Recipe);
  return Entry;
}

// ---- PNG images --------------------------------------------------------------

inline void PutBig32(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) PutU8(Out, Value >> Shift);
}

inline std::uint32_t Crc32(const std::uint8_t* Bytes, std::size_t Count) {
  std::uint32_t Crc = 0xFFFFFFFFu;
  for (std::size_t I = 0; I < Count; ++I) {
    Crc ^= Bytes[I];
    for (int Bit = 0; Bit < 8; ++Bit) Crc = Crc >> 1 ^ (0xEDB88320u & (0u - (Crc & 1)));
  }
  return ~Crc;
}

inline void PutChunk(std::vector<std::uint8_t>& Out, const char (&Type)[5],
                     const std::vector<std::uint8_t>& Data) {
  PutBig32(Out, static_cast<std::uint32_t>(Data.size()));
  const std::size_t Start = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  PutBig32(Out, Crc32(Out.data() + Start, Out.size() - Start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
inline std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& Data) {
  std::vector<std::uint8_t> Out = {0x78, 0x01};
  std::size_t At = 0;
  do {
    const std::size_t Count = std::min<std::size_t>(Data.size() - At, 0xFFFF);
    PutU8(Out, At + Count == Data.size() ? 1 : 0);  // BFINAL, BTYPE 00
    PutU16(Out, static_cast<std::uint32_t>(Count));
    PutU16(Out, static_cast<std::uint32_t>(~Count & 0xFFFF));
    Out.insert(Out.end(), Data.begin() + static_cast<std::ptrdiff_t>(At),
               Data.begin() + static_cast<std::ptrdiff_t>(At + Count));
    At += Count;
  } while (At < Data.size());
  std::uint32_t A = 1, B = 0;  // Adler-32
  for (std::uint8_t Byte : Data) {
    A = (A + Byte) % 65521;
    B = (B + A) % 65521;
  }
  PutBig32(Out, B << 16 | A);
  return Out;
}

// An 8-bit RGBA PNG. Pixels are 0xAARRGGBB, top row first.
inline std::vector<std::uint8_t> WritePng(std::uint32_t Width, std::uint32_t Height,
                                          const std::vector<std::uint32_t>& Pixels) {
  if (Pixels.size() != static_cast<std::size_t>(Width) * Height) {
    throw std::invalid_argument("pixel count does not match the picture");
  }
  std::vector<std::uint8_t> Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> Header;
  PutBig32(Header, Width);
  PutBig32(Header, Height);
  for (std::uint8_t Field : {8, 6, 0, 0, 0}) PutU8(Header, Field);  // depth, RGBA, methods
  PutChunk(Out, "IHDR", Header);
  std::vector<std::uint8_t> Rows;
  for (std::uint32_t Y = 0; Y < Height; ++Y) {
    PutU8(Rows, 0);  // filter: none
    for (std::uint32_t X = 0; X < Width; ++X) {
      const std::uint32_t Argb = Pixels[static_cast<std::size_t>(Y) * Width + X];
      for (int Shift : {16, 8, 0, 24}) PutU8(Rows, Argb >> Shift);
    }
  }
  PutChunk(Out, "IDAT", ZlibStored(Rows));
  PutChunk(Out, "IEND", {});
  return Out;
}

}  // namespace IcoWriter
