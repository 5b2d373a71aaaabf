/*
 * Turns UTF-8 text into a grid of ink flags using a built-in 5 x 7 font. Render decodes the bytes
 * to code points, looks each one up in the glyph table, and enlarges every set font pixel to a
 * Scale x Scale square. Characters without a glyph still take up a full cell, so the width depends
 * only on the number of characters and the scale.
 */
#include "outputs/PixelFont.h"

#include <array>
#include <string>

namespace PixelFont {

namespace {

// Each glyph row is 5 bits, the leftmost pixel in the highest bit.
struct TGlyph {
  char32_t Character;
  std::array<std::uint8_t, GlyphHeight> Rows;
};

// Rows run from top to bottom. GlyphOf searches the table in order and compares exactly, so small
// letters do not find the capitals.
constexpr TGlyph Glyphs[] = {
    {U'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {U'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {U'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {U'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {U'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {U'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {U'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {U'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {U'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {U'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {U'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {U'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {U'\u00B0', {0b01100, 0b10010, 0b10010, 0b01100, 0b00000, 0b00000, 0b00000}},
    {U'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {U'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    // The series plot's legend and axes.
    {U'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {U'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {U'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {U'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {U'N', {0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001, 0b10001}},
    {U'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {U'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {U'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {U',', {0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000}},
};

constexpr TGlyph Blank = {U' ', {}};

const TGlyph& GlyphOf(char32_t Character) {
  for (const TGlyph& Glyph : Glyphs) {
    if (Glyph.Character == Character) return Glyph;
  }
  return Blank;
}

// The characters of UTF-8 text; a broken sequence is one U+FFFD per byte,
// which prints as a space.
std::u32string Decode(std::string_view Utf8) {
  std::u32string Characters;
  for (std::size_t At = 0; At < Utf8.size();) {
    const auto Lead = static_cast<unsigned char>(Utf8[At]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    const int Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 0;
    bool Whole = Length != 0 && At + Length <= Utf8.size();
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For the degree sign, C2 B0, the lead leaves 2, and the loop makes 2 << 6 | 0x30, which
    // is 0xB0.
    char32_t Character = Length == 1 ? Lead : Lead & (0x7F >> Length);
    for (int I = 1; Whole && I < Length; ++I) {
      const auto Next = static_cast<unsigned char>(Utf8[At + I]);
      Whole = (Next & 0xC0) == 0x80;
      Character = Character << 6 | (Next & 0x3F);
    }
    Characters += Whole ? Character : U'\uFFFD';
    // After a broken sequence only one byte is skipped, so a valid character directly behind a bad
    // lead byte is still read.
    At += Whole ? Length : 1;
  }
  return Characters;
}

}  // namespace

TText Render(std::string_view Utf8, int Scale) {
  const std::u32string Characters = Decode(Utf8);
  TText Text;
  // Empty text or a scale below 1 gives a 0 x 0 result without ink.
  if (Characters.empty() || Scale < 1) return Text;
  const int Advance = GlyphWidth + 1;
  // The blank column after the last character is left out: three characters at Scale 2 are (3 * 6
  // - 1) * 2 = 34 wide.
  Text.Width = (static_cast<int>(Characters.size()) * Advance - 1) * Scale;
  Text.Height = GlyphHeight * Scale;
  Text.Ink.assign(static_cast<std::size_t>(Text.Width) * Text.Height, 0);
  for (std::size_t Index = 0; Index < Characters.size(); ++Index) {
    const TGlyph& Glyph = GlyphOf(Characters[Index]);
    for (int Row = 0; Row < GlyphHeight; ++Row) {
      for (int Column = 0; Column < GlyphWidth; ++Column) {
        // Column 0 is the highest of the five bits, so it is shifted down by 4 and column 4 by 0.
        // Clear bits are skipped because Ink already starts as zeros.
        if ((Glyph.Rows[Row] >> (GlyphWidth - 1 - Column) & 1) == 0) continue;
        const int Left = (static_cast<int>(Index) * Advance + Column) * Scale;
        for (int Y = Row * Scale; Y < (Row + 1) * Scale; ++Y) {
          for (int X = Left; X < Left + Scale; ++X) Text.Ink[static_cast<std::size_t>(Y) * Text.Width + X] = 1;
        }
      }
    }
  }
  return Text;
}

}  // namespace PixelFont
