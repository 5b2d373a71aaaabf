/*
 * Makes broken BMP files by taking a valid recipe, changing as little as possible and writing it
 * out. Rgb24, Indexed8 and Picture supply the recipes, Changed applies a lambda and calls
 * WriteBmp, and Refused collects the results with a name and the expected error. The lambdas use
 * two kinds of member: those such as BitCount or HeaderSize shape the file's real layout, while
 * WidthField, BitCountField and the like alter only what the header states and leave the pixel
 * data as it was. Damage that no field can express is done by cutting the finished bytes.
 */
#pragma once

// The BMP files the reader refuses, each with its error, and the pictures
// they are made from. The bitmap tests run every row; the fuzz seed generator
// writes every row out beside its valid pictures.

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/BmpWriter.h"
#include "support/FileCase.h"

namespace BmpCases {

using BmpWriter::TBmpRecipe;

// ---- The small pictures the reader's tests check pixel by pixel ----------

inline const std::vector<TColor> Palette = {RGB(49, 206, 8), RGB(255, 0, 0), RGB(0, 0, 255),
                                            RGB(255, 255, 255)};

inline TBmpRecipe Rgb24(int Width, int Height) {
  TBmpRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.BitCount = 24;
  // The colour encodes the position, top row first: pixel 4 is RGB(40, 215, 7). The components
  // stay within 0 to 255 for up to 26 pixels.
  for (int I = 0; I < Width * Height; ++I) Recipe.Pixels.push_back(RGB(I * 10, 255 - I * 10, 7));
  return Recipe;
}

inline TBmpRecipe Indexed8(int Width, int Height) {
  TBmpRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.BitCount = 8;
  Recipe.Palette = Palette;
  // Gives 1, 2, 3, 1, 2, 3 and so on. Entry 0 is never used, so a pixel left at index 0 shows up
  // as a wrong colour.
  for (int I = 0; I < Width * Height; ++I)
    Recipe.Indices.push_back(static_cast<std::uint8_t>(1 + I % 3));
  return Recipe;
}

// ---- The seeds' pictures: every depth, a full colour table ----------------

// Distinct colours, top row first.
inline std::vector<TColor> Gradient(int Width, int Height) {
  std::vector<TColor> Pixels;
  for (int Y = 0; Y < Height; ++Y) {
    // At 7 x 5 the last pixel is RGB(240, 200, 95); an eighth column would push red to 280, out of
    // a byte's range.
    for (int X = 0; X < Width; ++X) Pixels.push_back(RGB(X * 40, Y * 50, 255 - X * 20 - Y * 10));
  }
  return Pixels;
}

inline std::vector<TColor> Ramp(int Count) {
  std::vector<TColor> Entries;
  for (int Index = 0; Index < Count; ++Index) {
    Entries.push_back(RGB(Index * 37, 255 - Index * 13, Index * 91));
  }
  return Entries;
}

// Indices come in pairs, shifted by one each row: with 16 colours and width 7 the first row is 0 0
// 1 1 2 2 3 and the next 1 1 2 2 3 3 4.
inline std::vector<std::uint8_t> Indices(int Width, int Height, int Colors) {
  std::vector<std::uint8_t> Result;
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X)
      Result.push_back(static_cast<std::uint8_t>((X / 2 + Y) % Colors));
  }
  return Result;
}

// A picture of any depth: a colour table and indices up to 8 bits, distinct
// colours above.
inline TBmpRecipe Picture(int BitCount, int Width, int Height) {
  TBmpRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.BitCount = static_cast<std::uint16_t>(BitCount);
  if (BitCount <= 8) {
    // The table is full, with 2, 16 or 256 entries for 1, 4 or 8 bits, and Indices takes the same
    // count as its modulus, so no index points past the table.
    Recipe.Palette = Ramp(1 << BitCount);
    Recipe.Indices = Indices(Width, Height, 1 << BitCount);
  } else {
    Recipe.Pixels = Gradient(Width, Height);
  }
  return Recipe;
}

// 7 x 5: every row needs padding at every depth.
inline constexpr int SeedWidth = 7;
inline constexpr int SeedHeight = 5;

// ---- The refused files ------------------------------------------------------

inline std::vector<std::uint8_t> Changed(TBmpRecipe Recipe,
                                         const std::function<void(TBmpRecipe&)>& Change) {
  // Recipe is a copy, so each case starts from an unspoilt picture. The change comes before
  // packing: a lambda that lowers BitCount to 8 or less must also supply a palette and indices, or
  // WriteBmp throws when it looks up the colours.
  Change(Recipe);
  return BmpWriter::WriteBmp(Recipe);
}

// The tests' 3 x 2 pictures with a field changed.
inline std::vector<std::uint8_t> Rgb24With(const std::function<void(TBmpRecipe&)>& Change) {
  return Changed(Rgb24(3, 2), Change);
}
inline std::vector<std::uint8_t> Indexed8With(const std::function<void(TBmpRecipe&)>& Change) {
  return Changed(Indexed8(3, 2), Change);
}

// The seeds' pictures with a field changed.
inline std::vector<std::uint8_t> PictureWith(int BitCount,
                                             const std::function<void(TBmpRecipe&)>& Change) {
  return Changed(Picture(BitCount, SeedWidth, SeedHeight), Change);
}

inline std::vector<TFileCase> Refused() {
  using namespace BmpWriter;
  using Expected::ReadError;
  const std::string& Invalid = Expected::InvalidBitmap;
  // Pictures over the size cap are reported with the out-of-memory error, not one of their own.
  const std::string& TooLarge = Expected::OutOfMemory;
  // 78 bytes: 14 and 40 of headers, then two rows of 9 bytes padded to 12.
  const std::vector<std::uint8_t> Small = WriteBmp(Rgb24(3, 2));
  const std::vector<std::uint8_t> Whole = WriteBmp(Picture(24, SeedWidth, SeedHeight));
  // 1118 bytes: 54 of headers, a table of 256 four-byte entries, then five rows of 8. A cut at 14
  // + 40 + 100 therefore falls inside the table.
  const std::vector<std::uint8_t> Whole8 = WriteBmp(Picture(8, SeedWidth, SeedHeight));
  return {
      // Too short for the file header, or cut inside the headers and table.
      {"OneByte", BytesOf({'B'}), ReadError},
      {"ThirteenBytes", Cut(Small, 13), ReadError},
      {"ThirteenBytesOfSomethingElse", std::vector<std::uint8_t>(13, 0x89), ReadError},
      {"FileHeaderAlone", Cut(Small, 14), ReadError},
      {"CutInFileHeader", Cut(Whole, 10), ReadError},
      {"InfoHeaderCutShort", Cut(Small, 14 + 39), ReadError},
      {"CutInInfoHeader", Cut(Whole, 30), ReadError},
      {"LongHeaderCutShort", Cut(Rgb24With([](TBmpRecipe& S) { S.HeaderSize = 124; }), 14 + 100),
       ReadError},
      {"HeaderLongerThanTheFile", Rgb24With([](TBmpRecipe& S) { S.HeaderSizeField = 0xFFFFFFFF; }),
       ReadError},
      {"HeaderSizeHuge", PictureWith(24, [](TBmpRecipe& S) { S.HeaderSizeField = 0xFFFFFFF0u; }),
       ReadError},
      {"MasksAfterTheHeaderCutShort",
       Cut(Rgb24With([](TBmpRecipe& S) {
             // Bit fields with a 40-byte header make WriteBmp put three 4-byte masks after it.
             // Keeping 8 bytes of them leaves red and green and loses blue.
             S.BitCount = 16;
             S.Compression = BmpBitFields;
             S.Masks = Masks565;
           }),
           14 + 40 + 8),
       ReadError},
      {"ColourTableCutShort", Cut(WriteBmp(Indexed8(3, 2)), 14 + 40 + 4 * 3 + 2), ReadError},
      {"CutInColorTable", Cut(Whole8, 14 + 40 + 100), ReadError},
      {"CoreColourTableCutShort",
       Cut(Indexed8With([](TBmpRecipe& S) {
             // A core header has no field for the number of colours, so an 8-bit file needs all
             // 256 entries, 3 bytes each. The cut leaves out exactly the last one.
             S.HeaderSize = 12;
             S.Palette.resize(256);
           }),
           14 + 12 + 3 * 255),
       ReadError},
      {"TableStatedHugerThanTheFile", Indexed8With([](TBmpRecipe& S) { S.ClrUsed = 0x40000000; }),
       ReadError},
      {"PaletteCountHuge", PictureWith(8, [](TBmpRecipe& S) { S.ClrUsed = 0xFFFFFFFFu; }),
       ReadError},
      {"TableOfADeeperBitmapCutShort", Rgb24With([](TBmpRecipe& S) { S.ClrUsed = 1000; }),
       ReadError},
      // Not a bitmap, or one outside the accepted variants.
      {"NoSignature",
       PictureWith(24,
                   [](TBmpRecipe& S) {
                     S.Signature = {{'M', 'B'}};
                   }),
       Invalid},
      {"OtherSignature", Rgb24With([](TBmpRecipe& S) {
         // Only the second letter is wrong, so a check of the first alone would let it through.
         S.Signature = {{'B', 'A'}};
       }),
       Invalid},
      {"PngFile",
       BytesOf({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0}),
       Invalid},
      {"JpegFile",
       BytesOf({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1}),
       Invalid},
      {"PlanesZero", Rgb24With([](TBmpRecipe& S) { S.Planes = 0; }), Invalid},
      {"PlanesTwo", PictureWith(24, [](TBmpRecipe& S) { S.Planes = 2; }), Invalid},
      {"CorePlanesTwo", Rgb24With([](TBmpRecipe& S) {
         // Switches to the core layout, where the planes stand at offset 8 of the header instead
         // of 12.
         S.HeaderSize = 12;
         S.Planes = 2;
       }),
       Invalid},
      {"WidthZero", PictureWith(24, [](TBmpRecipe& S) { S.WidthField = 0; }), Invalid},
      {"WidthNegative", Rgb24With([](TBmpRecipe& S) { S.WidthField = -3; }), Invalid},
      {"WidthMinusSeven", PictureWith(24, [](TBmpRecipe& S) { S.WidthField = -7; }), Invalid},
      {"WidthMostNegative", Rgb24With([](TBmpRecipe& S) { S.WidthField = INT32_MIN; }), Invalid},
      {"HeightZero", PictureWith(24, [](TBmpRecipe& S) { S.HeightField = 0; }), Invalid},
      {"CoreWidthZero", Rgb24With([](TBmpRecipe& S) {
         S.HeaderSize = 12;
         // Only the stated width is zero; the rows are still packed from Width, 3 pixels each.
         S.WidthField = 0;
       }),
       Invalid},
      {"CoreHeightZero", Rgb24With([](TBmpRecipe& S) {
         S.HeaderSize = 12;
         S.HeightField = 0;
       }),
       Invalid},
      {"HeaderSizeZero", Rgb24With([](TBmpRecipe& S) { S.HeaderSizeField = 0; }), Invalid},
      {"HeaderSize11", Rgb24With([](TBmpRecipe& S) { S.HeaderSizeField = 11; }), Invalid},
      {"HeaderSize16", Rgb24With([](TBmpRecipe& S) { S.HeaderSizeField = 16; }), Invalid},
      {"HeaderSize20", PictureWith(24, [](TBmpRecipe& S) { S.HeaderSizeField = 20; }), Invalid},
      {"HeaderSize39", Rgb24With([](TBmpRecipe& S) { S.HeaderSizeField = 39; }), Invalid},
      {"BitCountZero", Rgb24With([](TBmpRecipe& S) { S.BitCountField = 0; }), Invalid},
      {"BitCountTwo", PictureWith(24, [](TBmpRecipe& S) { S.BitCountField = 2; }), Invalid},
      {"BitCountFifteen", Rgb24With([](TBmpRecipe& S) { S.BitCountField = 15; }), Invalid},
      {"BitCount48", Rgb24With([](TBmpRecipe& S) { S.BitCountField = 48; }), Invalid},
      {"BitCount64", Rgb24With([](TBmpRecipe& S) { S.BitCountField = 64; }), Invalid},
      {"CoreBitCountTwo", Rgb24With([](TBmpRecipe& S) {
         S.HeaderSize = 12;
         // Set through BitCountField because a real BitCount of 2 would send WriteBmp looking for
         // colours in an empty palette, and it would throw.
         S.BitCountField = 2;
       }),
       Invalid},
      {"CompressionJpeg", PictureWith(24, [](TBmpRecipe& S) { S.CompressionField = 4; }), Invalid},
      {"CompressionPng", Rgb24With([](TBmpRecipe& S) { S.CompressionField = 5; }), Invalid},
      {"CompressionAlphaBitFields", Rgb24With([](TBmpRecipe& S) { S.CompressionField = 6; }),
       Invalid},
      {"CompressionHuge", Rgb24With([](TBmpRecipe& S) { S.CompressionField = 0xFFFFFFFF; }),
       Invalid},
      {"Rle8At24Bits", PictureWith(24, [](TBmpRecipe& S) { S.CompressionField = BmpRle8; }),
       Invalid},
      {"Rle8At4Bits", Indexed8With([](TBmpRecipe& S) {
         // The indices stay packed at 8 bits; only the header claims 4, which contradicts the
         // 8-bit run-length form named next.
         S.BitCountField = 4;
         S.CompressionField = BmpRle8;
       }),
       Invalid},
      {"Rle4At8Bits", Indexed8With([](TBmpRecipe& S) { S.CompressionField = BmpRle4; }), Invalid},
      {"BitFieldsAt24Bits", Rgb24With([](TBmpRecipe& S) {
         S.Compression = BmpBitFields;
         // With 52 bytes the masks lie inside the header, and with none given they default to
         // 8-8-8. They are well formed, so the depth is what is at odds with bit fields.
         S.HeaderSize = 52;
       }),
       Invalid},
      {"BitFieldsAt8Bits", Indexed8With([](TBmpRecipe& S) {
         S.Compression = BmpBitFields;
         S.HeaderSize = 52;
       }),
       Invalid},
      {"BitFieldsWithAHoleInAMask", Rgb24With([](TBmpRecipe& S) {
         S.BitCount = 16;
         S.Compression = BmpBitFields;
         // Red has a gap between its two groups of four bits, while no masks overlap. PackChannel
         // packs such a channel as 0, so the file can still be written.
         S.Masks = TMasks{0xF0F0, 0x0F00, 0x000F, 0};
       }),
       Invalid},
      {"BitFieldsSplitMask",
       PictureWith(16,
                   [](TBmpRecipe& S) {
                     S.Compression = BmpBitFields;
                     S.Masks = TMasks{0xF00F, 0x00F0, 0x0F00, 0};  // red not contiguous
                   }),
       Invalid},
      // Pixel buffers beyond the cap are refused before anything is allocated.
      {"HundredThousandSquared", Rgb24With([](TBmpRecipe& S) {
         // 300000 bytes a row make 30 thousand million in all, yet the file itself stays tiny
         // because only the header states this size.
         S.WidthField = 100000;
         S.HeightField = 100000;
       }),
       TooLarge},
      {"HundredThousandSquaredOneBit", Rgb24With([](TBmpRecipe& S) {
         // Even at one bit a pixel the rows take 12500 bytes each, 1.25 thousand million together.
         S.BitCount = 1;
         S.Palette = {clBlack, clWhite};
         // Six indices are enough because Width and Height are still 3 and 2; only the stated size
         // grows.
         S.Indices.assign(6, 0);
         S.WidthField = 100000;
         S.HeightField = 100000;
       }),
       TooLarge},
      {"OverTheCap",
       PictureWith(32,
                   [](TBmpRecipe& S) {
                     // 40000 x 40000 x 4 is 6.4 thousand million bytes. A 32-bit product would
                     // wrap to about 2.1 thousand million and look smaller than it is.
                     S.WidthField = 40000;
                     S.HeightField = 40000;
                   }),
       TooLarge},
      {"OverTheCapTopDown",
       PictureWith(32,
                   [](TBmpRecipe& S) {
                     S.WidthField = INT32_MAX;
                     // A negative height means rows stored top first, so it is not invalid in
                     // itself, unlike a negative width. At 4 bytes a pixel the size comes to
                     // nearly 2^64, too much for a signed 64-bit product.
                     S.HeightField = -INT32_MAX;
                   }),
       TooLarge},
      {"HeightMostNegative", PictureWith(24, [](TBmpRecipe& S) { S.HeightField = INT32_MIN; }),
       TooLarge},
      {"WidthLargest", Rgb24With([](TBmpRecipe& S) { S.WidthField = INT32_MAX; }), TooLarge},
      {"HeightLargest", Rgb24With([](TBmpRecipe& S) { S.HeightField = INT32_MAX; }), TooLarge},
      {"CoreLargest", Rgb24With([](TBmpRecipe& S) {
         S.HeaderSize = 12;
         // Core sizes are unsigned 16-bit numbers, so this is 65535. Read as signed it would be
         // -1, and the file would be refused as invalid instead of too large.
         S.WidthField = 0xFFFF;
         S.HeightField = 0xFFFF;
       }),
       TooLarge},
  };
}

}  // namespace BmpCases
