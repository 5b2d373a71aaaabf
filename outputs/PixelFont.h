#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The small bitmap font the preview and the series plot print their legends
// with: 5 x 7 glyphs for the digits, '-', '.', ',', '°', the capitals of
// "°C", "°F", "MEAN", "MIN", "MAX", "TIME S" and the space, one blank column
// between characters. A character it lacks prints as a space. Text is UTF-8.
namespace PixelFont {

inline constexpr int GlyphWidth = 5;
inline constexpr int GlyphHeight = 7;

// Text drawn at Scale screen pixels per font pixel: Width x Height ink flags,
// row by row, 1 for ink.
struct TText {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Ink;

  bool At(int X, int Y) const { return Ink[static_cast<std::size_t>(Y) * Width + X] != 0; }
};

TText Render(std::string_view Utf8, int Scale);

}  // namespace PixelFont
