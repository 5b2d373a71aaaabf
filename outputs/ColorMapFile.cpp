/*
 * Writes a 24-bit BMP in which each entry of Rows becomes one full-width line of a single colour.
 * The size is checked first, then the header is built in memory, and the pixels go out in large
 * blocks through a TAtomicFile. An exception before Commit therefore leaves the target as it was.
 */
#include "outputs/ColorMapFile.h"

#include <cstdint>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/Raster.h"
#include "outputs/AtomicFile.h"

namespace {

// Low byte first; the cast drops the bits above 16, which Put32 relies on: 0x00012345 becomes 45
// 23 01 00.
void Put16(std::uint8_t* At, std::uint32_t Value) {
  At[0] = static_cast<std::uint8_t>(Value);
  At[1] = static_cast<std::uint8_t>(Value >> 8);
}

void Put32(std::uint8_t* At, std::uint32_t Value) {
  Put16(At, Value);
  Put16(At + 2, Value >> 16);
}

}  // namespace

void WriteColorMapBmp(const std::string& Path, std::span<const TColor> Rows, int Width) {
  // The reader holds a bitmap as 32-bit pixels, within MaxPixelBytes.
  if (Rows.empty() || Width < 2 ||
      static_cast<std::uint64_t>(Width) * Rows.size() * 4 > MaxPixelBytes) {
    // Thrown before the TAtomicFile exists, so a refused map creates no temporary.
    throw EInvalidOperation("A colour map of " + std::to_string(Rows.size()) + " rows and " +
                            std::to_string(Width) + " columns cannot be written");
  }
  const std::uint32_t Height = static_cast<std::uint32_t>(Rows.size());
  // BMP rows are padded to a multiple of 4 bytes: a Width of 5 has 15 colour bytes and a Stride of
  // 16. Stride never exceeds Width * 4, so the check above bounds PixelBytes too.
  const std::uint32_t Stride = (static_cast<std::uint32_t>(Width) * 3 + 3) / 4 * 4;
  const std::uint32_t PixelBytes = Stride * Height;
  constexpr std::uint32_t Offset = 14 + 40;

  // Fields not set below, such as the reserved words and palette counts, stay zero.
  std::uint8_t Header[Offset] = {};
  Header[0] = 'B';
  Header[1] = 'M';
  Put32(Header + 2, Offset + PixelBytes);                   // bfSize
  Put32(Header + 10, Offset);                               // bfOffBits
  std::uint8_t* Info = Header + 14;
  Put32(Info + 0, 40);                                      // biSize
  Put32(Info + 4, static_cast<std::uint32_t>(Width));       // biWidth
  Put32(Info + 8, Height);                                  // biHeight > 0: bottom-up
  Put16(Info + 12, 1);                                      // biPlanes
  Put16(Info + 14, 24);                                     // biBitCount
  Put32(Info + 16, 0);                                      // biCompression: BI_RGB
  Put32(Info + 20, PixelBytes);                             // biSizeImage
  Put32(Info + 24, 2835);                                   // 72 dpi
  Put32(Info + 28, 2835);

  TAtomicFile File(Path);
  File.Write(Header, sizeof Header);
  constexpr std::size_t Chunk = std::size_t{1} << 20;
  std::vector<std::uint8_t> Buffer;
  // A row is added only while the buffer is below Chunk, so it never outgrows this.
  Buffer.reserve(Chunk + Stride);
  for (std::uint32_t Stored = 0; Stored < Height; ++Stored) {
    // Bottom row first: with a Height of 3, Stored 0 takes Rows[2].
    const TColor Color = Rows[Height - 1 - Stored];
    const std::size_t Start = Buffer.size();
    Buffer.resize(Start + Stride, 0);  // the padding stays zero
    for (int X = 0; X < Width; ++X) {
      Buffer[Start + 3 * X] = static_cast<std::uint8_t>(BlueOf(Color));
      Buffer[Start + 3 * X + 1] = static_cast<std::uint8_t>(GreenOf(Color));
      Buffer[Start + 3 * X + 2] = static_cast<std::uint8_t>(RedOf(Color));
    }
    if (Buffer.size() >= Chunk) {
      File.Write(Buffer.data(), Buffer.size());
      Buffer.clear();
    }
  }
  // What is left after the last full block, possibly nothing, which Write accepts.
  File.Write(Buffer.data(), Buffer.size());
  File.Commit();
}
