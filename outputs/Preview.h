#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "graphics/PixelBox.h"
#include "graphics/Raster.h"

// A PNG (8-bit RGB) to look at instead of reading numbers: the picture on the
// left, its temperature grid in grey beside it, hot white (High 255) down to
// cold black (Low 0), values past either end as that end, no reading (NaN)
// magenta; right of it a legend strip running from High at its top to Low at
// its bottom, labelled with both values ("37.00 °C", two decimals) in a small
// built-in font scaled 2x. Picture must be Width x Height, Values row-major
// Width x Height of them (else EInvalidOperation). Written whole or not at
// all (TAtomicFile): a failure raises EFCreateError naming Path.
void WritePreviewPng(const std::string& Path, const TRaster& Picture, std::span<const float> Values, int Width,
                     int Height, double Low, double High, const std::string& Unit /* "°C" or "°F" */);

// Where things are in the preview, for its readers and tests.
struct TPreviewLayout {
  int Width = 0;  // the whole PNG
  int Height = 0;
  TPixelBox Picture, Grid, Strip, HighLabel, LowLabel;
};

inline constexpr int PreviewMargin = 8;          // around and between the parts
inline constexpr int PreviewStripWidth = 16;
inline constexpr int PreviewTextScale = 2;       // screen pixels per font pixel
inline constexpr std::uint32_t PreviewBackground = 0x282830;  // 0xRRGGBB
inline constexpr std::uint32_t PreviewInk = 0xF0F0F0;
inline constexpr std::uint32_t PreviewNoReading = 0xFF00FF;

TPreviewLayout PreviewLayout(int Width, int Height, const std::string& HighText, const std::string& LowText);

// A legend end's text: Value with two decimals, a space, Unit.
std::string PreviewLabel(double Value, const std::string& Unit);

// The grey level 0..255 of a reading: round(255 (Value - Low) / (High - Low)),
// held to 0..255; 128 for every reading when High equals Low.
int PreviewGrey(float Value, double Low, double High);
