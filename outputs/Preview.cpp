/*
 * Composes the preview one canvas row at a time and streams the rows to the PNG writer, so the
 * composed image is not held in memory as a whole. WritePreviewPng checks the sizes, formats the
 * two legend labels, derives the layout from them and gives both to a TCanvasRows, whose single
 * row buffer is refilled for each row the writer asks for. Layout and drawing have to use the same
 * label texts and text scale: the canvas width comes from the rendered labels, and the row code
 * does not clip.
 */
#include "outputs/Preview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "graphics/Errors.h"
#include "outputs/PixelFont.h"
#include "outputs/RgbPng.h"

namespace {

constexpr int LabelGap = 4;  // between the strip and its labels

void Put(std::uint8_t* Pixel, std::uint32_t Rgb) {
  Pixel[0] = static_cast<std::uint8_t>(Rgb >> 16);
  Pixel[1] = static_cast<std::uint8_t>(Rgb >> 8);
  Pixel[2] = static_cast<std::uint8_t>(Rgb);
}

void PutGrey(std::uint8_t* Pixel, int Level) {
  Pixel[0] = Pixel[1] = Pixel[2] = static_cast<std::uint8_t>(Level);
}

// Row Y of the canvas, every pixel of it.
class TCanvasRows {
public:
  TCanvasRows(const TPreviewLayout& Layout, const TRaster& Picture, std::span<const float> Values, double Low,
              double High, PixelFont::TText HighText, PixelFont::TText LowText)
      : FLayout(Layout), FPicture(Picture), FValues(Values), FLow(Low), FHigh(High),
        FHighText(std::move(HighText)), FLowText(std::move(LowText)),
        FRow(static_cast<std::size_t>(Layout.Width) * 3) {}

  // The buffer still holds the previous row, so it is first painted over with the background. The
  // returned reference is good until the next call overwrites it. The grid shares the picture's
  // test because PreviewLayout gives both boxes the same Y and height.
  const std::vector<std::uint8_t>& Row(int Y) {
    for (int X = 0; X < FLayout.Width; ++X) Put(&FRow[3 * X], PreviewBackground);
    const TPixelBox& P = FLayout.Picture;
    if (Y >= P.Y && Y < P.Y + P.Height) {
      PictureRow(Y - P.Y, &FRow[3 * P.X]);
      GridRow(Y - P.Y, &FRow[3 * FLayout.Grid.X]);
    }
    const TPixelBox& S = FLayout.Strip;
    if (Y >= S.Y && Y < S.Y + S.Height) {
      // Integer rounding to nearest of 255 * row / (Height - 1), taken from 255. In a strip 101
      // high, row 0 gives 255, row 50 gives 255 - 25600 / 200 = 127 and row 100 gives 0. A height
      // of 1 would divide by zero, hence its own case.
      const int Level = S.Height == 1 ? 255 : 255 - (255 * (Y - S.Y) * 2 + (S.Height - 1)) / (2 * (S.Height - 1));
      for (int X = 0; X < S.Width; ++X) PutGrey(&FRow[3 * (S.X + X)], Level);
    }
    TextRow(FLayout.HighLabel, FHighText, Y);
    TextRow(FLayout.LowLabel, FLowText, Y);
    return FRow;
  }

private:
  void PictureRow(int Y, std::uint8_t* Out) const {
    const int Width = FLayout.Picture.Width;
    if (FPicture.Format() == TPixelFormat::Rgb32) {
      // The line is read as packed 32-bit words, of which Put ignores the top byte.
      const auto* Line = reinterpret_cast<const std::uint32_t*>(FPicture.Line(Y));
      for (int X = 0; X < Width; ++X) Put(Out + 3 * X, Line[X]);
      return;
    }
    for (int X = 0; X < Width; ++X) {
      const TColor Color = FPicture.Pixel(X, Y);
      Out[3 * X] = static_cast<std::uint8_t>(RedOf(Color));
      Out[3 * X + 1] = static_cast<std::uint8_t>(GreenOf(Color));
      Out[3 * X + 2] = static_cast<std::uint8_t>(BlueOf(Color));
    }
  }

  void GridRow(int Y, std::uint8_t* Out) const {
    const int Width = FLayout.Grid.Width;
    const float* Values = FValues.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width);
    for (int X = 0; X < Width; ++X) {
      // NaN has to be caught before PreviewGrey, whose clamp would let it through to an undefined
      // conversion to int.
      if (std::isnan(Values[X])) {
        Put(Out + 3 * X, PreviewNoReading);
      } else {
        PutGrey(Out + 3 * X, PreviewGrey(Values[X], FLow, FHigh));
      }
    }
  }

  void TextRow(const TPixelBox& Where, const PixelFont::TText& Text, int Y) {
    if (Y < Where.Y || Y >= Where.Y + Text.Height) return;
    for (int X = 0; X < Text.Width; ++X) {
      if (Text.At(X, Y - Where.Y)) Put(&FRow[3 * (Where.X + X)], PreviewInk);
    }
  }

  // The layout and picture are references and the values a view, so the caller keeps them alive
  // until the last row is made.
  const TPreviewLayout& FLayout;
  const TRaster& FPicture;
  std::span<const float> FValues;
  double FLow;
  double FHigh;
  PixelFont::TText FHighText;
  PixelFont::TText FLowText;
  std::vector<std::uint8_t> FRow;
};

}  // namespace

int PreviewGrey(float Value, double Low, double High) {
  if (High == Low) return 128;
  // Clamping before the cast keeps a far-off reading from overflowing int. With Low 20 and High
  // 40, a reading of 30 gives 127.5, rounded to 128, and 50 gives 382.5, held to 255.
  const double Level = std::round((static_cast<double>(Value) - Low) / (High - Low) * 255.0);
  return static_cast<int>(std::clamp(Level, 0.0, 255.0));
}

std::string PreviewLabel(double Value, const std::string& Unit) {
  char Text[64];
  // to_chars writes no terminator, so its end pointer bounds the string.
  std::string Number(Text, std::to_chars(Text, Text + sizeof Text, Value, std::chars_format::fixed, 2).ptr);
  // A value such as -0.004 rounds to "-0.00"; the sign is dropped.
  if (Number == "-0.00") Number = "0.00";
  return Number + " " + Unit;
}

TPreviewLayout PreviewLayout(int Width, int Height, const std::string& HighText, const std::string& LowText) {
  const PixelFont::TText High = PixelFont::Render(HighText, PreviewTextScale);
  const PixelFont::TText Low = PixelFont::Render(LowText, PreviewTextScale);
  const int TextHeight = PixelFont::GlyphHeight * PreviewTextScale;
  TPreviewLayout Layout;
  Layout.Picture = {PreviewMargin, PreviewMargin, Width, Height};
  Layout.Grid = {2 * PreviewMargin + Width, PreviewMargin, Width, Height};
  // The strip is as tall as the picture, and tall enough for both labels.
  const int StripHeight = std::max(Height, 2 * TextHeight + PreviewMargin);
  Layout.Strip = {Layout.Grid.X + Width + PreviewMargin, PreviewMargin, PreviewStripWidth, StripHeight};
  const int LabelX = Layout.Strip.X + PreviewStripWidth + LabelGap;
  Layout.HighLabel = {LabelX, PreviewMargin, High.Width, High.Height};
  Layout.LowLabel = {LabelX, PreviewMargin + StripHeight - Low.Height, Low.Width, Low.Height};
  Layout.Width = LabelX + std::max(High.Width, Low.Width) + PreviewMargin;
  Layout.Height = PreviewMargin + StripHeight + PreviewMargin;
  return Layout;
}

void WritePreviewPng(const std::string& Path, const TRaster& Picture, std::span<const float> Values, int Width,
                     int Height, double Low, double High, const std::string& Unit) {
  // Testing for sizes below 1 first keeps negative numbers out of the unsigned product. GridRow
  // indexes Values unchecked and relies on this test.
  if (Width < 1 || Height < 1 || Picture.Width() != Width || Picture.Height() != Height ||
      Values.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) {
    throw EInvalidOperation("A preview of " + std::to_string(Width) + " x " + std::to_string(Height) +
                            " needs a picture and values of that size");
  }
  const std::string HighText = PreviewLabel(High, Unit), LowText = PreviewLabel(Low, Unit);
  const TPreviewLayout Layout = PreviewLayout(Width, Height, HighText, LowText);
  TCanvasRows Rows(Layout, Picture, Values, Low, High, PixelFont::Render(HighText, PreviewTextScale),
                   PixelFont::Render(LowText, PreviewTextScale));

  WriteRgbPng(Path, Layout.Width, Layout.Height,
              [&Rows](int Y) -> const std::vector<std::uint8_t>& { return Rows.Row(Y); });
}
