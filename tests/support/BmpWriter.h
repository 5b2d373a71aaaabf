#pragma once

// Writes Windows BMP files into memory, field by field, for tests, fuzz seeds
// and benchmarks. Every header field can be overridden, so that a test can
// state exactly the malformed file it means.
//
// The common cases:
//   WriteBmp24(Width, Height, Pixels)            24-bit, bottom-up
//   WriteBmp32(Width, Height, Pixels)            32-bit BI_RGB, bottom-up
//   WriteBmp8(Width, Height, Palette, Indices)   8-bit with a colour table
// Pixels are always given top row first, Width entries per row.
//
// Everything else through TBmpRecipe:
//   TBmpRecipe Recipe;
//   Recipe.Width = 3; Recipe.Height = 2; Recipe.BitCount = 16;
//   Recipe.Compression = BmpBitFields; Recipe.Masks = Masks565;
//   Recipe.Pixels = {...};
//   std::vector<std::uint8_t> File = WriteBmp(Recipe);
//
// RLE streams are given as raw pixel data, built with TRleStream (one op at a
// time) or EncodeRle (a whole picture).

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "graphics/BmpHeaders.h"
#include "graphics/TColor.h"
#include "support/ByteWriter.h"

namespace BmpWriter {

// Red, green, blue, alpha.
using TMasks = std::array<std::uint32_t, 4>;
inline constexpr TMasks Masks555 = {0x7C00, 0x03E0, 0x001F, 0};
inline constexpr TMasks Masks565 = {0xF800, 0x07E0, 0x001F, 0};
inline constexpr TMasks Masks888 = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};

struct TBmpRecipe {
  // The picture. Height is the number of rows, always positive here; TopDown
  // makes the header state it negative and the rows go top row first.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool TopDown = false;

  // 12 (core), 40, 52, 56, 108, 124, or any other size: a size above 40 is
  // written as the 40-byte fields, the masks where they fit, then zeros.
  std::uint32_t HeaderSize = 40;
  std::uint16_t BitCount = 24;
  std::uint32_t Compression = BmpRgb;

  // The channel masks written to the file (after a 40-byte header when
  // Compression is BI_BITFIELDS, inside a header of 52 bytes or more) and used
  // to pack 16- and 32-bit pixels. When absent, 16-bit pixels are packed 5-5-5
  // and 32-bit ones 8-8-8, the BI_RGB layouts, and a header of 52 bytes or more
  // states those.
  std::optional<TMasks> Masks;
  // Overrides whether three masks follow a 40-byte header.
  std::optional<bool> MasksAfterHeader;

  // The colour table: 3-byte entries (B, G, R) after a core header, 4-byte
  // entries (B, G, R, 0) otherwise, unless PaletteEntryBytes says otherwise.
  std::vector<TColor> Palette;
  std::optional<int> PaletteEntryBytes;
  // Zero bytes between the colour table and the pixel data; bfOffBits points
  // past them unless overridden.
  std::uint32_t GapBeforePixels = 0;

  // The pixels, top row first. For 1-, 4- and 8-bit pictures Indices is used
  // when given, else each of Pixels is looked up in Palette (it must be there).
  std::vector<TColor> Pixels;
  std::vector<std::uint8_t> Indices;
  // When given, written as the pixel data instead of packing Pixels/Indices
  // (RLE streams, cut-short or hostile data).
  std::optional<std::vector<std::uint8_t>> RawPixels;
  // The 4th byte of 32-bit pixels packed without an alpha mask.
  std::uint8_t FillerByte = 0;

  // Overrides for fields that are otherwise computed.
  std::optional<std::array<std::uint8_t, 2>> Signature;  // "BM"
  std::optional<std::uint32_t> FileSize;                 // bfSize
  std::optional<std::uint32_t> OffBits;                  // bfOffBits
  std::optional<std::uint32_t> HeaderSizeField;          // biSize as stated
  std::optional<std::int32_t> WidthField;                // truncated to 16 bits in a core header
  std::optional<std::int32_t> HeightField;               // likewise
  std::optional<std::uint16_t> Planes;                   // 1
  std::optional<std::uint16_t> BitCountField;
  std::optional<std::uint32_t> CompressionField;
  std::optional<std::uint32_t> SizeImage;  // the pixel data's size
  std::optional<std::uint32_t> ClrUsed;    // the number of palette entries
  std::optional<std::uint32_t> ClrImportant;
};

using ByteWriter::PutAt32;
using ByteWriter::PutU16;
using ByteWriter::PutU32;
using ByteWriter::PutU8;

// Bytes per row, padded to a multiple of 4.
inline std::uint32_t RowStride(std::int64_t Width, int BitCount) {
  return static_cast<std::uint32_t>((Width * BitCount + 31) / 32 * 4);
}

// The 8-bit channel value scaled into a mask: round(c * max / 255), shifted.
inline std::uint32_t PackChannel(int Channel, std::uint32_t Mask) {
  if (Mask == 0) return 0;
  int Shift = 0;
  while (!(Mask >> Shift & 1)) ++Shift;
  const std::uint64_t Max = Mask >> Shift;
  if ((Max & (Max + 1)) != 0) return 0;  // not contiguous: left empty
  const std::uint64_t Value = (static_cast<std::uint64_t>(Channel) * Max + 127) / 255;
  return static_cast<std::uint32_t>(Value << Shift);
}

inline std::uint32_t PackPixel(TColor Color, const TMasks& Masks) {
  return PackChannel(RedOf(Color), Masks[0]) | PackChannel(GreenOf(Color), Masks[1]) |
         PackChannel(BlueOf(Color), Masks[2]) | PackChannel(255, Masks[3]);
}

inline TMasks EffectiveMasks(const TBmpRecipe& Recipe) {
  if (Recipe.Masks) return *Recipe.Masks;
  return Recipe.BitCount == 16 ? Masks555 : Masks888;
}

inline std::uint8_t PaletteIndexOf(const TBmpRecipe& Recipe, TColor Color) {
  const auto Found = std::find(Recipe.Palette.begin(), Recipe.Palette.end(), Color);
  if (Found == Recipe.Palette.end()) throw std::invalid_argument("colour not in the palette");
  return static_cast<std::uint8_t>(Found - Recipe.Palette.begin());
}

// One row of picture row Y, packed and padded.
inline void PutRow(std::vector<std::uint8_t>& Out, const TBmpRecipe& Recipe, std::int32_t Y) {
  const std::size_t Start = Out.size();
  const std::size_t First = static_cast<std::size_t>(Y) * static_cast<std::size_t>(Recipe.Width);
  if (Recipe.BitCount <= 8) {
    int Filled = 0;  // bits used of the byte being packed, high bits first
    std::uint32_t Byte = 0;
    for (std::int32_t X = 0; X < Recipe.Width; ++X) {
      const std::uint8_t Index = !Recipe.Indices.empty()
                                     ? Recipe.Indices.at(First + X)
                                     : PaletteIndexOf(Recipe, Recipe.Pixels.at(First + X));
      Byte |= static_cast<std::uint32_t>(Index & ((1u << Recipe.BitCount) - 1))
              << (8 - Recipe.BitCount - Filled);
      Filled += Recipe.BitCount;
      if (Filled == 8) {
        PutU8(Out, Byte);
        Byte = 0;
        Filled = 0;
      }
    }
    if (Filled != 0) PutU8(Out, Byte);
  } else {
    const TMasks Masks = EffectiveMasks(Recipe);
    for (std::int32_t X = 0; X < Recipe.Width; ++X) {
      const TColor Color = Recipe.Pixels.at(First + X);
      if (Recipe.BitCount == 24) {
        PutU8(Out, BlueOf(Color));
        PutU8(Out, GreenOf(Color));
        PutU8(Out, RedOf(Color));
      } else if (Recipe.BitCount == 16) {
        PutU16(Out, PackPixel(Color, Masks));
      } else {
        const std::uint32_t Filler =
            Masks[3] == 0 ? static_cast<std::uint32_t>(Recipe.FillerByte) << 24 : 0;
        PutU32(Out, PackPixel(Color, Masks) | Filler);
      }
    }
  }
  while (Out.size() - Start < RowStride(Recipe.Width, Recipe.BitCount)) PutU8(Out, 0);
}

inline std::vector<std::uint8_t> PackPixels(const TBmpRecipe& Recipe) {
  std::vector<std::uint8_t> Out;
  Out.reserve(static_cast<std::size_t>(RowStride(Recipe.Width, Recipe.BitCount)) *
              static_cast<std::size_t>(Recipe.Height));
  for (std::int32_t Row = 0; Row < Recipe.Height; ++Row) {
    PutRow(Out, Recipe, Recipe.TopDown ? Row : Recipe.Height - 1 - Row);
  }
  return Out;
}

inline std::vector<std::uint8_t> WriteBmp(const TBmpRecipe& Recipe) {
  const bool Core = Recipe.HeaderSize == 12;
  const std::vector<std::uint8_t> PixelData = Recipe.RawPixels ? *Recipe.RawPixels : PackPixels(Recipe);
  const bool MasksAfter =
      Recipe.MasksAfterHeader.value_or(Recipe.HeaderSize == 40 && Recipe.Compression == BmpBitFields);
  const int EntryBytes = Recipe.PaletteEntryBytes.value_or(Core ? 3 : 4);
  const std::uint32_t HeadersEnd = 14 + Recipe.HeaderSize + (MasksAfter ? 12 : 0) +
                                   static_cast<std::uint32_t>(Recipe.Palette.size()) * EntryBytes;
  const std::uint32_t PixelsAt = HeadersEnd + Recipe.GapBeforePixels;
  const std::int32_t StatedHeight = Recipe.TopDown ? -Recipe.Height : Recipe.Height;
  const TMasks Masks = EffectiveMasks(Recipe);

  std::vector<std::uint8_t> Out;
  Out.reserve(PixelsAt + PixelData.size());
  // File header, 14 bytes:
  //   0 bfType "BM"  2 bfSize  6 bfReserved1, bfReserved2  10 bfOffBits
  const std::array<std::uint8_t, 2> Signature =
      Recipe.Signature.value_or(std::array<std::uint8_t, 2>{'B', 'M'});
  PutU8(Out, Signature[0]);
  PutU8(Out, Signature[1]);
  PutU32(Out, 0);  // bfSize, filled in at the end
  PutU32(Out, 0);  // bfReserved1, bfReserved2
  PutU32(Out, Recipe.OffBits.value_or(PixelsAt));

  const std::size_t InfoStart = Out.size();
  PutU32(Out, Recipe.HeaderSizeField.value_or(Recipe.HeaderSize));  // biSize
  if (Core) {
    // Core header, 12 bytes:
    //   0 bcSize  4 bcWidth (16)  6 bcHeight (16)  8 bcPlanes  10 bcBitCount
    PutU16(Out, static_cast<std::uint32_t>(Recipe.WidthField.value_or(Recipe.Width)));
    PutU16(Out, static_cast<std::uint32_t>(Recipe.HeightField.value_or(StatedHeight)));
    PutU16(Out, Recipe.Planes.value_or(1));
    PutU16(Out, Recipe.BitCountField.value_or(Recipe.BitCount));
  } else {
    // Information header, 40 bytes, then the longer headers' fields:
    //   0 biSize  4 biWidth  8 biHeight  12 biPlanes  14 biBitCount  16 biCompression
    //   20 biSizeImage  24 biXPelsPerMeter  28 biYPelsPerMeter  32 biClrUsed
    //   36 biClrImportant  40 red mask  44 green mask  48 blue mask  52 alpha mask
    //   56 colour space type ... (108 and 124 bytes: colour space and profile)
    PutU32(Out, static_cast<std::uint32_t>(Recipe.WidthField.value_or(Recipe.Width)));
    PutU32(Out, static_cast<std::uint32_t>(Recipe.HeightField.value_or(StatedHeight)));
    PutU16(Out, Recipe.Planes.value_or(1));
    PutU16(Out, Recipe.BitCountField.value_or(Recipe.BitCount));
    PutU32(Out, Recipe.CompressionField.value_or(Recipe.Compression));
    PutU32(Out, Recipe.SizeImage.value_or(static_cast<std::uint32_t>(PixelData.size())));
    PutU32(Out, 2835);  // biXPelsPerMeter: 72 dpi
    PutU32(Out, 2835);  // biYPelsPerMeter
    PutU32(Out, Recipe.ClrUsed.value_or(static_cast<std::uint32_t>(Recipe.Palette.size())));
    PutU32(Out, Recipe.ClrImportant.value_or(0));
    for (int Channel = 0; Channel < 4 && Out.size() - InfoStart + 4 <= Recipe.HeaderSize; ++Channel) {
      PutU32(Out, Masks[Channel]);
    }
    while (Out.size() - InfoStart < Recipe.HeaderSize) PutU8(Out, 0);
    if (MasksAfter) {
      for (int Channel = 0; Channel < 3; ++Channel) PutU32(Out, Masks[Channel]);
    }
  }

  for (const TColor Entry : Recipe.Palette) {
    PutU8(Out, BlueOf(Entry));
    PutU8(Out, GreenOf(Entry));
    PutU8(Out, RedOf(Entry));
    for (int Extra = 3; Extra < EntryBytes; ++Extra) PutU8(Out, 0);
  }
  Out.resize(Out.size() + Recipe.GapBeforePixels, 0);
  Out.insert(Out.end(), PixelData.begin(), PixelData.end());
  PutAt32(Out, 2, Recipe.FileSize.value_or(static_cast<std::uint32_t>(Out.size())));
  return Out;
}

// A bottom-up BI_RGB picture of 16, 24 or 32 bits.
inline std::vector<std::uint8_t> WriteBmpDirect(std::uint16_t BitCount, std::int32_t Width,
                                                std::int32_t Height,
                                                std::vector<TColor> TopDownPixels) {
  TBmpRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.BitCount = BitCount;
  Recipe.Pixels = std::move(TopDownPixels);
  return WriteBmp(Recipe);
}
inline std::vector<std::uint8_t> WriteBmp24(std::int32_t Width, std::int32_t Height,
                                            std::vector<TColor> TopDownPixels) {
  return WriteBmpDirect(24, Width, Height, std::move(TopDownPixels));
}
inline std::vector<std::uint8_t> WriteBmp32(std::int32_t Width, std::int32_t Height,
                                            std::vector<TColor> TopDownPixels) {
  return WriteBmpDirect(32, Width, Height, std::move(TopDownPixels));
}

inline std::vector<std::uint8_t> WriteBmp8(std::int32_t Width, std::int32_t Height,
                                           std::vector<TColor> Palette,
                                           std::vector<std::uint8_t> TopDownIndices) {
  TBmpRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.BitCount = 8;
  Recipe.Palette = std::move(Palette);
  Recipe.Indices = std::move(TopDownIndices);
  return WriteBmp(Recipe);
}

// An RLE8 or RLE4 stream, one op at a time. Counts are in pixels.
class TRleStream {
public:
  explicit TRleStream(int BitCount) : FBitCount(BitCount) {}

  // Count pixels of Value. In RLE4 the byte's two nibbles alternate, high first.
  TRleStream& Run(int Count, std::uint8_t Value) {
    PutU8(FBytes, static_cast<std::uint32_t>(Count));
    PutU8(FBytes, Value);
    return *this;
  }
  // 3 to 255 pixels given one by one (indices); padded to a 16-bit boundary.
  TRleStream& Absolute(const std::vector<std::uint8_t>& Indices) {
    PutU8(FBytes, 0);
    PutU8(FBytes, static_cast<std::uint32_t>(Indices.size()));
    const std::size_t Start = FBytes.size();
    if (FBitCount == 8) {
      FBytes.insert(FBytes.end(), Indices.begin(), Indices.end());
    } else {
      for (std::size_t I = 0; I < Indices.size(); I += 2) {
        const std::uint32_t Low = I + 1 < Indices.size() ? (Indices[I + 1] & 0xF) : 0;
        PutU8(FBytes, static_cast<std::uint32_t>(Indices[I] & 0xF) << 4 | Low);
      }
    }
    if ((FBytes.size() - Start) % 2 != 0) PutU8(FBytes, 0);
    return *this;
  }
  TRleStream& EndOfLine() { return Escape(0); }
  TRleStream& EndOfBitmap() { return Escape(1); }
  // Moves Right pixels to the right and Up rows on in the file's row order.
  TRleStream& Delta(int Right, int Up) {
    Escape(2);
    PutU8(FBytes, static_cast<std::uint32_t>(Right));
    PutU8(FBytes, static_cast<std::uint32_t>(Up));
    return *this;
  }
  TRleStream& Raw(const std::vector<std::uint8_t>& Bytes) {
    FBytes.insert(FBytes.end(), Bytes.begin(), Bytes.end());
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

private:
  TRleStream& Escape(std::uint8_t Code) {
    PutU8(FBytes, 0);
    PutU8(FBytes, Code);
    return *this;
  }

  int FBitCount;
  std::vector<std::uint8_t> FBytes;
};

// A whole picture of indices (top row first) as an RLE stream in the file's
// bottom-up row order: runs of equal indices, absolute runs for the rest,
// an end-of-line after each row and an end-of-bitmap at the end.
inline std::vector<std::uint8_t> EncodeRle(int BitCount, std::int32_t Width, std::int32_t Height,
                                           const std::vector<std::uint8_t>& TopDownIndices) {
  TRleStream Stream(BitCount);
  for (std::int32_t Row = Height - 1; Row >= 0; --Row) {
    const std::uint8_t* Line = TopDownIndices.data() + static_cast<std::size_t>(Row) * Width;
    std::int32_t X = 0;
    while (X < Width) {
      std::int32_t Same = 1;
      while (X + Same < Width && Same < 255 && Line[X + Same] == Line[X]) ++Same;
      if (Same >= 3 || Width - X < 3) {
        const std::uint8_t Value =
            BitCount == 8 ? Line[X] : static_cast<std::uint8_t>((Line[X] & 0xF) * 0x11);
        Stream.Run(Same, Value);
        X += Same;
        continue;
      }
      // Take pixels until a run of three begins or 255 are gathered.
      std::int32_t Count = 0;
      while (X + Count < Width && Count < 255 &&
             !(X + Count + 2 < Width && Line[X + Count] == Line[X + Count + 1] &&
               Line[X + Count] == Line[X + Count + 2])) {
        ++Count;
      }
      if (Count < 3) {
        for (std::int32_t I = 0; I < Count; ++I) {
          const std::uint8_t Index = Line[X + I];
          Stream.Run(1, BitCount == 8 ? Index : static_cast<std::uint8_t>((Index & 0xF) * 0x11));
        }
      } else {
        Stream.Absolute(std::vector<std::uint8_t>(Line + X, Line + X + Count));
      }
      X += Count;
    }
    if (Row > 0) Stream.EndOfLine();
  }
  Stream.EndOfBitmap();
  return Stream.Bytes();
}

}  // namespace BmpWriter
