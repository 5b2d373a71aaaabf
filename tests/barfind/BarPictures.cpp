/*
 * Paints a synthetic thermal picture and reports where its colour bar lies, so that a test can
 * compare a finder's answer with the known box. Draw colours the scene pixel by pixel through a
 * palette, then lays the frame, the bar and the labels over it, in that order, since later paint
 * covers earlier. Scene and bar take their colours from the same palette function, so a bar colour
 * can also occur in the scene. The picture can then be turned into a raster, and a raster into
 * JPEG bytes.
 */
#include "BarPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "support/JpegWriter.h"

namespace BarPictures {
namespace {

// Within a table, At must rise strictly from 0 to 1: Along searches the stops in order and divides
// by the distance between two neighbours.
struct TStop {
  double At;  // 0 cold .. 1 hot
  int Red, Green, Blue;
};

constexpr std::array IronStops{TStop{0.00, 10, 0, 30},    TStop{0.20, 70, 0, 130},  TStop{0.40, 160, 20, 140},
                               TStop{0.55, 220, 60, 60},  TStop{0.70, 250, 130, 10}, TStop{0.85, 255, 200, 30},
                               TStop{1.00, 255, 250, 230}};
constexpr std::array RainbowStops{TStop{0.00, 30, 0, 90},   TStop{0.18, 0, 40, 255},  TStop{0.36, 0, 220, 230},
                                  TStop{0.52, 20, 220, 20}, TStop{0.68, 250, 240, 0}, TStop{0.84, 255, 60, 0},
                                  TStop{1.00, 255, 255, 255}};
constexpr std::array GreyStops{TStop{0.00, 8, 8, 8}, TStop{1.00, 248, 248, 248}};

template <std::size_t N>
QRgb Along(const std::array<TStop, N>& Stops, double At) {
  // Keeps T within 0..1, so that no channel leaves the range between its two stops.
  At = std::clamp(At, 0.0, 1.0);
  // The search ends at N - 2 at the latest, so Index + 1 is always a valid stop. A value exactly
  // on an inner stop stays in the lower segment with T = 1 and gets that stop's colour.
  std::size_t Index = 0;
  while (Index + 2 < N && At > Stops[Index + 1].At) ++Index;
  const TStop& A = Stops[Index];
  const TStop& B = Stops[Index + 1];
  const double T = (At - A.At) / (B.At - A.At);
  auto Mix = [T](int P, int Q) { return static_cast<int>(std::lround(P + (Q - P) * T)); };
  return qRgb(Mix(A.Red, B.Red), Mix(A.Green, B.Green), Mix(A.Blue, B.Blue));
}

QRgb ColorAt(TPalette Palette, double At) {
  switch (Palette) {
    case TPalette::Iron: return Along(IronStops, At);
    case TPalette::Rainbow: return Along(RainbowStops, At);
    case TPalette::Grey: return Along(GreyStops, At);
  }
  return 0;
}

// A warm body on a cooler, gently uneven background, with a texture of a few
// levels as a real scene has.
double SceneAt(int X, int Y, int Width, int Height) {
  // Body and spot are placed in fractions of the picture and scale with it; the texture runs on
  // pixel coordinates and keeps its grain at any size.
  const double U = static_cast<double>(X) / Width;
  const double V = static_cast<double>(Y) / Height;
  const double Body = std::exp(-(std::pow((U - 0.42) / 0.16, 2) + std::pow((V - 0.5) / 0.28, 2)) / 2);
  const double Spot = std::exp(-(std::pow((U - 0.25) / 0.05, 2) + std::pow((V - 0.3) / 0.06, 2)) / 2);
  const double Texture = 0.03 * std::sin(X * 0.9 + Y * 0.4) * std::cos(Y * 0.7);
  // The sum never falls below 0.22, and at the body's centre it is 0.81 give or take the texture's
  // 0.03.
  return 0.25 + 0.12 * V + 0.5 * Body + 0.2 * Spot + Texture;
}

// Align replaces the centred position on one axis only: a label above or below the bar stays
// centred across it, one beside the bar stays centred on its height.
void DrawLabel(QPainter& Painter, const TLayout& Layout, const QString& Text, QPoint Anchor, Qt::Alignment Align) {
  QFont Font(Layout.Font);
  Font.setPixelSize(Layout.PixelSize);
  Painter.setFont(Font);
  const QFontMetrics Metrics(Font);
  const int TextWidth = Metrics.horizontalAdvance(Text);
  const int TextHeight = Metrics.ascent();
  // Anchor is the middle of the label's edge that faces the bar's end.
  int Left = Anchor.x() - TextWidth / 2;
  int Top = Anchor.y() - TextHeight / 2;
  if (Align & Qt::AlignBottom) Top = Anchor.y() - TextHeight;
  if (Align & Qt::AlignTop) Top = Anchor.y();
  if (Align & Qt::AlignRight) Left = Anchor.x() - TextWidth;
  if (Align & Qt::AlignLeft) Left = Anchor.x();
  if (Layout.Labels == TLabels::Boxed) {
    // The ground reaches 3 pixels past the text on each side, so it must be filled before the text
    // is drawn.
    Painter.fillRect(QRect(Left - 3, Top - 3, TextWidth + 6, TextHeight + 6), QColor(24, 24, 28));
  }
  Painter.setPen(QColor(255, 255, 255));
  // drawText takes the left end of the baseline, which lies one ascent below Top.
  Painter.drawText(QPoint(Left, Top + TextHeight), Text);
}

}  // namespace

TDrawn Draw(const TLayout& Layout) {
  TDrawn Drawn;
  QImage& Picture = Drawn.Picture;
  Picture = QImage(Layout.Width, Layout.Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Layout.Height; ++Y) {
    auto* Line = reinterpret_cast<QRgb*>(Picture.scanLine(Y));
    for (int X = 0; X < Layout.Width; ++X) {
      // Dividing by Height - 1 gives the top row exactly 1 and the bottom row exactly 0; Height
      // must be at least 2.
      const double At = Layout.SmoothScene ? 1.0 - static_cast<double>(Y) / (Layout.Height - 1)
                                           : SceneAt(X, Y, Layout.Width, Layout.Height);
      Line[X] = ColorAt(Layout.Palette, At);
    }
  }
  const bool Vertical = Layout.Side != TSide::Bottom;
  const int Across = Vertical ? 12 : 8;
  // Multiplied before dividing, to keep the integer precision: a height of 240 gives 132 rows, a
  // width of 320 gives 176 columns.
  const int Length = Vertical ? Layout.Height * 11 / 20 : Layout.Width * 11 / 20;
  TPixelBox& Bar = Drawn.Bar;
  if (Layout.Side == TSide::Right) Bar = {Layout.Width - Layout.Margin - Across, (Layout.Height - Length) / 2, Across, Length};
  if (Layout.Side == TSide::Left) Bar = {Layout.Margin, (Layout.Height - Length) / 2, Across, Length};
  if (Layout.Side == TSide::Bottom) Bar = {(Layout.Width - Length) / 2, Layout.Height - 22 - Across, Length, Across};
  // The box is returned even when no bar is drawn; it then tells only where the bar would have
  // been.
  if (!Layout.WithBar) return Drawn;

  QPainter Painter(&Picture);
  // One pixel larger on each side than the bar, which is painted over it, so a ring one pixel wide
  // remains outside Drawn.Bar.
  if (Layout.Framed) Painter.fillRect(QRect(Bar.X - 1, Bar.Y - 1, Bar.Width + 2, Bar.Height + 2), QColor(210, 210, 210));
  for (int Step = 0; Step < Length; ++Step) {
    // The hot end at the top of a vertical bar, at the right of a horizontal one.
    const double At = Vertical ? 1.0 - static_cast<double>(Step) / (Length - 1) : static_cast<double>(Step) / (Length - 1);
    const QColor Color = QColor::fromRgb(ColorAt(Layout.Palette, At));
    if (Vertical) {
      Painter.fillRect(QRect(Bar.X, Bar.Y + Step, Bar.Width, 1), Color);
    } else {
      Painter.fillRect(QRect(Bar.X + Step, Bar.Y, 1, Bar.Height), Color);
    }
  }
  if (Layout.Labels == TLabels::None) return Drawn;
  const int Gap = 5;
  if (Vertical) {
    const int Middle = Bar.X + Bar.Width / 2;
    // With a gap of 5, a boxed label's ground ends 2 rows short of the bar; a frame takes one of
    // them.
    DrawLabel(Painter, Layout, Layout.Hot, QPoint(Middle, Bar.Y - Gap), Qt::AlignBottom);
    DrawLabel(Painter, Layout, Layout.Cold, QPoint(Middle, Bar.Y + Bar.Height + Gap), Qt::AlignTop);
  } else {
    const int Middle = Bar.Y + Bar.Height / 2;
    DrawLabel(Painter, Layout, Layout.Cold, QPoint(Bar.X - Gap - 3, Middle), Qt::AlignRight);
    DrawLabel(Painter, Layout, Layout.Hot, QPoint(Bar.X + Bar.Width + Gap + 3, Middle), Qt::AlignLeft);
  }
  return Drawn;
}

TRaster RasterOf(const QImage& Picture) {
  // The conversion guarantees 4 bytes a pixel, which the copy relies on. Rows are copied singly,
  // so the two images may pad their lines differently.
  const QImage Rgb = Picture.convertToFormat(QImage::Format_RGB32);
  TRaster Raster = TRaster::Allocate(TPixelFormat::Rgb32, Rgb.width(), Rgb.height());
  for (int Y = 0; Y < Rgb.height(); ++Y) std::memcpy(Raster.Line(Y), Rgb.constScanLine(Y), static_cast<std::size_t>(Rgb.width()) * 4);
  return Raster;
}

std::vector<std::uint8_t> JpegFile(const TRaster& Picture, int Quality) {
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = Picture.Width();
  Recipe.Height = Picture.Height();
  Recipe.Quality = Quality;
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    for (int X = 0; X < Picture.Width(); ++X) {
      const TColor Color = Picture.Pixel(X, Y);
      Recipe.Samples.insert(Recipe.Samples.end(), {static_cast<std::uint8_t>(RedOf(Color)),
                                                   static_cast<std::uint8_t>(GreenOf(Color)),
                                                   static_cast<std::uint8_t>(BlueOf(Color))});
    }
  }
  return JpegWriter::WriteJpeg(Recipe);
}

std::string Describe(const TLayout& Layout) {
  // These tables are indexed by the enumerators' values, so their order must follow the enums in
  // the header. The default layout gives "IronRightFramedBoxedSans12"; layouts that differ only in
  // size, margin, label texts, WithBar or SmoothScene share a name.
  static const char* const Palettes[] = {"Iron", "Rainbow", "Grey"};
  static const char* const Sides[] = {"Right", "Left", "Bottom"};
  static const char* const Labels[] = {"NoLabels", "Boxed", "Plain"};
  std::string Name = std::string(Palettes[static_cast<int>(Layout.Palette)]) + Sides[static_cast<int>(Layout.Side)] +
                     (Layout.Framed ? "Framed" : "Bare") + Labels[static_cast<int>(Layout.Labels)] +
                     (Layout.Font.contains(QStringLiteral("Mono")) ? "Mono" : "Sans") + std::to_string(Layout.PixelSize);
  return Name;
}

}  // namespace BarPictures
