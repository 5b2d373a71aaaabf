#include "ThermalScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int SceneWidth = 320;
constexpr int SceneHeight = 240;

// The bar and its surround, as the readout's users count on finding them.
constexpr int BarLeft = 291;
constexpr int BarRight = 306;
constexpr int BarTopRow = 79;
constexpr int BarBottomRow = 174;

// Overlay colours; none of them is a bar colour, which MakeSourceImage checks.
constexpr QRgb OverlayWhite = 0xFFFFFFFF;
constexpr QRgb OverlayFrame = 0xFFD0D0D0;
constexpr QRgb OverlayBlack = 0xFF000000;

double SmoothStep(double Edge0, double Edge1, double X) {
  const double T = std::clamp((X - Edge0) / (Edge1 - Edge0), 0.0, 1.0);
  return T * T * (3 - 2 * T);
}

double Mix(double A, double B, double T) { return A + (B - A) * T; }

// --- the palette -----------------------------------------------------------

struct TStop {
  double At;  // 0 coldest .. 1 hottest
  double Red, Green, Blue;
};

constexpr TStop PaletteStops[] = {
    {0.00, 14, 0, 26},     {0.14, 52, 2, 98},     {0.30, 112, 4, 150}, {0.44, 178, 16, 132},
    {0.56, 226, 48, 70},   {0.67, 246, 104, 14},  {0.78, 254, 162, 8}, {0.88, 255, 214, 40},
    {0.95, 255, 240, 128}, {1.00, 255, 252, 226},
};

QRgb PaletteAt(double At) {
  const TStop* Stop = std::begin(PaletteStops);
  while (Stop + 2 < std::end(PaletteStops) && At > Stop[1].At) ++Stop;
  const double T = std::clamp((At - Stop[0].At) / (Stop[1].At - Stop[0].At), 0.0, 1.0);
  return qRgb(static_cast<int>(std::lround(Mix(Stop[0].Red, Stop[1].Red, T))),
              static_cast<int>(std::lround(Mix(Stop[0].Green, Stop[1].Green, T))),
              static_cast<int>(std::lround(Mix(Stop[0].Blue, Stop[1].Blue, T))));
}

// --- fields ----------------------------------------------------------------

class TField {
public:
  TField(int Width, int Height, double Value = 0)
      : FWidth(Width), FHeight(Height), FValues(static_cast<std::size_t>(Width) * Height, Value) {}

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  double& At(int X, int Y) { return FValues[static_cast<std::size_t>(Y) * FWidth + X]; }
  double At(int X, int Y) const { return FValues[static_cast<std::size_t>(Y) * FWidth + X]; }
  double Clamped(int X, int Y) const {
    return At(std::clamp(X, 0, FWidth - 1), std::clamp(Y, 0, FHeight - 1));
  }

private:
  int FWidth;
  int FHeight;
  std::vector<double> FValues;
};

TField Blurred(const TField& Source, double Sigma) {
  const int Radius = static_cast<int>(std::ceil(3 * Sigma));
  std::vector<double> Kernel(2 * Radius + 1);
  double Sum = 0;
  for (int I = -Radius; I <= Radius; ++I)
    Sum += Kernel[I + Radius] = std::exp(-I * I / (2 * Sigma * Sigma));
  for (double& Weight : Kernel) Weight /= Sum;

  TField Across(Source.Width(), Source.Height());
  for (int Y = 0; Y < Source.Height(); ++Y)
    for (int X = 0; X < Source.Width(); ++X) {
      double Value = 0;
      for (int I = -Radius; I <= Radius; ++I)
        Value += Kernel[I + Radius] * Source.Clamped(X + I, Y);
      Across.At(X, Y) = Value;
    }
  TField Result(Source.Width(), Source.Height());
  for (int Y = 0; Y < Source.Height(); ++Y)
    for (int X = 0; X < Source.Width(); ++X) {
      double Value = 0;
      for (int I = -Radius; I <= Radius; ++I)
        Value += Kernel[I + Radius] * Across.Clamped(X, Y + I);
      Result.At(X, Y) = Value;
    }
  return Result;
}

// A fixed hash in place of a random engine, so every run and every standard
// library gives the same picture.
double Hash01(std::uint32_t X, std::uint32_t Y, std::uint32_t Seed) {
  std::uint32_t H = X * 0x8DA6B343u ^ Y * 0xD8163841u ^ Seed * 0xCB1AB31Fu;
  H ^= H >> 16;
  H *= 0x7FEB352Du;
  H ^= H >> 15;
  H *= 0x846CA68Bu;
  H ^= H >> 16;
  return H / 4294967296.0;
}

// Smooth value noise in -1 .. 1 with features about Cell pixels across.
double ValueNoise(double X, double Y, double Cell, std::uint32_t Seed) {
  const double U = X / Cell;
  const double V = Y / Cell;
  const double FloorU = std::floor(U);
  const double FloorV = std::floor(V);
  const auto I = static_cast<std::uint32_t>(static_cast<std::int32_t>(FloorU) + 1000);
  const auto J = static_cast<std::uint32_t>(static_cast<std::int32_t>(FloorV) + 1000);
  const double Tu = SmoothStep(0, 1, U - FloorU);
  const double Tv = SmoothStep(0, 1, V - FloorV);
  const double Top = Mix(Hash01(I, J, Seed), Hash01(I + 1, J, Seed), Tu);
  const double Bottom = Mix(Hash01(I, J + 1, Seed), Hash01(I + 1, J + 1, Seed), Tu);
  return 2 * Mix(Top, Bottom, Tv) - 1;
}

double Blob(double X, double Y, double CentreX, double CentreY, double SigmaX, double SigmaY) {
  const double Dx = (X - CentreX) / SigmaX;
  const double Dy = (Y - CentreY) / SigmaY;
  return std::exp(-(Dx * Dx + Dy * Dy) / 2);
}

// An ellipse seen as a rounded body: Radius is 1 on its outline; Coverage is
// the soft-edged area; Facing falls from 1 at the centre to 0 at the outline,
// where the surface turns away from the camera and reads cooler.
struct TEllipse {
  double CentreX, CentreY, RadiusX, RadiusY;

  double Radius(double X, double Y) const {
    return std::hypot((X - CentreX) / RadiusX, (Y - CentreY) / RadiusY);
  }
  double Coverage(double X, double Y) const {
    const double Distance = (Radius(X, Y) - 1) * std::min(RadiusX, RadiusY);
    return SmoothStep(1.2, -1.2, Distance);
  }
  double Facing(double X, double Y) const {
    const double R = std::min(Radius(X, Y), 1.0);
    return std::sqrt(1 - R * R);
  }
};

// Painter's order, background first: each layer lays its temperature over
// what lies below in proportion to its coverage.
void Lay(double& Temperature, double Coverage, double LayerTemperature) {
  Temperature = Mix(Temperature, LayerTemperature, Coverage);
}

// The measuring box sits on the eyes. Stroked with a 1-pixel pen it covers one
// column and one row more than its size: columns 118..162, rows 92..116.
const QRect MeasuringBox(118, 92, 44, 24);

constexpr double Centre = 140;  // the subject's axis; the bar takes the right edge
constexpr double Pi = 3.14159265358979323846;

// Distance into a rectangle with rounded corners: positive inside, negative
// outside, 0 on its outline.
double InsideBox(double X, double Y, QRectF Box, double Radius) {
  const double Qx = std::abs(X - Box.center().x()) - Box.width() / 2 + Radius;
  const double Qy = std::abs(Y - Box.center().y()) - Box.height() / 2 + Radius;
  const double Outside = std::hypot(std::max(Qx, 0.0), std::max(Qy, 0.0));
  return Radius - Outside - std::min(std::max(Qx, Qy), 0.0);
}

double Edge(double Inside) { return SmoothStep(-1, 1, Inside); }

double Wall(double X, double Y) {
  double T = 25.0 + 1.0 * (1 - Y / SceneHeight);  // warm air gathers under the ceiling
  T += 0.35 * ValueNoise(X, Y, 46, 11) + 0.12 * ValueNoise(X, Y, 13, 12);
  T += 2.6 * Blob(X, Y, 21, Y, 2.6, 1) + 1.1 * Blob(X, Y, 21, Y, 9, 1);  // a riser pipe

  // A window: cold glass, a warmer frame and mullion, warmer still at the
  // bottom, where the radiator's air rises over it.
  const QRectF Window(198, 22, 72, 96);
  const double InWindow = InsideBox(X, Y, Window, 3);
  const double Glass = Edge(InWindow - 3) * Edge(std::abs(X - 234) - 1.5);
  const double Plume = std::exp(-std::abs(140 - Y) / 24) * SmoothStep(178, 150, Y) *
                       SmoothStep(-6, 4, InsideBox(X, Y, QRectF(200, 60, 72, 120), 8));
  T = Mix(T, 25.5, Edge(InWindow));
  T = Mix(T, 24.0 + 0.7 * Y / SceneHeight + 0.1 * ValueNoise(X, Y, 9, 13), Glass);
  T += 2.0 * Plume;

  // The radiator below it: hot fins, the water cooling on its way down.
  const double InRadiator = InsideBox(X, Y, QRectF(200, 138, 72, 40), 2);
  const double Fins = 0.5 + 0.5 * std::cos(2 * Pi * (X - 200) / 6);
  T = Mix(T, 33.5 - 2.2 * (Y - 138) / 40 - 1.4 * Fins, Edge(InRadiator));
  return T;
}

// The shoulders' outline: the slope from the neck, then the arms falling away.
double InsideShoulders(double X, double Y) {
  const double Dx = std::abs(X - Centre);
  const double FromTop = Y - (169 + 16 * (Dx / 100) * (Dx / 100));
  const double FromSide = 104 + 0.12 * (Y - 190) - Dx;
  constexpr double Round = 16;
  if (FromTop < Round && FromSide < Round)
    return Round - std::hypot(Round - FromTop, Round - FromSide);
  return std::min(FromTop, FromSide);
}

double Clothing(double X, double Y) {
  const double Across = (X - Centre) / (104 + 0.12 * (Y - 190));
  const double Facing = std::sqrt(std::max(0.0, 1 - Across * Across));
  double T = 27.6 + 2.2 * Facing + 1.2 * SmoothStep(0, 14, InsideShoulders(X, Y));
  T += 0.9 * Blob(X, Y, Centre, 178, 34, 12);      // heat from the neck under the collar
  T += 0.45 * ValueNoise(X, Y, 17, 21);            // folds
  T -= 0.6 * Blob(X, Y, Centre - 72, 240, 4, 36);  // where the arms meet the body
  T -= 0.6 * Blob(X, Y, Centre + 72, 240, 4, 36);
  return T;
}

// Warm and cool spots over the face's base, in degrees. A feature off the
// axis (Dx > 0) comes in a mirrored pair.
struct TFeature {
  double Dx, Y, SigmaX, SigmaY, Degrees;
};

constexpr TFeature FaceFeatures[] = {
    {8, 103, 2.2, 2.0, 1.1},  // inner corners of the eyes: the warmest skin
    {14, 104, 6, 3.2, 0.55},  // eye sockets
    {0, 84, 16, 6, 0.5},      // forehead
    {14, 95, 6, 1.8, -0.35},  // brows
    {32, 98, 3, 8, 0.6},      // temples, over the arteries
    {0, 119, 4.2, 8, -1.9},   // nose, cooled by breath
    {0, 126, 3.5, 3, -0.9},   // nose tip
    {4, 131, 1.8, 1.4, 0.5},  // nostrils
    {0, 139, 10, 2.0, 0.9},   // lips
    {19, 123, 7, 7, -0.7},    // cheeks
    {0, 147, 9, 3.5, -0.4},   // chin
};

double Face(const TEllipse& Head, double X, double Y) {
  double T = 32.0 + 3.2 * Head.Facing(X, Y);
  for (const TFeature& Feature : FaceFeatures) {
    T += Feature.Degrees *
         Blob(X, Y, Centre + Feature.Dx, Feature.Y, Feature.SigmaX, Feature.SigmaY);
    if (Feature.Dx > 0)
      T += Feature.Degrees *
           Blob(X, Y, Centre - Feature.Dx, Feature.Y, Feature.SigmaX, Feature.SigmaY);
  }
  return T;
}

double Hairline(double X) { return 77 + 0.027 * (X - Centre) * (X - Centre); }

TField TemperatureField() {
  const TEllipse Head{Centre, 101, 36, 48};
  const TEllipse Hair{Centre, 97, 39.5, 51};
  const TEllipse LeftEar{Centre - 36, 108, 6, 12};
  const TEllipse RightEar{Centre + 36, 108, 6, 12};

  TField Body(SceneWidth, SceneHeight);
  TField Field(SceneWidth, SceneHeight);
  for (int Py = 0; Py < SceneHeight; ++Py)
    for (int Px = 0; Px < SceneWidth; ++Px) {
      const double X = Px + 0.5;
      const double Y = Py + 0.5;
      double T = Wall(X, Y);
      double Covered = 0;
      auto LayBody = [&](double Coverage, double LayerTemperature) {
        Lay(T, Coverage, LayerTemperature);
        Covered = Mix(Covered, 1, Coverage);
      };

      LayBody(Edge(InsideShoulders(X, Y)), Clothing(X, Y));
      // The open collar: skin in a V below the neck.
      const double Collar = Edge((196 - Y) * 0.55 - std::abs(X - Centre)) * SmoothStep(166, 172, Y);
      Lay(T, Collar, 33.6 + 0.6 * Blob(X, Y, Centre, 178, 10, 8));

      // The neck flares into the shoulders at its base.
      const double NeckHalfWidth = 19 + 9 * SmoothStep(160, 184, Y);
      const double Neck = Edge(NeckHalfWidth - std::abs(X - Centre)) * SmoothStep(186, 182, Y) *
                          SmoothStep(110, 120, Y);
      const double NeckAcross = (X - Centre) / (NeckHalfWidth + 1);
      const double NeckFacing = std::sqrt(std::max(0.0, 1 - NeckAcross * NeckAcross));
      LayBody(Neck, 31.8 + 2.6 * NeckFacing + 0.9 * Blob(X, Y, Centre, 151, 15, 3.5));

      LayBody(LeftEar.Coverage(X, Y), 32.0 + 1.2 * LeftEar.Facing(X, Y));
      LayBody(RightEar.Coverage(X, Y), 32.0 + 1.2 * RightEar.Facing(X, Y));
      LayBody(Head.Coverage(X, Y), Face(Head, X, Y));

      // Hair insulates: cool on the crown, warmer where it thins at the hairline.
      const double ToHairline = Hairline(X) + 2 * ValueNoise(X, 0, 7, 32) - Y;
      const double HairCover = Hair.Coverage(X, Y) * SmoothStep(-2.5, 2.5, ToHairline);
      const double HairTemperature = 28.6 + 1.2 * Hair.Facing(X, Y) +
                                     2.2 * SmoothStep(14, 0, ToHairline) +
                                     0.3 * ValueNoise(X, Y, 5, 31);
      LayBody(HairCover, HairTemperature);

      Field.At(Px, Py) = T;
      Body.At(Px, Py) = Covered;
    }

  // The body warms the wall behind it and the lens softens every edge.
  const TField Halo = Blurred(Body, 11);
  for (int Y = 0; Y < SceneHeight; ++Y)
    for (int X = 0; X < SceneWidth; ++X)
      Field.At(X, Y) += 0.8 * Halo.At(X, Y) * (1 - Body.At(X, Y));
  TField Result = Blurred(Field, 0.8);
  for (int Y = 0; Y < SceneHeight; ++Y)
    for (int X = 0; X < SceneWidth; ++X)
      Result.At(X, Y) +=
          0.13 * (Hash01(static_cast<std::uint32_t>(X), static_cast<std::uint32_t>(Y), 41) - 0.5);
  return Result;
}

int RowOfTemperature(double Temperature) {
  const double Row = (BarTopTemperature - Temperature) * (BarRows - 1) /
                     (BarTopTemperature - BarBottomTemperature);
  return std::clamp(static_cast<int>(std::lround(Row)), 0, BarRows - 1);
}

double TemperatureOfRow(int Row) {
  return BarTopTemperature - Row * (BarTopTemperature - BarBottomTemperature) / (BarRows - 1);
}

// --- overlays --------------------------------------------------------------

QFont OverlayFont(int PixelSize, bool Bold = false) {
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setPixelSize(PixelSize);
  Font.setBold(Bold);
  Font.setStyleStrategy(QFont::NoAntialias);
  Font.setHintingPreference(QFont::PreferFullHinting);
  if (QFontInfo(Font).family() != QStringLiteral("DejaVu Sans"))
    throw std::runtime_error("the overlays need the font DejaVu Sans (fonts-dejavu-core)");
  return Font;
}

// White marks, later ringed in black so they read on any part of the scene.
void DrawMarks(QPainter& Painter, double MaxTemperature, double BoxTemperature) {
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(QColor(OverlayWhite));
  // The logo: a ring round a dot, then three falling bars.
  QPainterPath Ring;
  Ring.addEllipse(QRectF(5, 4, 15, 15));
  Ring.addEllipse(QRectF(8, 7, 9, 9));
  Painter.drawPath(Ring);
  Painter.drawRect(11, 10, 3, 3);
  Painter.drawRect(24, 6, 3, 11);
  Painter.drawRect(29, 9, 3, 8);
  Painter.drawRect(34, 12, 3, 5);

  Painter.setPen(QColor(OverlayWhite));
  Painter.setBrush(Qt::NoBrush);
  Painter.setFont(OverlayFont(12, true));
  const QString Max = QStringLiteral("Max %1\u00B0C").arg(MaxTemperature, 0, 'f', 1);
  Painter.drawText(QRect(60, 2, 170, 16), Qt::AlignHCenter | Qt::AlignTop, Max);

  // The measuring box on the eyes, with its crosshair.
  Painter.drawRect(MeasuringBox);
  Painter.drawLine(140, 96, 140, 100);
  Painter.drawLine(140, 108, 140, 112);
  Painter.drawLine(128, 104, 135, 104);
  Painter.drawLine(145, 104, 152, 104);

  Painter.setFont(OverlayFont(11));
  Painter.drawText(QRect(5, 209, 200, 14), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("2024-03-14  10:27:51"));
  Painter.drawText(QRect(5, 223, 200, 14), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("\u03B5 0.95   Box %1\u00B0C").arg(BoxTemperature, 0, 'f', 1));
  Painter.drawText(QRect(279, 62, 40, 13), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("37"));
  Painter.drawText(QRect(279, 178, 40, 13), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("24"));
}

// Ring every white mark with black: every clear pixel next to a mark.
void Outline(QImage& Layer) {
  const QImage Marks = Layer.copy();
  for (int Y = 0; Y < Layer.height(); ++Y)
    for (int X = 0; X < Layer.width(); ++X) {
      if (qAlpha(Marks.pixel(X, Y)) != 0) continue;
      bool Touches = false;
      for (int Dy = -1; Dy <= 1 && !Touches; ++Dy)
        for (int Dx = -1; Dx <= 1 && !Touches; ++Dx)
          Touches = Marks.valid(X + Dx, Y + Dy) && qAlpha(Marks.pixel(X + Dx, Y + Dy)) != 0;
      if (Touches) Layer.setPixel(X, Y, OverlayBlack);
    }
}

void DrawBarSurround(QImage& Layer) {
  for (int Y = BarTopRow - 2; Y <= BarBottomRow + 1; ++Y)
    for (int X = BarLeft - 2; X <= BarRight + 2; ++X) {
      const bool Frame =
          X == BarLeft - 2 || X == BarRight + 2 || Y == BarTopRow - 2 || Y == BarBottomRow + 1;
      const bool Gap = !Frame && (X == BarLeft - 1 || X == BarRight + 1 || Y == BarTopRow - 1);
      if (Frame) Layer.setPixel(X, Y, OverlayFrame);
      if (Gap) Layer.setPixel(X, Y, OverlayBlack);
    }
}

QImage Overlays(double MaxTemperature, double BoxTemperature) {
  QImage Layer(SceneWidth, SceneHeight, QImage::Format_ARGB32);
  Layer.fill(Qt::transparent);
  {
    QPainter Painter(&Layer);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::TextAntialiasing, false);
    DrawMarks(Painter, MaxTemperature, BoxTemperature);
  }
  // The marks drawn so far must be hard-edged white; anything else is a leak of smoothing.
  for (int Y = 0; Y < SceneHeight; ++Y)
    for (int X = 0; X < SceneWidth; ++X) {
      const QRgb Pixel = Layer.pixel(X, Y);
      if (qAlpha(Pixel) != 0 && Pixel != OverlayWhite)
        throw std::runtime_error("overlay marks are not hard-edged white");
    }
  Outline(Layer);
  DrawBarSurround(Layer);
  return Layer;
}

}  // namespace

std::array<QRgb, BarRows> BarColors() {
  std::array<QRgb, BarRows> Colors{};
  for (int Row = 0; Row < BarRows; ++Row) Colors[Row] = PaletteAt(1 - Row / double(BarRows - 1));
  for (int Row = 0; Row < BarRows; ++Row)
    for (int Other = 0; Other < Row; ++Other)
      if (Colors[Row] == Colors[Other]) throw std::runtime_error("two bar rows share a colour");
  return Colors;
}

QImage MakeColorMap() {
  const auto Colors = BarColors();
  QImage Map(16, BarRows, QImage::Format_RGB32);
  for (int Row = 0; Row < BarRows; ++Row)
    for (int X = 0; X < Map.width(); ++X) Map.setPixel(X, Row, Colors[Row]);
  return Map;
}

QImage MakeSourceImage() {
  const auto Colors = BarColors();
  for (QRgb Overlay : {OverlayWhite, OverlayFrame, OverlayBlack})
    if (std::find(Colors.begin(), Colors.end(), Overlay) != Colors.end())
      throw std::runtime_error("an overlay colour is also a bar colour");

  const TField Field = TemperatureField();
  std::vector<int> Rows(static_cast<std::size_t>(SceneWidth) * SceneHeight);
  int MaxRow = BarRows - 1;
  for (int Y = 0; Y < SceneHeight; ++Y)
    for (int X = 0; X < SceneWidth; ++X) {
      const int Row = RowOfTemperature(Field.At(X, Y));
      Rows[static_cast<std::size_t>(Y) * SceneWidth + X] = Row;
      MaxRow = std::min(MaxRow, Row);
    }

  // The readings the overlays print are the scene's own, as the camera's would be.
  double BoxSum = 0;
  for (int Y = MeasuringBox.top() + 1; Y <= MeasuringBox.bottom(); ++Y)
    for (int X = MeasuringBox.left() + 1; X <= MeasuringBox.right(); ++X)
      BoxSum += TemperatureOfRow(Rows[static_cast<std::size_t>(Y) * SceneWidth + X]);
  const double BoxTemperature = BoxSum / ((MeasuringBox.width() - 1) * (MeasuringBox.height() - 1));
  const QImage Layer = Overlays(TemperatureOfRow(MaxRow), BoxTemperature);
  QImage Picture(SceneWidth, SceneHeight, QImage::Format_RGB32);
  for (int Y = 0; Y < SceneHeight; ++Y)
    for (int X = 0; X < SceneWidth; ++X) {
      const QRgb Overlay = Layer.pixel(X, Y);
      const int Row = Rows[static_cast<std::size_t>(Y) * SceneWidth + X];
      Picture.setPixel(X, Y, qAlpha(Overlay) != 0 ? Overlay : Colors[Row]);
    }
  for (int Row = 0; Row < BarRows; ++Row)
    for (int X = BarLeft; X <= BarRight; ++X) Picture.setPixel(X, BarTopRow + Row, Colors[Row]);
  return Picture;
}
