/*
 * Copies a picture into an RGB byte canvas, doubling narrow pictures, then draws outlined boxes
 * and their labels over it and hands the rows to the PNG writer. Marks are drawn in the order
 * given, so a later one covers an earlier one where they overlap. All drawing goes through one
 * clipped pixel write, which lets outlines and labels run past the picture's edges.
 */
#include "outputs/MarkedPicture.h"

#include <algorithm>
#include <vector>

#include "graphics/TColor.h"
#include "outputs/PixelFont.h"
#include "outputs/RgbPng.h"

namespace {

constexpr std::uint32_t LabelGround = 0x101014;
constexpr int LabelPad = 2;  // screen pixels of ground around a label's ink

// Holds three bytes per pixel, red first, in rows from the top without padding.
class TCanvas {
public:
  TCanvas(int Width, int Height)
      : FWidth(Width), FHeight(Height),
        FBytes(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 3) {}

  void Put(int X, int Y, std::uint32_t Rgb) {
    // Drops pixels outside the canvas. A box at column 0 needs this, since its outline starts at
    // -Scale.
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
    const std::size_t At = static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) + static_cast<std::size_t>(X);
    std::uint8_t* Pixel = &FBytes[At * 3];
    Pixel[0] = static_cast<std::uint8_t>(Rgb >> 16);
    Pixel[1] = static_cast<std::uint8_t>(Rgb >> 8);
    Pixel[2] = static_cast<std::uint8_t>(Rgb);
  }

  void Fill(int X, int Y, int Width, int Height, std::uint32_t Rgb) {
    for (int Row = Y; Row < Y + Height; ++Row) {
      for (int Column = X; Column < X + Width; ++Column) Put(Column, Row, Rgb);
    }
  }

  // Returns a reference to one shared buffer, so the next call overwrites the row returned before.
  const std::vector<std::uint8_t>& Row(int Y) {
    FRow.assign(FBytes.begin() + static_cast<std::ptrdiff_t>(Y) * FWidth * 3,
                FBytes.begin() + static_cast<std::ptrdiff_t>(Y + 1) * FWidth * 3);
    return FRow;
  }

  int Width() const noexcept { return FWidth; }

private:
  int FWidth;
  int FHeight;
  std::vector<std::uint8_t> FBytes;
  std::vector<std::uint8_t> FRow;
};

void DrawMark(TCanvas& Canvas, const TPictureMark& Mark, int Scale) {
  const int Thickness = Scale;
  // Box coordinates are scaled first, and the outline is then placed outside them. With Scale 2, a
  // box at X 10 of Width 5 covers columns 20 to 29; Left is 18 and Right is 30, so the sides fill
  // 18 to 19 and 30 to 31, and OuterWidth is 14.
  const int Left = Mark.Box.X * Scale - Thickness, Top = Mark.Box.Y * Scale - Thickness;
  const int Right = (Mark.Box.X + Mark.Box.Width) * Scale, Bottom = (Mark.Box.Y + Mark.Box.Height) * Scale;
  const int OuterWidth = Right + Thickness - Left, OuterHeight = Bottom + Thickness - Top;
  Canvas.Fill(Left, Top, OuterWidth, Thickness, Mark.Rgb);
  Canvas.Fill(Left, Bottom, OuterWidth, Thickness, Mark.Rgb);
  Canvas.Fill(Left, Top, Thickness, OuterHeight, Mark.Rgb);
  Canvas.Fill(Right, Top, Thickness, OuterHeight, Mark.Rgb);
  if (Mark.Label.empty()) return;
  const PixelFont::TText Text = PixelFont::Render(Mark.Label, Scale);
  const int PatchWidth = Text.Width + 2 * LabelPad, PatchHeight = Text.Height + 2 * LabelPad;
  int X = Right + Thickness + Scale;
  // If the patch would pass the right edge it goes left of the outline with the same gap, but not
  // beyond column 0, where it may cover the box.
  if (X + PatchWidth > Canvas.Width()) X = std::max(0, Left - Scale - PatchWidth);
  const int Y = std::max(0, Top);
  Canvas.Fill(X, Y, PatchWidth, PatchHeight, LabelGround);
  for (int Row = 0; Row < Text.Height; ++Row) {
    for (int Column = 0; Column < Text.Width; ++Column) {
      if (Text.At(Column, Row)) Canvas.Put(X + LabelPad + Column, Y + LabelPad + Row, Mark.Rgb);
    }
  }
}

}  // namespace

void WriteMarkedPng(const std::string& Path, const TRaster& Picture, std::span<const TPictureMark> Marks) {
  // A picture 640 wide gives a canvas 1280 wide; one of exactly 800 keeps its size.
  const int Scale = Picture.Width() < MarkedEnlargeBelow ? 2 : 1;
  TCanvas Canvas(Picture.Width() * Scale, Picture.Height() * Scale);
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    for (int X = 0; X < Picture.Width(); ++X) {
      Canvas.Fill(X * Scale, Y * Scale, Scale, Scale, OpaqueArgbFromColor(Picture.Pixel(X, Y)) & 0xFFFFFF);
    }
  }
  for (const TPictureMark& Mark : Marks) DrawMark(Canvas, Mark, Scale);
  // The explicit reference return type passes on the canvas's row buffer; a deduced type would
  // return a copy of it.
  WriteRgbPng(Path, Canvas.Width(), Picture.Height() * Scale, [&Canvas](int Y) -> const std::vector<std::uint8_t>& {
    return Canvas.Row(Y);
  });
}
