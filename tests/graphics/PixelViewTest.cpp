// A view reads every pixel as the raster it looks at reads it, whatever the
// raster's form, and packed R, G, B bytes as the same colours.
#include "graphics/PixelView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int Width = 5, Height = 3;

// Gives each pixel its own word with an alpha that varies too, so alpha leaking into a key shows
// up. At (4, 2) alpha is 0x42, red 160, green 140 and blue 11.
std::uint32_t ArgbAt(int X, int Y) {
  return static_cast<std::uint32_t>(0x10 * X + Y) << 24 | static_cast<std::uint32_t>(40 * X) << 16 |
         static_cast<std::uint32_t>(70 * Y) << 8 | static_cast<std::uint32_t>(X * Y + 3);
}

// The indexed form gives every pixel a palette entry of its own, index Y * Width + X, so (2, 1)
// uses entry 7 and a wrong index reads as a wrong colour.
TRaster RasterOf(TPixelFormat Format) {
  TRaster Raster = TRaster::Allocate(Format, Width, Height);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      if (Format == TPixelFormat::Indexed8) {
        Raster.Line(Y)[X] = static_cast<std::uint8_t>(Y * Width + X);
        Raster.Palette()[static_cast<std::size_t>(Y * Width + X)] = ArgbAt(X, Y);
      } else {
        const std::uint32_t Argb = ArgbAt(X, Y);
        std::memcpy(Raster.Line(Y) + 4 * X, &Argb, sizeof Argb);
      }
    }
  }
  return Raster;
}

// Pixel and ForEachKey (from column 1) against the raster's own pixels.
void ExpectReadsAs(const TPixelView& View, const TRaster& Raster) {
  ASSERT_EQ(View.Width(), Raster.Width());
  ASSERT_EQ(View.Height(), Raster.Height());
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) EXPECT_EQ(View.Pixel(X, Y), Raster.Pixel(X, Y)) << X << "," << Y;
    std::vector<TColor> Row;
    // Starts at column 1 for four pixels, so a view that ignores the start column fails. The
    // callback's index counts from 0 within the run, which is why Row[X - 1] is column X below.
    View.ForEachKey(Y, 1, Width - 1, [&](int I, std::uint32_t Key) {
      EXPECT_EQ(I, static_cast<int>(Row.size()));
      Row.push_back(ColorFromArgb(Key));
      EXPECT_EQ(Key >> 24, 0u) << "alpha is no part of a colour";
    });
    // Fatal on purpose: the next loop indexes Row and would run past its end if keys were missing.
    ASSERT_EQ(Row.size(), static_cast<std::size_t>(Width - 1));
    for (int X = 1; X < Width; ++X) EXPECT_EQ(Row[static_cast<std::size_t>(X - 1)], Raster.Pixel(X, Y));
  }
  EXPECT_EQ(View.Pixel(-1, 0), InvalidColor);
  EXPECT_EQ(View.Pixel(0, Height), InvalidColor);
}

TEST(PixelView, ReadsEachRasterFormAsTheRasterDoes) {
  for (const TPixelFormat Format : {TPixelFormat::Rgb32, TPixelFormat::Argb32, TPixelFormat::Indexed8}) {
    SCOPED_TRACE(static_cast<int>(Format));
    const TRaster Raster = RasterOf(Format);
    // The first argument converts to a view, the second stays the raster it is checked against.
    ExpectReadsAs(Raster, Raster);
  }
}

TEST(PixelView, ReadsPackedRgbBytesInPlaceWithTheirStride) {
  const TRaster Raster = RasterOf(TPixelFormat::Rgb32);
  constexpr int Stride = 3 * Width + 2;  // two bytes of padding after each row
  // Rows are 17 bytes apart for 15 bytes of pixels, so (2, 1) starts at byte 23. A reader that
  // ignored the stride would pick up 0xEE padding.
  std::vector<std::uint8_t> Bytes(Stride * Height, 0xEE);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const TColor Color = Raster.Pixel(X, Y);
      std::uint8_t* Pixel = &Bytes[static_cast<std::size_t>(Y * Stride + 3 * X)];
      Pixel[0] = static_cast<std::uint8_t>(RedOf(Color));
      Pixel[1] = static_cast<std::uint8_t>(GreenOf(Color));
      Pixel[2] = static_cast<std::uint8_t>(BlueOf(Color));
    }
  }
  ExpectReadsAs(TPixelView::OfRgbBytes(Bytes.data(), Width, Height, Stride), Raster);
  // A null pointer is accepted with a width of 0, and the view is empty although its height is 4.
  EXPECT_TRUE(TPixelView::OfRgbBytes(nullptr, 0, 4, 0).Empty());
}

}  // namespace
