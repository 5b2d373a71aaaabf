/*
 * Builds small icons in memory and derives from them a table of named inputs, each paired with the
 * failure text that loading it must give. A picture is first made as a bitmap recipe or a
 * directory entry; the OneImageIcon overloads turn either into an entry and have IcoWriter lay out
 * the file. Damage goes in at one of three stages: into the recipe before writing, into a PNG's
 * bytes before they are wrapped, or into the finished file by cutting it. The stage matters,
 * because the sizes and offsets that IcoWriter computes follow the earlier edits but not a later
 * cut.
 */
#pragma once

// The icon files the reader refuses, each with its error, and the images they
// are made from. The icon tests run every row; the fuzz seed generator writes
// every row out beside its valid icons.

#include <cstdint>
#include <functional>
#include <vector>

#include "support/BmpCases.h"
#include "support/FileCase.h"
#include "support/IcoWriter.h"

namespace IconCases {

using IcoWriter::TDibRecipe;
using IcoWriter::TIcoEntry;
using IcoWriter::TIcoRecipe;

// ---- Icons of one image -------------------------------------------------------

inline std::vector<std::uint8_t> OneImageIcon(TIcoEntry Entry) {
  TIcoRecipe Recipe;
  Recipe.Entries.push_back(std::move(Entry));
  return IcoWriter::WriteIco(Recipe);
}
// An image's bytes under the directory's default entry (32 x 32, 32 bits).
inline std::vector<std::uint8_t> OneImageIcon(std::vector<std::uint8_t> Image) {
  // The entry keeps stating 32 x 32 whatever the image says, so a PNG passed in as bare bytes
  // disagrees with its directory entry about the size.
  TIcoEntry Entry;
  Entry.Image = std::move(Image);
  return OneImageIcon(std::move(Entry));
}
// DibEntry fills the directory from Bmp.Width, Bmp.Height and Bmp.BitCount, so an override such as
// WidthField does not reach the directory entry.
inline std::vector<std::uint8_t> OneImageIcon(const TDibRecipe& Dib) {
  return OneImageIcon(IcoWriter::DibEntry(Dib));
}

// ---- The images the icon tests check pixel by pixel -------------------------

// A Width x Height picture of distinct colours, and a mask that is set on a
// diagonal pattern.
inline TDibRecipe Pattern(int BitCount, int Width, int Height) {
  TDibRecipe Dib;
  Dib.Bmp.Width = Width;
  Dib.Bmp.Height = Height;
  Dib.Bmp.BitCount = static_cast<std::uint16_t>(BitCount);
  // 1 << 8 gives 256 palette entries. Above 8 bits Colors is 0, which means no palette and direct
  // colours.
  const int Colors = BitCount <= 8 ? 1 << BitCount : 0;
  for (int Index = 0; Index < Colors; ++Index) {
    // Green is 255 - Index, so no two palette entries are equal even where red or blue repeats.
    // Entry 34 is (234, 221, 118).
    Dib.Bmp.Palette.push_back(RGB(Index * 37 % 256, 255 - Index, Index * 11 % 256));
  }
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      // The modulus keeps the index inside the palette. At 5 x 3 and 8 bits the last pixel, (4,
      // 2), gets 28 + 6 = 34, and no index repeats. Without a palette the index goes unused, and
      // 256 merely avoids a modulus of zero.
      const int Index = (X * 7 + Y * 3) % (Colors != 0 ? Colors : 256);
      if (Colors != 0) {
        Dib.Bmp.Indices.push_back(static_cast<std::uint8_t>(Index));
      } else {
        // The components stay within a byte while X is at most 51 and Y at most 6 (5 * 51 = 255,
        // 40 * 6 = 240).
        Dib.Bmp.Pixels.push_back(RGB(X * 5, Y * 40, 200 - X));
      }
      // One value per pixel, in the same row order as the colours, because PackMask looks each one
      // up with at(). For 5 x 3 the rows are 10010, 00100 and 01001.
      Dib.Mask.push_back((X + Y) % 3 == 0 ? 1 : 0);
    }
  }
  return Dib;
}

// ---- The seeds' images: the bitmap seeds' pictures with the same mask -------

inline TDibRecipe IconImage(int BitCount, int Width, int Height) {
  TDibRecipe Dib;
  Dib.Bmp = BmpCases::Picture(BitCount, Width, Height);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) Dib.Mask.push_back((X + Y) % 3 == 0 ? 1 : 0);
  }
  return Dib;
}

inline TIcoEntry PngEntry(std::uint32_t Width, std::uint32_t Height) {
  // Alpha is 0x80 and the colour grows with the position: pixel 15 is 0x800F2D69. From pixel 254
  // on the product would spill into the alpha byte.
  std::vector<std::uint32_t> Pixels;
  for (std::uint32_t At = 0; At < Width * Height; ++At)
    Pixels.push_back(0x80000000u | At * 0x010307u);
  TIcoEntry Entry;
  // A side of 256 becomes 0 here, which is how the directory states it; the PNG's own header keeps
  // the full number.
  Entry.Width = static_cast<std::uint8_t>(Width);
  Entry.Height = static_cast<std::uint8_t>(Height);
  Entry.Image = IcoWriter::WritePng(Width, Height, Pixels);
  return Entry;
}

// ---- The refused files ------------------------------------------------------

inline std::vector<TFileCase> Refused() {
  using namespace IcoWriter;
  using Expected::ReadError;
  const std::string& Invalid = Expected::InvalidIcon;
  // The tests' icon and the seeds' icons, of one 8-bit image each.
  const std::vector<std::uint8_t> Good = OneImageIcon(Pattern(8, 5, 3));
  const std::vector<std::uint8_t> Seed = OneImageIcon(IconImage(8, 11, 9));
  TIcoRecipe GoodRecipe;
  GoodRecipe.Entries.push_back(DibEntry(Pattern(8, 5, 3)));
  TIcoRecipe SeedRecipe;
  SeedRecipe.Entries.push_back(DibEntry(IconImage(8, 4, 4)));
  // The recipe is taken by value, so each row edits its own copy and the bases stay as built for
  // the next row.
  const auto Edited = [](TIcoRecipe Recipe, const std::function<void(TIcoRecipe&)>& Edit) {
    Edit(Recipe);
    return WriteIco(Recipe);
  };
  const auto WithDib = [](TDibRecipe Dib, const std::function<void(TDibRecipe&)>& Edit) {
    Edit(Dib);
    return OneImageIcon(Dib);
  };
  // At counts from the PNG's start: the signature is bytes 0-7, the header chunk's length 8-11,
  // its type 12-15, the width 16-19 and the height 20-23, all big-endian. Setting byte 16 to 0x40
  // turns width 2 into 0x40000002. The chunk's CRC is not recomputed.
  const auto WithPngHeader = [](std::size_t At, std::uint8_t Value) {
    std::vector<std::uint8_t> Png = WritePng(2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00u));
    Png[At] = Value;
    return OneImageIcon(Png);
  };
  // The edit comes before the icon is written, so dwBytesInRes follows the new length. A PNG
  // resized to 20 bytes is stated as 20, and the fault lies in the PNG and not in the directory.
  const auto WithPng = [](const std::function<void(std::vector<std::uint8_t>&)>& Edit) {
    TIcoEntry Png = PngEntry(4, 4);
    Edit(Png.Image);
    return OneImageIcon(Png);
  };
  // With one entry the image starts at byte 6 + 16 = 22. Cuts before that expect a read error; a
  // cut within the image leaves the directory whole and expects an invalid icon.
  return {
      {"Empty", {}, ReadError},
      {"CutInsideTheHeader", Cut(Good, 5), ReadError},
      {"CutInTheDirectory", Cut(Seed, 4), ReadError},
      {"CutInTheEntry", Cut(Seed, 14), ReadError},
      {"CutInsideTheDirectory", Cut(Good, 21), ReadError},
      {"CutInTheImage", Cut(Seed, Seed.size() - 10), Invalid},
      {"MoreEntriesStatedThanTheFileHolds",
       Edited(GoodRecipe, [](TIcoRecipe& S) { S.Count = 200; }), ReadError},
      {"FarMoreEntriesStatedThanTheFileHolds",
       Edited(SeedRecipe, [](TIcoRecipe& S) { S.Count = 500; }), ReadError},
      {"ReservedNotZero", Edited(SeedRecipe, [](TIcoRecipe& S) { S.Reserved = 1; }), Invalid},
      {"ACursor", Edited(SeedRecipe, [](TIcoRecipe& S) { S.Type = 2; }), Invalid},
      {"NoEntries", Edited(SeedRecipe, [](TIcoRecipe& S) { S.Count = 0; }), Invalid},
      {"TheImageStartsPastTheEnd",
       Edited(GoodRecipe, [](TIcoRecipe& S) { S.Entries[0].ImageOffset = 100000; }), Invalid},
      {"TheImageStartsFarPastTheEnd",
       Edited(SeedRecipe, [](TIcoRecipe& S) { S.Entries[0].ImageOffset = 0xFFFFFF00u; }), Invalid},
      {"TheImageEndsPastTheEnd",
       Edited(GoodRecipe,
              [](TIcoRecipe& S) {
                // The only image ends where the file does, so one byte more is the smallest
                // overrun.
                S.Entries[0].BytesInRes = static_cast<std::uint32_t>(S.Entries[0].Image.size() + 1);
              }),
       Invalid},
      {"TheImageEndsFarPastTheEnd",
       Edited(SeedRecipe, [](TIcoRecipe& S) { S.Entries[0].BytesInRes = 0xFFFFFFFFu; }), Invalid},
      {"OffsetAndSizeThatWrapAroundIn32Bits",
       Edited(GoodRecipe,
              [](TIcoRecipe& S) {
                // The sum is 0x100000010, which 32 bits would reduce to 0x10, an end that seems to
                // lie inside the file.
                S.Entries[0].ImageOffset = 0xFFFFFFF0u;
                S.Entries[0].BytesInRes = 0x20;
              }),
       Invalid},
      {"AnImageOfNoBytes", Edited(GoodRecipe, [](TIcoRecipe& S) { S.Entries[0].BytesInRes = 0; }),
       Invalid},
      {"AnImageShorterThanItsHeader",
       Edited(GoodRecipe, [](TIcoRecipe& S) { S.Entries[0].BytesInRes = 39; }), Invalid},
      {"SixteenBitsAPixel", OneImageIcon(IconImage(16, 4, 4)), Invalid},
      {"TwoBitsAPixel", WithDib(Pattern(8, 5, 3), [](TDibRecipe& D) { D.Bmp.BitCountField = 2; }),
       Invalid},
      {"RunLengthCompressed",
       WithDib(Pattern(8, 5, 3), [](TDibRecipe& D) { D.Bmp.CompressionField = BmpRle8; }), Invalid},
      {"RunLengthCompressedWhole",
       WithDib(IconImage(8, 4, 4),
               [](TDibRecipe& D) {
                 // Here the rows really are encoded, where the row above changes just the stated
                 // compression.
                 D.Bmp.Compression = BmpRle8;
                 D.Bmp.RawPixels = BmpWriter::EncodeRle(8, 4, 4, D.Bmp.Indices);
               }),
       Invalid},
      {"ACoreHeader", WithDib(Pattern(8, 5, 3), [](TDibRecipe& D) { D.Bmp.HeaderSizeField = 12; }),
       Invalid},
      {"AWholeCoreHeader",
       WithDib(IconImage(24, 4, 4), [](TDibRecipe& D) { D.Bmp.HeaderSize = 12; }), Invalid},
      {"AHeaderLargerThanTheImage",
       WithDib(Pattern(8, 5, 3), [](TDibRecipe& D) { D.Bmp.HeaderSizeField = 100000; }), Invalid},
      {"WidthZero", WithDib(Pattern(8, 5, 3), [](TDibRecipe& D) { D.Bmp.WidthField = 0; }),
       Invalid},
      {"ANegativeWidth", WithDib(Pattern(8, 5, 3), [](TDibRecipe& D) { D.Bmp.WidthField = -5; }),
       Invalid},
      {"TopDownRows", WithDib(Pattern(8, 5, 3), [](TDibRecipe& D) { D.Bmp.HeightField = -6; }),
       Invalid},
      // Height 1: no room for a mask.
      {"HeightOne", WithDib(IconImage(24, 4, 4), [](TDibRecipe& D) { D.Bmp.HeightField = 1; }),
       Invalid},
      {"MoreColoursThanTheImageHolds",
       WithDib(Pattern(8, 5, 3), [](TDibRecipe& D) { D.Bmp.ClrUsed = 0xFFFFFFFFu; }), Invalid},
      {"TheColourRowsCutShort",
       WithDib(Pattern(8, 5, 3),
               [](TDibRecipe& D) {
                 // Three rows of 5 bytes, each padded to 8, need 24 bytes.
                 D.Bmp.RawPixels = std::vector<std::uint8_t>(10, 0);
                 // A given but empty mask writes nothing. Left unset, PackMask's 12 bytes would
                 // follow the colour rows.
                 D.RawMask = std::vector<std::uint8_t>();
               }),
       Invalid},
      {"NoMask",
       WithDib(Pattern(8, 5, 3),
               [](TDibRecipe& D) { D.RawMask = std::vector<std::uint8_t>(11, 0); }),
       Invalid},
      {"TheMaskCutShort",
       WithDib(IconImage(24, 4, 4),
               [](TDibRecipe& D) { D.RawMask = std::vector<std::uint8_t>(6, 0); }),
       Invalid},
      {"AHugeSizeWithNoPixelsToIt",
       WithDib(Pattern(8, 5, 3),
               [](TDibRecipe& D) {
                 // The stated size is far beyond 32-bit arithmetic, yet the expected failure is an
                 // invalid icon and not a lack of memory.
                 D.Bmp.WidthField = 0x7FFFFFFF;
                 D.Bmp.HeightField = 0x7FFFFFFE;
               }),
       Invalid},
      {"ALargeSizeWithNoPixelsToIt",
       WithDib(IconImage(32, 4, 4),
               [](TDibRecipe& D) {
                 // The stated height covers colours and mask, so this means 30000 rows of 120000
                 // bytes: 3.6 billion, too many for a signed 32-bit count but not for an unsigned
                 // one.
                 D.Bmp.WidthField = 30000;
                 D.Bmp.HeightField = 60000;
               }),
       Invalid},
      {"APngWhoseFirstChunkIsNotItsHeader", WithPngHeader(12, 'i'), Invalid},
      // The header chunk's length.
      {"APngWithAHeaderOfTwelveBytes",
       WithPng([](std::vector<std::uint8_t>& Png) { Png[11] = 12; }), Invalid},
      {"APngOfWidthZero", WithPngHeader(19, 0), Invalid},  // width 2: its low byte
      {"APngCutInsideItsHeader",
       OneImageIcon(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0,
                                              13, 'I', 'H', 'D', 'R', 0, 0}),
       Invalid},
      {"APngCutInItsHeaderChunk", WithPng([](std::vector<std::uint8_t>& Png) { Png.resize(20); }),
       Invalid},
      {"APngOverThePixelCap", WithPngHeader(16, 0x40), Expected::OutOfMemory},
      {"APngOf65536Squared", WithPng([](std::vector<std::uint8_t>& Png) {
         // Width and height each become 00 01 00 00, or 65536. Their product is 2^32, which is 0
         // when kept in 32 bits, so a pixel cap tested on such a product would let it pass.
         for (const std::size_t At : {16u, 20u}) {
           Png[At] = 0x00;
           Png[At + 1] = 0x01;
           Png[At + 2] = 0x00;
           Png[At + 3] = 0x00;
         }
       }),
       Expected::OutOfMemory},
  };
}

}  // namespace IconCases
