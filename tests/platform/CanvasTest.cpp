/*
 * Checks the canvas and its colour conversion by painting on a small grey image and reading single
 * pixels back. PaintOnCanvas attaches a canvas to a painter, runs the drawing it is given and
 * returns the image, so a pixel that is still Grey was not touched. The edge pixels are tested on
 * both sides, because the right and bottom limits of a figure are exclusive.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/Canvas.h"

namespace {

// Paints on a fresh 40 x 40 grey image through a canvas and returns it.
template <class TPaint>
QImage PaintOnCanvas(TPaint Paint) {
  QImage Image(40, 40, QImage::Format_RGB32);
  Image.fill(QColor(0x80, 0x80, 0x80));
  QPainter Painter(&Image);
  TCanvas Canvas;
  Canvas.Attach(&Painter);
  Paint(Canvas);
  Canvas.Detach();
  return Image;
}

// The fill colour of PaintOnCanvas as an opaque QRgb; the two must stay equal, or the checks for
// untouched pixels fail.
constexpr QRgb Grey = 0xFF808080;

}  // namespace

// The low byte is red in a TColor but blue in a QRgb, so 0x0000FF must come out as 0xFFFF0000. A
// grey has equal bytes and would not show a swap.
TEST(ColorToQColor, PlainColoursAreBgrAndTheInvalidColourIsBlack) {
  EXPECT_EQ(ColorToQColor(0x0000FF).rgb(), 0xFFFF0000);
  EXPECT_EQ(ColorToQColor(0xFF0000).rgb(), 0xFF0000FF);
  EXPECT_EQ(ColorToQColor(0x363636).rgb(), 0xFF363636);
  EXPECT_EQ(ColorToQColor(InvalidColor).rgb(), 0xFF000000);
}

TEST(Canvas, RectangleOutlinesItsOutermostPixelsAndFillsTheInside) {
  const QImage Image = PaintOnCanvas([](TCanvas& Canvas) {
    Canvas.Pen.Color = clWhite;
    Canvas.Brush.Color = 0x0000FF;
    // Columns 5 to 14 and rows 5 to 11 are painted: (14, 11) is the last outline pixel, and column
    // 15 and row 12 stay grey.
    Canvas.Rectangle(5, 5, 15, 12);
  });
  EXPECT_EQ(Image.pixel(5, 5), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(14, 11), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(14, 5), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(6, 6), 0xFFFF0000);
  EXPECT_EQ(Image.pixel(13, 10), 0xFFFF0000);
  EXPECT_EQ(Image.pixel(15, 5), Grey);
  EXPECT_EQ(Image.pixel(5, 12), Grey);
  EXPECT_EQ(Image.pixel(4, 4), Grey);
}

TEST(Canvas, LineToStopsShortOfItsEndPoint) {
  const QImage Image = PaintOnCanvas([](TCanvas& Canvas) {
    Canvas.Pen.Color = clWhite;
    Canvas.MoveTo(6, 3);
    Canvas.LineTo(20, 3);
    Canvas.MoveTo(30, 20);
    // Leftwards the end is left out as well: pixels 30 down to 26 are painted and 25 is not.
    Canvas.LineTo(25, 20);
    Canvas.MoveTo(2, 10);
    Canvas.LineTo(2, 14);
  });
  EXPECT_EQ(Image.pixel(5, 3), Grey);
  EXPECT_EQ(Image.pixel(6, 3), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(19, 3), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(20, 3), Grey);
  EXPECT_EQ(Image.pixel(30, 20), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(26, 20), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(25, 20), Grey);
  EXPECT_EQ(Image.pixel(2, 10), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(2, 13), 0xFFFFFFFF);
  EXPECT_EQ(Image.pixel(2, 14), Grey);
}

TEST(Canvas, TextPaintsItsWholeCellInTheBrushColour) {
  int Height = 0;
  const QImage Image = PaintOnCanvas([&](TCanvas& Canvas) {
    Canvas.Font.Face = QFont(QStringLiteral("Tahoma"));
    Canvas.Font.SetSize(11);
    Canvas.Font.Color = clWhite;
    Canvas.Brush.Color = clBlack;
    // Measured with the font already set, since the height belongs to the font in use; it then
    // gives the cell's last row, 4 + 18 - 1 = 21.
    Height = Canvas.TextHeight(QStringLiteral("37"));
    Canvas.TextOut(3, 4, QStringLiteral("37"));
  });
  EXPECT_EQ(Height, 18);
  // The cell's corners are behind no glyph: they show the brush.
  EXPECT_EQ(Image.pixel(3, 4), 0xFF000000);
  EXPECT_EQ(Image.pixel(3, 4 + Height - 1), 0xFF000000);
  EXPECT_EQ(Image.pixel(3, 4 + Height), Grey);
  EXPECT_EQ(Image.pixel(2, 4), Grey);
  // A few pure white pixels prove that glyphs were drawn over the brush; smoothed edges are mixed
  // colours and do not count.
  int White = 0;
  for (int Y = 4; Y < 4 + Height; ++Y) {
    for (int X = 3; X < 25; ++X) White += Image.pixel(X, Y) == 0xFFFFFFFF;
  }
  EXPECT_GT(White, 10);
}
