// A raster's block: the last one freed on a thread is handed to the next
// raster of about its size made there, which must not tell.
#include "graphics/Raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// A raster whose every byte is 0xAB.
TRaster Scribbled(int Width, int Height) {
  TRaster Raster = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  std::memset(Raster.Line(0), 0xAB, static_cast<std::size_t>(Raster.Stride()) * Height);
  return Raster;
}

bool AllZero(const TRaster& Raster) {
  const std::size_t Bytes = static_cast<std::size_t>(Raster.Stride()) * Raster.Height();
  for (std::size_t At = 0; At < Bytes; ++At) {
    if (Raster.Bits()[At] != 0) return false;
  }
  return true;
}

TEST(Raster, ANewRasterIsAllZeroWhereverItsBlockCameFrom) {
  // Sizes about one block's: the same, a little smaller, a little larger,
  // far smaller; and an indexed raster in a colour raster's block.
  struct TCase {
    TPixelFormat Format;
    int Width;
    int Height;
  };
  const TCase Cases[] = {{TPixelFormat::Rgb32, 640, 480},   {TPixelFormat::Rgb32, 600, 480},
                         {TPixelFormat::Rgb32, 700, 480},   {TPixelFormat::Rgb32, 64, 48},
                         {TPixelFormat::Indexed8, 2560, 480}, {TPixelFormat::Argb32, 640, 480}};
  for (const TCase& Case : Cases) {
    const std::uint8_t* Before = nullptr;
    {
      const TRaster Old = Scribbled(640, 480);
      Before = Old.Bits();
    }
    const TRaster Made = TRaster::Allocate(Case.Format, Case.Width, Case.Height);
    EXPECT_EQ(Made.Width(), Case.Width);
    EXPECT_EQ(Made.Height(), Case.Height);
    EXPECT_TRUE(AllZero(Made)) << Case.Width << " x " << Case.Height
                               << (Made.Bits() == Before ? ", the block kept" : "");
  }
}

TEST(Raster, BlocksFreedOnOtherThreadsAndAsThreadsEndAreFreedOnce) {
  // Made on one thread and freed on another, and a raster that outlives its
  // thread's spare block: each block is freed once (the sanitizers' run
  // finds a double free or a leak), and a raster made after them is clean.
  TRaster Moved = Scribbled(640, 480);
  std::thread([&Moved] {
    const TRaster Here = Scribbled(640, 480);
    const TRaster Taken = std::move(Moved);
  }).join();
  std::thread([] {
    // Made before the thread's spare, so undone after it as the thread ends.
    thread_local TRaster Late;
    Late = Scribbled(640, 480);
    const TRaster Here = Scribbled(640, 480);
    EXPECT_FALSE(AllZero(Late));
  }).join();
  EXPECT_TRUE(AllZero(TRaster::Allocate(TPixelFormat::Rgb32, 640, 480)));
}

}  // namespace
