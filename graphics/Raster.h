#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/TColor.h"

// How a raster holds its pixels. Each form is one a display surface can show
// in place, without a copy.
enum class TPixelFormat {
  Rgb32,     // one 0xFFRRGGBB word per pixel
  Argb32,    // one 0xAARRGGBB word per pixel, straight (not premultiplied) alpha
  Indexed8,  // one byte per pixel, an index into the 256-entry palette
};

// The largest pixel buffer a picture may have. A file that states a larger
// picture is refused as the system refuses an impossible bitmap.
inline constexpr std::uint64_t MaxPixelBytes = std::uint64_t{1} << 30;

// Advice that a large buffer about to be written from start to end be backed
// by huge pages: faulting it in by 2 MiB instead of 4 KiB pages takes about two
// thirds off the first pass over it. Nothing changes where the system has none,
// or for a buffer too small to be worth it.
void AdviseHugePages(void* Memory, std::uint64_t Bytes) noexcept;

// How a raster's block of pixels is let go of (Raster.cpp).
struct TRasterBlockFree {
  std::uint64_t Bytes = 0;  // of the block, which may be more than the pixels'
  void operator()(std::uint8_t* Pixels) const noexcept;
};

// A picture's decoded pixels: rows top to bottom, each row Stride bytes apart.
// A new raster's pixel bytes are all zero.
class TRaster {
public:
  TRaster() = default;  // empty: 0 x 0

  // Raises EPictureTooLarge (an EOSError, out of memory) when the buffer would
  // exceed MaxPixelBytes, and EOSError when it cannot be had. Width and Height
  // must not be negative.
  static TRaster Allocate(TPixelFormat Format, std::int64_t Width, std::int64_t Height);
  // The same with the pixel bytes left as the memory held them, for a
  // decoder that writes every row before the raster is read.
  static TRaster AllocateUnfilled(TPixelFormat Format, std::int64_t Width, std::int64_t Height);
  // Raises EPictureTooLarge where Allocate would, without allocating.
  static void CheckSize(TPixelFormat Format, std::int64_t Width, std::int64_t Height);

  bool Empty() const noexcept { return FWidth == 0 || FHeight == 0; }
  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  TPixelFormat Format() const noexcept { return FFormat; }
  std::ptrdiff_t Stride() const noexcept { return FStride; }

  std::uint8_t* Line(int Y) noexcept { return FPixels.get() + Y * FStride; }
  const std::uint8_t* Line(int Y) const noexcept { return FPixels.get() + Y * FStride; }
  const std::uint8_t* Bits() const noexcept { return FPixels.get(); }

  // Indexed8 only: 0xFFRRGGBB entries. Entries the file did not give are black.
  std::array<std::uint32_t, 256>& Palette() noexcept { return FPalette; }
  const std::array<std::uint32_t, 256>& Palette() const noexcept { return FPalette; }

  // 0x00BBGGRR for a point inside; InvalidColor for any point outside. Alpha
  // is not part of the answer.
  TColor Pixel(int X, int Y) const noexcept;

private:
  static TRaster Make(TPixelFormat Format, std::int64_t Width, std::int64_t Height, bool Zeroed);

  std::unique_ptr<std::uint8_t[], TRasterBlockFree> FPixels;
  int FWidth = 0;
  int FHeight = 0;
  std::ptrdiff_t FStride = 0;
  TPixelFormat FFormat = TPixelFormat::Rgb32;
  std::array<std::uint32_t, 256> FPalette{};
};
