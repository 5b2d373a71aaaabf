/*
 * Draws two 32 x 32 pictures with QPainter and returns them with straight alpha. The folder is
 * built in layers from back to front: a blurred shadow, the back, a sheet of paper, then the flap.
 * The application icon is drawn without smoothing, since WriteIcon throws on a partly transparent
 * pixel.
 */
#include "Glyphs.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ThermalScene.h"

namespace {

// The drawing coordinates are written for this size, so changing it would not scale the pictures.
constexpr int GlyphSize = 32;

// A new QImage holds uninitialised memory, so it must be filled before anything is painted over
// it.
QImage Clear() {
  QImage Image(GlyphSize, GlyphSize, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::transparent);
  return Image;
}

// Corners lie on half pixels so that a pen one pixel wide covers whole pixels: a vertical line at
// 3.5 fills the column from 3 to 4.
QPainterPath FolderBack() {
  QPainterPath Path;
  Path.moveTo(3.5, 7.5);
  Path.lineTo(11.5, 7.5);
  Path.lineTo(14, 10);
  Path.lineTo(27.5, 10);
  Path.lineTo(27.5, 26.5);
  Path.lineTo(3.5, 26.5);
  Path.closeSubpath();
  return Path;
}

// The front flap leans back a little, as if the folder stood open.
QPainterPath FolderFront() {
  QPainterPath Path;
  Path.moveTo(6, 14);
  Path.lineTo(30, 14);
  Path.lineTo(27.5, 26.5);
  Path.lineTo(3.5, 26.5);
  Path.closeSubpath();
  return Path;
}

// A few passes of a 3-tap filter come close to a Gaussian; alpha only, as the
// shadow is black throughout.
QImage SoftAlpha(const QImage& Source, int Passes) {
  QImage Image = Source.convertToFormat(QImage::Format_ARGB32);
  // Even sweeps blur along rows and odd ones along columns, so each pass takes two.
  for (int Pass = 0; Pass < 2 * Passes; ++Pass) {
    // Reading from a copy keeps pixels already blurred in this sweep out of their neighbours'
    // sums.
    const QImage Before = Image.copy();
    const bool Across = Pass % 2 == 0;
    for (int Y = 0; Y < GlyphSize; ++Y)
      for (int X = 0; X < GlyphSize; ++X) {
        auto AlphaAt = [&](int I) {
          const int Px = Across ? std::clamp(X + I, 0, GlyphSize - 1) : X;
          const int Py = Across ? Y : std::clamp(Y + I, 0, GlyphSize - 1);
          return qAlpha(Before.pixel(Px, Py));
        };
        // Weights 1, 2, 1, with 2 added to round. At an edge between 120 and 0, the inner pixel
        // becomes 362 / 4 = 90 and the outer one 122 / 4 = 30.
        const int Alpha = (AlphaAt(-1) + 2 * AlphaAt(0) + AlphaAt(1) + 2) / 4;
        Image.setPixel(X, Y, qRgba(0, 0, 0, Alpha));
      }
  }
  return Image;
}

}  // namespace

QImage MakeFolderGlyph() {
  QImage Shadow = Clear();
  {
    QPainter Painter(&Shadow);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.translate(1.5, 1.5);
    // Filling the union once keeps the shadow even; two separate fills would darken the overlap.
    Painter.fillPath(FolderBack().united(FolderFront()), QColor(0, 0, 0, 120));
  }
  QImage Glyph = SoftAlpha(Shadow, 2).convertToFormat(QImage::Format_ARGB32_Premultiplied);

  QPainter Painter(&Glyph);
  Painter.setRenderHint(QPainter::Antialiasing);
  const QPen Outline(QColor(104, 66, 8), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
  Painter.setPen(Outline);
  Painter.setBrush(QColor(222, 158, 30));
  Painter.drawPath(FolderBack());

  Painter.setPen(QPen(QColor(150, 150, 150), 1.0));
  Painter.setBrush(QColor(252, 252, 248));
  // Drawn before the flap, which then hides the paper's lower part.
  Painter.drawRect(QRectF(7.5, 11.5, 17, 10));

  QLinearGradient Face(0, 14, 0, 26.5);
  Face.setColorAt(0, QColor(255, 228, 110));
  Face.setColorAt(1, QColor(244, 186, 44));
  Painter.setPen(Outline);
  Painter.setBrush(Face);
  Painter.drawPath(FolderFront());
  // A highlight along the flap's top edge gives it thickness.
  Painter.setPen(QPen(QColor(255, 246, 196), 1.0));
  Painter.drawLine(QPointF(7, 15.5), QPointF(28.5, 15.5));
  Painter.end();
  return Glyph.convertToFormat(QImage::Format_ARGB32);
}

QImage MakeApplicationIcon() {
  QImage Icon = Clear();
  QPainter Painter(&Icon);
  Painter.setRenderHint(QPainter::Antialiasing, false);

  // The window: frame, title bar with a close box, client area.
  Painter.fillRect(1, 3, 30, 26, QColor(30, 42, 68));
  Painter.fillRect(2, 4, 28, 5, QColor(58, 111, 196));
  Painter.fillRect(25, 5, 3, 3, QColor(232, 238, 248));
  Painter.fillRect(2, 9, 28, 19, QColor(242, 242, 242));

  // A tiny thermal picture in the bar's own colours: one warm spot.
  const auto Colors = BarColors();
  for (int Y = 11; Y <= 25; ++Y)
    for (int X = 4; X <= 17; ++X) {
      // Distance is 1 on an ellipse 5 wide and 6 high about the centre. Pixel (10, 17) gives about
      // 0.13 and row 18; the corner (4, 11) gives about 1.69 and row 143, which the clamp limits
      // to the bar's last row.
      const double Distance = std::hypot((X - 10.5) / 5.0, (Y - 17.5) / 6.0);
      const int Row = std::clamp(static_cast<int>(std::lround(8 + 80 * Distance)), 0, BarRows - 1);
      Icon.setPixel(X, Y, Colors[Row]);
    }

  // The thermometer: tube, column and bulb.
  const QColor Glass(70, 70, 80);
  const QColor Mercury(214, 32, 32);
  Painter.fillRect(21, 10, 5, 12, Glass);
  Painter.fillRect(22, 11, 3, 11, Qt::white);
  // Runs one row below the tube so that it meets the bulb, which is drawn later and covers the
  // join.
  Painter.fillRect(23, 15, 1, 8, Mercury);
  Painter.setPen(Glass);
  Painter.setBrush(Mercury);
  Painter.drawEllipse(QRect(20, 21, 6, 6));
  for (int Y : {12, 15, 18}) Painter.drawLine(27, Y, 28, Y);
  Painter.end();
  return Icon.convertToFormat(QImage::Format_ARGB32);
}
