#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "graphics/BmpHeaders.h"
#include "graphics/ByteReader.h"

// Pieces of a device-independent bitmap, for readers that meet one without a
// BMP file around it (an icon's images).

// Reads the 40-byte information header's fields, in the order of the layout
// comment on TBmpInfoHeader.
[[nodiscard]] inline bool ReadBmpInfoHeader(TByteReader& Reader, TBmpInfoHeader& Header) noexcept {
  return Reader.ReadU32(Header.Size) && Reader.ReadS32(Header.Width) &&
         Reader.ReadS32(Header.Height) && Reader.ReadU16(Header.Planes) &&
         Reader.ReadU16(Header.BitCount) && Reader.ReadU32(Header.Compression) &&
         Reader.ReadU32(Header.SizeImage) && Reader.ReadS32(Header.XPelsPerMeter) &&
         Reader.ReadS32(Header.YPelsPerMeter) && Reader.ReadU32(Header.ClrUsed) &&
         Reader.ReadU32(Header.ClrImportant);
}

// The entries of a colour table: as many as ClrUsed states, or where it
// states none (0) the 2^BitCount an index can reach; none above 8 bits.
inline std::uint64_t DibPaletteEntryCount(int BitCount, std::uint32_t ClrUsed) noexcept {
  if (ClrUsed != 0) return ClrUsed;
  return BitCount <= 8 ? std::uint64_t{1} << BitCount : 0;
}

// A colour table of EntryBytes-byte entries (B, G, R[, 0]) as 0xFFRRGGBB;
// entries the table does not give are black, entries past the 256 an index
// can reach are not looked at.
inline void UnpackBmpColorTable(std::span<const std::uint8_t> Table, std::size_t EntryBytes,
                                std::array<std::uint32_t, 256>& Palette) noexcept {
  Palette.fill(0xFF000000u);
  const std::size_t Kept = std::min<std::size_t>(Table.size() / EntryBytes, Palette.size());
  for (std::size_t Index = 0; Index < Kept; ++Index) {
    const std::uint8_t* Entry = Table.data() + Index * EntryBytes;
    Palette[Index] = 0xFF000000u | static_cast<std::uint32_t>(Entry[2]) << 16 |
                     static_cast<std::uint32_t>(Entry[1]) << 8 | Entry[0];
  }
}
