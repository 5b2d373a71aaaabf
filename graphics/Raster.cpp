#include "graphics/Raster.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/Errors.h"

void TRaster::FreeDeleter::operator()(std::uint8_t* Pixels) const noexcept { std::free(Pixels); }

void AdviseHugePages(void* Memory, std::uint64_t Bytes) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uint64_t Worthwhile = std::uint64_t{8} << 20;
  if (Bytes < Worthwhile) return;
  const auto Page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto Start = reinterpret_cast<std::uintptr_t>(Memory);
  const std::uintptr_t Aligned = (Start + Page - 1) / Page * Page;
  ::madvise(reinterpret_cast<void*>(Aligned), Bytes - (Aligned - Start), MADV_HUGEPAGE);
#else
  (void)Memory;
  (void)Bytes;
#endif
}

namespace {

std::uint64_t BytesPerPixelOf(TPixelFormat Format) { return Format == TPixelFormat::Indexed8 ? 1 : 4; }

// Rows of an indexed raster are padded to whole words so a display surface
// can take them as they are.
std::uint64_t StrideOf(TPixelFormat Format, std::int64_t Width) {
  return (static_cast<std::uint64_t>(Width) * BytesPerPixelOf(Format) + 3) / 4 * 4;
}

}  // namespace

void TRaster::CheckSize(TPixelFormat Format, std::int64_t Width, std::int64_t Height) {
  const std::uint64_t Stride = StrideOf(Format, Width);
  if (Width < 0 || Height < 0 || Width > INT32_MAX || Height > INT32_MAX ||
      (Height != 0 && Stride > MaxPixelBytes / static_cast<std::uint64_t>(Height))) {
    RaisePictureTooLarge(Width, Height, BytesPerPixelOf(Format), MaxPixelBytes);
  }
}

TRaster TRaster::Allocate(TPixelFormat Format, std::int64_t Width, std::int64_t Height) {
  return Make(Format, Width, Height, true);
}

TRaster TRaster::AllocateUnfilled(TPixelFormat Format, std::int64_t Width, std::int64_t Height) {
  return Make(Format, Width, Height, false);
}

TRaster TRaster::Make(TPixelFormat Format, std::int64_t Width, std::int64_t Height, bool Zeroed) {
  CheckSize(Format, Width, Height);
  const std::uint64_t Stride = StrideOf(Format, Width);
  TRaster Raster;
  const std::uint64_t Bytes = Stride * static_cast<std::uint64_t>(Height);
  if (Bytes != 0) {
    // calloc hands out fresh, already zeroed pages for large blocks, so the
    // zero fill costs nothing until a pixel is written; a block the heap
    // hands back again (a small picture's, one after another) it clears
    // byte by byte, which a decoder that writes every row need not wait for.
    Raster.FPixels.reset(static_cast<std::uint8_t*>(Zeroed ? std::calloc(Bytes, 1) : std::malloc(Bytes)));
    if (!Raster.FPixels) RaiseSystemError(ENOMEM);
    // A large picture is written once from start to end.
    AdviseHugePages(Raster.FPixels.get(), Bytes);
  }
  Raster.FWidth = static_cast<int>(Width);
  Raster.FHeight = static_cast<int>(Height);
  Raster.FStride = static_cast<std::ptrdiff_t>(Stride);
  Raster.FFormat = Format;
  Raster.FPalette.fill(0xFF000000u);
  return Raster;
}

TColor TRaster::Pixel(int X, int Y) const noexcept {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return InvalidColor;
  const std::uint8_t* Row = Line(Y);
  std::uint32_t Argb;
  if (FFormat == TPixelFormat::Indexed8) {
    Argb = FPalette[Row[X]];
  } else {
    std::memcpy(&Argb, Row + std::ptrdiff_t{X} * 4, sizeof Argb);
  }
  return ColorFromArgb(Argb);
}
