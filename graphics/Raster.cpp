#include "graphics/Raster.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "graphics/Errors.h"

namespace {

// The block of the last picture-sized raster freed on a thread, kept for the
// next raster made there: a batch reads picture after picture of one size,
// and a block the heap hands back to the system (as it does every large one
// where its limits are set, as Dask's workers set them) is faulted in and
// zeroed again page by page for the next. A 640 x 480 JPEG's read took 80 %
// longer so (measured). Blocks below the heap's own threshold for handing
// back it keeps anyway, and those above some pictures' worth are not held
// beyond their picture.
constexpr std::uint64_t FewestKept = std::uint64_t{128} << 10;
constexpr std::uint64_t MostKept = std::uint64_t{16} << 20;

// Trivially destroyed, so that a raster freed while the thread ends, after
// the spare is gone, can still ask.
thread_local bool SpareGone = false;

struct TSpare {
  std::uint8_t* Pixels = nullptr;
  std::uint64_t Bytes = 0;
  ~TSpare() {
    std::free(Pixels);
    SpareGone = true;
  }
};
thread_local TSpare Spare;

// The spare block for Bytes, if it is of that size or a little more.
std::uint8_t* TakeSpare(std::uint64_t Bytes, std::uint64_t& Held) noexcept {
  if (SpareGone || Spare.Pixels == nullptr || Spare.Bytes < Bytes || Spare.Bytes - Bytes > Bytes / 4) return nullptr;
  Held = Spare.Bytes;
  Spare.Bytes = 0;
  return std::exchange(Spare.Pixels, nullptr);
}

}  // namespace

void TRasterBlockFree::operator()(std::uint8_t* Pixels) const noexcept {
  if (Bytes < FewestKept || Bytes > MostKept || SpareGone) {
    std::free(Pixels);
    return;
  }
  std::free(Spare.Pixels);
  Spare.Pixels = Pixels;
  Spare.Bytes = Bytes;
}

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
    // The spare is cleared at memory's speed, faster than its pages would
    // fault in afresh. calloc hands out fresh, already zeroed pages for large
    // blocks, so the zero fill costs nothing until a pixel is written; a
    // block the heap hands back again (a small picture's, one after another)
    // it clears byte by byte, which a decoder that writes every row need not
    // wait for.
    std::uint64_t Held = Bytes;
    if (std::uint8_t* Kept = TakeSpare(Bytes, Held); Kept != nullptr) {
      Raster.FPixels = {Kept, TRasterBlockFree{Held}};
      if (Zeroed) std::memset(Kept, 0, Bytes);
    } else {
      void* Block = Zeroed ? std::calloc(Bytes, 1) : std::malloc(Bytes);
      Raster.FPixels = {static_cast<std::uint8_t*>(Block), TRasterBlockFree{Bytes}};
      if (!Raster.FPixels) RaiseSystemError(ENOMEM);
      // A large picture is written once from start to end.
      AdviseHugePages(Raster.FPixels.get(), Bytes);
    }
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
