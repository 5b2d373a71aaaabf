/*
 * Translates TColor values and TRaster pixels into their Qt counterparts and paints with them
 * through the QPainter attached to a TCanvas. The drawing methods read the canvas's pen, brush and
 * font afresh on each call, so a change to them takes effect with the next call. Shapes on the
 * pixel grid are filled spans, which keep their edges exact. MoveTo and LineTo share a pen
 * position that outlives a single paint.
 */
#include "platform/Canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "graphics/Bitmap.h"

namespace {

// The system colours by index, as the roles of the application's palette.
// Indices with no counterpart here paint black.
QColor SystemColor(int Index) {
  struct TRole {
    int Index;
    QPalette::ColorRole Role;
  };
  static constexpr TRole Roles[] = {
      {4, QPalette::Window},          {5, QPalette::Base},
      {7, QPalette::WindowText},      {8, QPalette::Text},
      {13, QPalette::Highlight},      {14, QPalette::HighlightedText},
      {15, QPalette::Button},         {16, QPalette::Dark},
      {17, QPalette::PlaceholderText}, {18, QPalette::ButtonText},
      {20, QPalette::Light},          {21, QPalette::Shadow},
      {22, QPalette::Midlight},       {23, QPalette::ToolTipText},
      {24, QPalette::ToolTipBase},    {26, QPalette::Link},
  };
  for (const TRole& Entry : Roles) {
    // Looked up on each call, so a changed palette shows at the next paint.
    if (Entry.Index == Index) return QApplication::palette().color(Entry.Role);
  }
  return Qt::black;
}

}  // namespace

QColor ColorToQColor(TColor Color) {
  // Bit 31 makes the value negative: 0x80000008 is masked to index 8 and gives QPalette::Text.
  if (Color < 0) return SystemColor(Color & 0xFF);
  return QColor(RedOf(Color), GreenOf(Color), BlueOf(Color));
}

QImage RasterImage(const TRaster& Raster) {
  if (Raster.Empty()) return QImage();
  switch (Raster.Format()) {
    case TPixelFormat::Indexed8: {
      QImage Image(Raster.Bits(), Raster.Width(), Raster.Height(), Raster.Stride(),
                   QImage::Format_Indexed8);
      const auto& Palette = Raster.Palette();
      // Indexed pixels are only positions in this table, so the image needs it before it is drawn.
      Image.setColorTable(QList<QRgb>(Palette.begin(), Palette.end()));
      return Image;
    }
    case TPixelFormat::Argb32:
      return QImage(Raster.Bits(), Raster.Width(), Raster.Height(), Raster.Stride(),
                    QImage::Format_ARGB32);
    case TPixelFormat::Rgb32:
      break;
  }
  // Format_RGB32 ignores the fourth byte of each pixel, so these rasters paint opaque, whereas
  // Argb32 ones blend by their alpha.
  return QImage(Raster.Bits(), Raster.Width(), Raster.Height(), Raster.Stride(),
                QImage::Format_RGB32);
}

void TCanvas::FillRect(int X1, int Y1, int X2, int Y2) {
  if (X2 <= X1 || Y2 <= Y1) return;
  FPainter->fillRect(QRect(X1, Y1, X2 - X1, Y2 - Y1), ColorToQColor(Brush.Color));
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  if (X2 <= X1 || Y2 <= Y1) return;
  const QColor Outline = ColorToQColor(Pen.Color);
  // At a width or height of 1 or 2 the inset rectangle is empty and FillRect returns: (0, 0, 2, 5)
  // gives (1, 1, 1, 4), and the outline alone covers it.
  FillRect(X1 + 1, Y1 + 1, X2 - 1, Y2 - 1);
  FPainter->fillRect(QRect(X1, Y1, X2 - X1, 1), Outline);
  FPainter->fillRect(QRect(X1, Y2 - 1, X2 - X1, 1), Outline);
  FPainter->fillRect(QRect(X1, Y1, 1, Y2 - Y1), Outline);
  FPainter->fillRect(QRect(X2 - 1, Y1, 1, Y2 - Y1), Outline);
}

void TCanvas::MoveTo(int X, int Y) noexcept {
  FPenX = X;
  FPenY = Y;
}

void TCanvas::LineTo(int X, int Y) {
  const QColor Color = ColorToQColor(Pen.Color);
  if (Y == FPenY || X == FPenX) {
    // Straight lines are filled spans, exact to the pixel.
    const int Left = std::min(FPenX, X), Right = std::max(FPenX, X);
    const int Top = std::min(FPenY, Y), Bottom = std::max(FPenY, Y);
    if (Y == FPenY) {
      // The start pixel is painted and the end pixel is not, in both directions: from 2 to 5 fills
      // 2, 3, 4; from 5 to 2 fills 3, 4, 5. A line to the pen's own position has width 0 and
      // paints nothing.
      FPainter->fillRect(QRect(X < FPenX ? Left + 1 : Left, Y, Right - Left, 1), Color);
    } else {
      FPainter->fillRect(QRect(X, Y < FPenY ? Top + 1 : Top, 1, Bottom - Top), Color);
    }
  } else {
    QPen Line(Color, 0, Qt::SolidLine, Qt::FlatCap);
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setPen(Line);
    FPainter->drawLine(FPenX, FPenY, X, Y);
  }
  // The next LineTo starts on the pixel this one left out, so joined lines have no gap.
  MoveTo(X, Y);
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
  FPainter->setFont(Font.Face);
  FPainter->setPen(ColorToQColor(Font.Color));
  // In opaque mode the painter fills the cell behind the glyphs from the same
  // layout it draws them with: measuring the text first would shape it twice,
  // the larger part of a text's cost.
  FPainter->setBackgroundMode(Qt::OpaqueMode);
  FPainter->setBackground(ColorToQColor(Brush.Color));
  // drawText takes the baseline, so the ascent is added to bring the cell's top to Y; the metrics
  // are right only after setFont.
  FPainter->drawText(X, Y + FPainter->fontMetrics().ascent(), Text);
  FPainter->setBackgroundMode(Qt::TransparentMode);
}

int TCanvas::TextHeight([[maybe_unused]] const QString& Text) const {
  return QFontMetrics(Font.Face).height();
}

void TCanvas::Draw(int X, int Y, const TBitmap& Bitmap) {
  if (Bitmap.Empty()) return;
  FPainter->drawImage(X, Y, RasterImage(Bitmap.Raster()));
}
