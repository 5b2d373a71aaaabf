#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "graphics/TColor.h"

class QPainter;
class TBitmap;
class TRaster;
class QImage;

// The colour a TColor paints: 0x00BBGGRR as it is; a value with bit 31 set as
// the system colour its low byte names, black where it names none (so the
// invalid colour, all bits set, paints black).
QColor ColorToQColor(TColor Color);

// A view of a raster's pixels as an image, sharing them (no copy). It is valid
// while the raster lives.
QImage RasterImage(const TRaster& Raster);

struct TPen {
  TColor Color = clBlack;
};

struct TBrush {
  TColor Color = clWhite;
};

struct TCanvasFont {
  QFont Face;
  TColor Color = clBlack;
  void SetSize(int Points) { Face.setPointSize(Points); }
};

// A drawing surface with a pen, a brush and a font that persist from one use
// to the next. Coordinates are pixels; rectangles cover x1 <= x < x2 and
// y1 <= y < y2. Drawing happens only while a painter is attached.
class TCanvas {
public:
  TPen Pen;
  TBrush Brush;
  TCanvasFont Font;

  void Attach(QPainter* Painter) noexcept { FPainter = Painter; }
  void Detach() noexcept { FPainter = nullptr; }

  // Fills the rectangle with the brush colour; no outline.
  void FillRect(int X1, int Y1, int X2, int Y2);
  // A one-pixel outline in the pen colour on the rectangle's outermost pixels,
  // the inside filled with the brush colour.
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void MoveTo(int X, int Y) noexcept;
  // A one-pixel line in the pen colour, up to but not including the end point.
  void LineTo(int X, int Y);
  // The text's cell has its top-left corner at (X, Y) and is painted in the
  // brush colour behind the glyphs.
  void TextOut(int X, int Y, const QString& Text);
  // The cell height of the current font for a one-line text.
  int TextHeight(const QString& Text) const;
  // The bitmap at its natural size, pixels copied as they are.
  void Draw(int X, int Y, const TBitmap& Bitmap);

private:
  QPainter* FPainter = nullptr;
  int FPenX = 0;
  int FPenY = 0;
};
