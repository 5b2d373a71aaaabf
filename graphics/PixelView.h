#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/Raster.h"
#include "graphics/TColor.h"

// Pixels read where they lie, without a copy: a raster's, in whichever form
// it holds them, or rows of packed R, G, B bytes that another program (an
// array handed over from Python) keeps. The readings are written over this,
// so that pixels in memory are read as a decoded file's are, without first
// being turned into a raster of the picture's whole size. A view keeps
// nothing alive: what it looks at must outlive it.
class TPixelView {
public:
  TPixelView() = default;  // empty: 0 x 0
  // Every raster is a view of itself.
  TPixelView(const TRaster& Raster) noexcept
      : FBits(Raster.Bits()), FPalette(Raster.Palette().data()), FWidth(Raster.Width()), FHeight(Raster.Height()),
        FStride(Raster.Stride()), FLayout(Raster.Format() == TPixelFormat::Indexed8 ? TLayout::Indexed : TLayout::Words) {}
  // Height rows of Width pixels, each 3 bytes R, G, B, rows Stride bytes
  // apart. Width and Height must not be negative, nor Stride below 3 * Width.
  static TPixelView OfRgbBytes(const std::uint8_t* Rgb, int Width, int Height, std::ptrdiff_t Stride) noexcept {
    TPixelView View;
    View.FBits = Rgb;
    View.FWidth = Width;
    View.FHeight = Height;
    View.FStride = Stride;
    View.FLayout = TLayout::RgbBytes;
    return View;
  }

  bool Empty() const noexcept { return FWidth == 0 || FHeight == 0; }
  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }

  // As TRaster::Pixel: 0x00BBGGRR for a point inside, InvalidColor outside.
  TColor Pixel(int X, int Y) const noexcept {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return InvalidColor;
    return ColorFromArgb(KeyAt(Line(Y), X));
  }

  // Visit(I, Key) for the Count pixels of row Y from X (all on the picture),
  // I from 0, Key the pixel's 0x00RRGGBB: the passes over every pixel read
  // rows this way, the form decided once a row rather than once a pixel.
  template <class TVisit>
  void ForEachKey(int Y, int X, int Count, TVisit&& Visit) const {
    const std::uint8_t* Row = Line(Y);
    switch (FLayout) {
      case TLayout::Words:
        for (int I = 0; I < Count; ++I) Visit(I, WordKey(Row + std::ptrdiff_t{X + I} * 4));
        return;
      case TLayout::Indexed:
        for (int I = 0; I < Count; ++I) Visit(I, FPalette[Row[X + I]] & 0x00FFFFFFu);
        return;
      case TLayout::RgbBytes:
        for (int I = 0; I < Count; ++I) Visit(I, BytesKey(Row + std::ptrdiff_t{X + I} * 3));
        return;
    }
  }

private:
  enum class TLayout { Words, Indexed, RgbBytes };

  const std::uint8_t* Line(int Y) const noexcept { return FBits + Y * FStride; }

  // A raster word is 0xAARRGGBB; alpha is not part of a colour.
  static std::uint32_t WordKey(const std::uint8_t* Word) noexcept {
    std::uint32_t Value;
    std::memcpy(&Value, Word, sizeof Value);
    return Value & 0x00FFFFFFu;
  }
  static std::uint32_t BytesKey(const std::uint8_t* Rgb) noexcept {
    return std::uint32_t{Rgb[0]} << 16 | std::uint32_t{Rgb[1]} << 8 | Rgb[2];
  }
  std::uint32_t KeyAt(const std::uint8_t* Row, int X) const noexcept {
    switch (FLayout) {
      case TLayout::Words: return WordKey(Row + std::ptrdiff_t{X} * 4);
      case TLayout::Indexed: return FPalette[Row[X]] & 0x00FFFFFFu;
      case TLayout::RgbBytes: return BytesKey(Row + std::ptrdiff_t{X} * 3);
    }
    return 0;
  }

  const std::uint8_t* FBits = nullptr;
  const std::uint32_t* FPalette = nullptr;  // Indexed: 0xFFRRGGBB entries
  int FWidth = 0;
  int FHeight = 0;
  std::ptrdiff_t FStride = 0;
  TLayout FLayout = TLayout::Words;
};
