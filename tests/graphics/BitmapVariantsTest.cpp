#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>

#include "BitmapTesting.h"
#include "support/BmpWriter.h"

using namespace BmpWriter;

namespace {

// Channel values that survive 5- and 6-bit channels unchanged, so every
// variant below can hold the same colours exactly.
const std::vector<TColor> Palette16 = {
    RGB(49, 206, 8),    RGB(255, 0, 0),    RGB(0, 255, 0),   RGB(0, 0, 255),
    RGB(255, 255, 255), RGB(0, 0, 0),      RGB(8, 16, 49),   RGB(206, 239, 247),
    RGB(247, 8, 239),   RGB(16, 247, 206), RGB(239, 49, 16), RGB(255, 206, 0),
    RGB(0, 49, 247),    RGB(206, 16, 255), RGB(8, 255, 239), RGB(49, 49, 49),
};

// 7 x 4, top row first. The zeros are where the hand-written RLE streams
// below skip (end of line, delta, end of bitmap); index 0 is not black, so a
// skipped pixel that came out black would show.
constexpr int RefWidth = 7;
constexpr int RefHeight = 4;
const std::vector<std::uint8_t> RefIndices = {
    1,  2,  3,  4,  5,  0,  0,   //
    8,  8,  8,  8,  9,  10, 11,  //
    0,  0,  0,  12, 13, 0,  0,   //
    14, 15, 14, 0,  0,  0,  0,   //
};

// Two colours, 11 wide so that a row spans two bytes of bits.
const std::vector<TColor> Palette2 = {RGB(206, 239, 247), RGB(8, 16, 49)};
constexpr int TwoWidth = 11;
constexpr int TwoHeight = 3;
const std::vector<std::uint8_t> TwoIndices = {
    1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0,  //
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,  //
    1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1,  //
};

TColorGrid Reference() { return {RefWidth, RefHeight, ColorsOf(RefIndices, Palette16)}; }
TColorGrid TwoColourReference() { return {TwoWidth, TwoHeight, ColorsOf(TwoIndices, Palette2)}; }

// The reference picture as direct colour.
TBmpRecipe Direct(std::uint16_t BitCount) {
  TBmpRecipe Recipe;
  Recipe.Width = RefWidth;
  Recipe.Height = RefHeight;
  Recipe.BitCount = BitCount;
  Recipe.Pixels = Reference().Pixels;
  return Recipe;
}

// The reference picture with its colour table.
TBmpRecipe Indexed(std::uint16_t BitCount) {
  TBmpRecipe Recipe = Direct(BitCount);
  Recipe.Pixels.clear();
  Recipe.Indices = RefIndices;
  Recipe.Palette = Palette16;
  return Recipe;
}

TBmpRecipe TwoColour() {
  TBmpRecipe Recipe;
  Recipe.Width = TwoWidth;
  Recipe.Height = TwoHeight;
  Recipe.BitCount = 1;
  Recipe.Indices = TwoIndices;
  Recipe.Palette = Palette2;
  return Recipe;
}

template <class TChange>
TBmpRecipe With(TBmpRecipe Recipe, TChange Change) {
  Change(Recipe);
  return Recipe;
}

TBmpRecipe TopDown(TBmpRecipe Recipe) {
  return With(Recipe, [](TBmpRecipe& S) { S.TopDown = true; });
}
TBmpRecipe Header(TBmpRecipe Recipe, std::uint32_t Size) {
  return With(Recipe, [Size](TBmpRecipe& S) { S.HeaderSize = Size; });
}
TBmpRecipe Fields(TBmpRecipe Recipe, TMasks Masks) {
  return With(Recipe, [Masks](TBmpRecipe& S) {
    S.Compression = BmpBitFields;
    S.Masks = Masks;
  });
}
// A full 256-entry table stated as 0 entries, for 8 bits; 16 for 4 bits.
TBmpRecipe DefaultTableSize(TBmpRecipe Recipe) {
  return With(Recipe, [](TBmpRecipe& S) {
    S.Palette.resize(std::size_t{1} << S.BitCount, RGB(1, 2, 3));
    S.ClrUsed = 0;
  });
}

// The reference picture as hand-written RLE streams, bottom row first: runs,
// a delta across a row, end-of-line before the row's end, absolute runs of
// odd lengths with their padding, and an end of bitmap before the last row
// is full.
// One stored row a line.
// clang-format off
std::vector<std::uint8_t> HandRle8() {
  return TRleStream(8)
      .Run(1, 14).Run(1, 15).Run(1, 14).Delta(0, 1)
      .Run(1, 12).Run(1, 13).EndOfLine()
      .Run(4, 8).Absolute({9, 10, 11}).EndOfLine()
      .Absolute({1, 2, 3, 4, 5}).EndOfBitmap()
      .Bytes();
}
std::vector<std::uint8_t> HandRle4() {
  return TRleStream(4)
      .Run(3, 0xEF).Delta(0, 1)  // 14, 15, 14: the nibbles alternate
      .Run(2, 0xCD).EndOfLine()
      .Run(4, 0x88).Absolute({9, 10, 11}).EndOfLine()
      .Absolute({1, 2, 3, 4, 5}).EndOfBitmap()
      .Bytes();
}
// The same picture stored top row first.
std::vector<std::uint8_t> HandRle8TopDown() {
  return TRleStream(8)
      .Absolute({1, 2, 3, 4, 5}).EndOfLine()
      .Run(4, 8).Absolute({9, 10, 11}).EndOfLine()
      .Delta(3, 0).Run(1, 12).Run(1, 13).EndOfLine()
      .Run(1, 14).Run(1, 15).Run(1, 14).EndOfBitmap()
      .Bytes();
}
// clang-format on

TBmpRecipe Rle(std::uint16_t BitCount, std::vector<std::uint8_t> Stream) {
  TBmpRecipe Recipe = Indexed(BitCount);
  Recipe.Compression = BitCount == 8 ? BmpRle8 : BmpRle4;
  Recipe.RawPixels = std::move(Stream);
  return Recipe;
}

struct TVariant {
  std::string Name;
  std::function<TBmpRecipe()> Build;
  std::function<TColorGrid()> Expected = Reference;
};

void PrintTo(const TVariant& Variant, std::ostream* Out) { *Out << Variant.Name; }

class BitmapVariant : public testing::TestWithParam<TVariant> {};

TEST_P(BitmapVariant, LoadsTheReferencePicturePixelForPixel) {
  const TBitmap Bitmap = LoadBitmap(WriteBmp(GetParam().Build()));
  EXPECT_EQ(PictureOf(Bitmap), GetParam().Expected());
}

const TVariant Variants[] = {
    // Direct colour, both row orders.
    {"Rgb24", [] { return Direct(24); }},
    {"Rgb24TopDown", [] { return TopDown(Direct(24)); }},
    {"Rgb32", [] { return Direct(32); }},
    {"Rgb32TopDown", [] { return TopDown(Direct(32)); }},
    {"Rgb32FourthByteIsNotAlpha",
     [] { return With(Direct(32), [](TBmpRecipe& S) { S.FillerByte = 0x7F; }); }},
    {"Rgb16Is555", [] { return Direct(16); }},
    {"Rgb16TopDown", [] { return TopDown(Direct(16)); }},
    // Bit fields after a 40-byte header and inside longer ones.
    {"Fields16As565", [] { return Fields(Direct(16), Masks565); }},
    {"Fields16As555", [] { return Fields(Direct(16), Masks555); }},
    {"Fields16As565TopDown", [] { return TopDown(Fields(Direct(16), Masks565)); }},
    {"Fields32As888", [] { return Fields(Direct(32), Masks888); }},
    {"Fields32AsBgr",
     [] {
       return Fields(Direct(32), {0xFF, 0xFF00, 0xFF0000, 0});
     }},
    {"Fields32Ten10Bit",
     [] {
       return Fields(Direct(32), {0x3FF00000, 0x000FFC00, 0x000003FF, 0});
     }},
    {"Fields16In52ByteHeader", [] { return Header(Fields(Direct(16), Masks565), 52); }},
    {"Fields32WithAlphaIn56ByteHeader",
     [] {
       return Header(Fields(Direct(32), {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), 56);
     }},
    {"Fields16In108ByteHeader", [] { return Header(Fields(Direct(16), Masks565), 108); }},
    {"Fields32In124ByteHeader", [] { return Header(Fields(Direct(32), Masks888), 124); }},
    // Longer headers without bit fields: the masks they hold are not used.
    {"Rgb24In52ByteHeader", [] { return Header(Direct(24), 52); }},
    {"Rgb24In56ByteHeader", [] { return Header(Direct(24), 56); }},
    {"Rgb24In64ByteHeader", [] { return Header(Direct(24), 64); }},
    {"Rgb24In108ByteHeader", [] { return Header(Direct(24), 108); }},
    {"Rgb24In124ByteHeader", [] { return Header(Direct(24), 124); }},
    {"Rgb32In124ByteHeaderIgnoresItsMasks",
     [] {
       return With(Header(Direct(32), 124), [](TBmpRecipe& S) {
         S.Masks = TMasks{0xF0F0, 0, 0xFF, 0};
         S.FillerByte = 0;
       });
     },
     [] {
       // Packed by the stated masks, read as 8-8-8: only blue survives.
       TColorGrid Picture = Reference();
       for (TColor& Color : Picture.Pixels) Color &= 0xFF0000;
       return Picture;
     }},
    // Colour tables: palette equals direct colour.
    {"Indexed8", [] { return Indexed(8); }},
    {"Indexed8TopDown", [] { return TopDown(Indexed(8)); }},
    {"Indexed8DefaultTableSize", [] { return DefaultTableSize(Indexed(8)); }},
    {"Indexed8TableLongerThan256",
     [] { return With(Indexed(8), [](TBmpRecipe& S) { S.Palette.resize(300, RGB(1, 2, 3)); }); }},
    {"Indexed8In124ByteHeader", [] { return Header(Indexed(8), 124); }},
    {"Indexed4", [] { return Indexed(4); }},
    {"Indexed4TopDown", [] { return TopDown(Indexed(4)); }},
    {"Indexed4DefaultTableSize", [] { return DefaultTableSize(Indexed(4)); }},
    {"Indexed1", TwoColour, TwoColourReference},
    {"Indexed1TopDown", [] { return TopDown(TwoColour()); }, TwoColourReference},
    {"Indexed1DefaultTableSize", [] { return DefaultTableSize(TwoColour()); }, TwoColourReference},
    {"Rgb24WithAColourTable",
     [] {
       return With(Direct(24), [](TBmpRecipe& S) { S.Palette = {RGB(1, 2, 3), RGB(4, 5, 6)}; });
     }},
    // The core header: 16-bit sizes, 3-byte table entries of 2^bits entries.
    {"CoreRgb24", [] { return Header(Direct(24), 12); }},
    {"CoreIndexed8", [] { return Header(DefaultTableSize(Indexed(8)), 12); }},
    {"CoreIndexed4", [] { return Header(Indexed(4), 12); }},
    {"CoreIndexed1", [] { return Header(TwoColour(), 12); }, TwoColourReference},
    // Where the pixels are: at bfOffBits past a gap, or straight after the
    // colour table when bfOffBits points back into the headers.
    {"OffBitsPastAGap",
     [] { return With(Direct(24), [](TBmpRecipe& S) { S.GapBeforePixels = 10; }); }},
    {"OffBitsPastAGapAfterATable",
     [] { return With(Indexed(8), [](TBmpRecipe& S) { S.GapBeforePixels = 3; }); }},
    {"OffBitsZero", [] { return With(Indexed(4), [](TBmpRecipe& S) { S.OffBits = 0; }); }},
    {"OffBitsInsideTheTable", [] { return With(Indexed(8), [](TBmpRecipe& S) { S.OffBits = 60; }); }},
    {"SizeImageIgnoredWhenUncompressed",
     [] { return With(Direct(24), [](TBmpRecipe& S) { S.SizeImage = 7; }); }},
    // Run-length encoded.
    {"Rle8ByHand", [] { return Rle(8, HandRle8()); }},
    {"Rle4ByHand", [] { return Rle(4, HandRle4()); }},
    {"Rle8TopDown", [] { return TopDown(Rle(8, HandRle8TopDown())); }},
    {"Rle8Encoded", [] { return Rle(8, EncodeRle(8, RefWidth, RefHeight, RefIndices)); }},
    {"Rle4Encoded", [] { return Rle(4, EncodeRle(4, RefWidth, RefHeight, RefIndices)); }},
    {"Rle8In124ByteHeader", [] { return Header(Rle(8, HandRle8()), 124); }},
};

INSTANTIATE_TEST_SUITE_P(All, BitmapVariant, testing::ValuesIn(Variants),
                         [](const testing::TestParamInfo<TVariant>& Info) {
                           return Info.param.Name;
                         });

// Channels narrower or wider than 8 bits are scaled by round(v * 255 / max).
struct TChannelCase {
  std::uint32_t Mask;
  std::uint32_t Value;  // the channel's stored value
  int Expected;
};

void PrintTo(const TChannelCase& Case, std::ostream* Out) {
  *Out << std::hex << "mask 0x" << Case.Mask << " value 0x" << Case.Value;
}

class BitmapChannelScale : public testing::TestWithParam<TChannelCase> {};

TEST_P(BitmapChannelScale, RoundsToTheNearest8BitValue) {
  const TChannelCase Case = GetParam();
  const bool Narrow = Case.Mask <= 0xFFFF;
  TBmpRecipe Recipe;
  Recipe.Width = 1;
  Recipe.Height = 1;
  Recipe.BitCount = Narrow ? 16 : 32;
  Recipe.Compression = BmpBitFields;
  Recipe.Masks = TMasks{Case.Mask, 0, 0, 0};
  std::vector<std::uint8_t> Pixel;
  const std::uint32_t Stored = Case.Value << std::countr_zero(Case.Mask);
  Narrow ? PutU16(Pixel, Stored) : PutU32(Pixel, Stored);
  Pixel.resize(4, 0);
  Recipe.RawPixels = Pixel;
  EXPECT_EQ(LoadBitmap(WriteBmp(Recipe)).Pixel(0, 0), RGB(Case.Expected, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(All, BitmapChannelScale,
                         testing::Values(TChannelCase{0x7C00, 31, 255}, TChannelCase{0x7C00, 1, 8},
                                         TChannelCase{0x7C00, 16, 132},
                                         TChannelCase{0x07E0, 63, 255}, TChannelCase{0x07E0, 1, 4},
                                         TChannelCase{0x0001, 1, 255}, TChannelCase{0x0003, 1, 85},
                                         TChannelCase{0x3FF, 512, 128}, TChannelCase{0x3FF, 2, 0},
                                         TChannelCase{0x3FF, 3, 1}, TChannelCase{0xFFF, 4095, 255},
                                         TChannelCase{0xFFFF, 0x8000, 128},
                                         TChannelCase{0x000FFFFF, 0x80000, 128},
                                         TChannelCase{0xFFFFFFFF, 0x80000000, 128},
                                         TChannelCase{0xFFFFFFFF, 0x00808080, 0},
                                         TChannelCase{0xFFFFFFFF, 0xFFFFFFFF, 255}));

TEST(BitmapChannels, AZeroMaskGivesZeroForItsChannel) {
  TBmpRecipe Recipe = Fields(Direct(16), {0xF800, 0, 0x001F, 0});
  TColorGrid Expected = Reference();
  for (TColor& Color : Expected.Pixels) Color &= 0xFF00FF;
  EXPECT_EQ(PictureOf(LoadBitmap(WriteBmp(Recipe))), Expected);
}

// Large 16-bit pictures are converted through a table of every pixel value;
// it must agree with converting each pixel on its own.
TEST(BitmapChannels, ALarge16BitPictureMatchesTheSamePictureIn24Bits) {
  TBmpRecipe Recipe;
  Recipe.Width = 300;
  Recipe.Height = 250;
  Recipe.BitCount = 16;
  Recipe.Compression = BmpBitFields;
  Recipe.Masks = Masks565;
  for (int Y = 0; Y < Recipe.Height; ++Y) {
    for (int X = 0; X < Recipe.Width; ++X) Recipe.Pixels.push_back(Palette16[(X * 7 + Y) % 16]);
  }
  const TColorGrid Large = PictureOf(LoadBitmap(WriteBmp(Recipe)));
  EXPECT_EQ(Large, PictureOf(LoadBitmap(WriteBmp24(Recipe.Width, Recipe.Height, Recipe.Pixels))));
}

}  // namespace
