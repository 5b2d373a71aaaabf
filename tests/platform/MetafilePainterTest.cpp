/*
 * Builds metafiles record by record in memory, plays them through DrawMetafile onto a QImage and
 * judges the outcome by single pixels, colour counts or the bounds of what was drawn. Emf100 adds
 * the end record and a frame of 100 x 100 pixels to a list of EMF records, and Render loads the
 * file and draws it on white; the WMF cases end their own list and go through WriteWmf. Order
 * matters within a list: an object is created before it is selected, and a mapping or text setting
 * comes before the figure it is to act on.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <bit>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/Metafile.h"
#include "platform/MetafilePainter.h"
#include "support/MetafileWriter.h"

using namespace MetafileWriter;

namespace {

constexpr TColor Yellow = RGB(255, 255, 0);
// The high bit marks a stock object, which is selected without a create record and takes no place
// in the handle table.
constexpr std::uint32_t NullPen = 0x80000008;    // the stock NULL_PEN
constexpr std::uint32_t GrayBrush = 0x80000002;  // the stock GRAY_BRUSH
constexpr std::uint32_t NullBrush = 0x80000005;  // the stock NULL_BRUSH

// A file the loader refuses throws from here and fails the test that asked for it.
TMetafile Load(const std::vector<std::uint8_t>& File) {
  TMetafile Metafile;
  Metafile.LoadFromBytes(File);
  return Metafile;
}

// Plays the metafile at its natural size with its top-left at Offset, on a
// white image of ImageSize (the natural size unless given).
QImage Render(const TMetafile& Metafile, QSize ImageSize = {}, QPoint Offset = {}) {
  const QSize Natural(Metafile.Width(), Metafile.Height());
  QImage Image(ImageSize.isEmpty() ? Natural : ImageSize, QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter Painter(&Image);
  // The target keeps the natural size even when the image is larger, so a pixel outside it shows
  // whether the drawing spills over.
  DrawMetafile(Painter, Metafile, QRect(Offset, Natural));
  return Image;
}
QImage Render(const std::vector<std::uint8_t>& File) { return Render(Load(File)); }

// QRgb and TColor hold red and blue at opposite ends, so the channels are taken apart and put
// together again before colours are compared.
TColor PixelAt(const QImage& Image, int X, int Y) {
  const QRgb Pixel = Image.pixel(X, Y);
  return RGB(qRed(Pixel), qGreen(Pixel), qBlue(Pixel));
}

// The bounding box of the pixels in Area for which Wanted holds.
QRect BoundsOf(const QImage& Image, QRect Area, const std::function<bool(TColor)>& Wanted) {
  // A default QRect is empty and uniting it with a pixel gives that pixel, so no match at all
  // comes back as an empty rectangle. Callers that rely on the edges check for that first or
  // compare edges that an empty one would fail.
  QRect Found;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y) {
    for (int X = Area.left(); X <= Area.right(); ++X) {
      if (Wanted(PixelAt(Image, X, Y))) Found |= QRect(X, Y, 1, 1);
    }
  }
  return Found;
}
// All three channels must be dark, so a full red, green or blue is not ink, and the pale rim of
// smoothed text is left out.
bool IsDark(TColor Color) {
  return RedOf(Color) < 128 && GreenOf(Color) < 128 && BlueOf(Color) < 128;
}
QRect InkOf(const QImage& Image) { return BoundsOf(Image, Image.rect(), IsDark); }
int CountOf(const QImage& Image, TColor Color) {
  int Count = 0;
  for (int Y = 0; Y < Image.height(); ++Y) {
    for (int X = 0; X < Image.width(); ++X) Count += PixelAt(Image, X, Y) == Color;
  }
  return Count;
}

// An EMF of 100 x 100 pixels in MM_TEXT: logical units are pixels.
std::vector<std::uint8_t> Emf100(TEmfRecords& Records, std::uint16_t Handles = 8) {
  // The frame is in hundredths of a millimetre: 26.46 mm / 25.4 * 96 dpi is 100 pixels. The end
  // record is appended here, so callers leave it out.
  TEmfRecipe Recipe;
  Recipe.Frame[2] = Recipe.Frame[3] = 2646;
  Recipe.Handles = Handles;
  return WriteEmf(Recipe, Records.Eof());
}
// A red brush at place 1 and no outline.
TEmfRecords RedFill() {
  TEmfRecords Records;
  // The null pen matters: the default black outline would otherwise colour the edge pixels that
  // several tests expect to be red.
  Records.CreateBrush(1, 0, SampleRed).SelectObject(1).SelectObject(NullPen);
  return Records;
}
// A pen 3 pixels wide at place 1.
TEmfRecords ThickPen(TColor Color) {
  TEmfRecords Records;
  // The width keeps a line's middle pixel fully covered, so an exact colour can be expected there.
  Records.CreatePen(1, 0, 3, Color).SelectObject(1);
  return Records;
}

// --- The samples. ---

struct TSample {
  // A named way to write one sample; the file is built when a test runs, and the name becomes part
  // of the test's name.
  const char* Name;
  std::function<std::vector<std::uint8_t>()> Write;
};
// GoogleTest picks this up to show a parameter by its name.
void PrintTo(const TSample& Sample, std::ostream* Out) { *Out << Sample.Name; }

const TSample Samples[] = {
    {"PlaceableWmf", [] { return SampleWmf(true); }},
    {"PlainWmf", [] { return SampleWmf(false); }},
    {"Emf", [] { return SampleEmf(); }},
};

class MetafilePainterSample : public testing::TestWithParam<TSample> {};

// One set of checks serves the WMF and the EMF samples, so the same picture must come out of both
// formats.
TEST_P(MetafilePainterSample, DrawsEachFigure) {
  const QImage Image = Render(GetParam().Write());
  ASSERT_EQ(Image.size(), QSize(SampleWidth, SampleHeight));
  EXPECT_EQ(PixelAt(Image, 35, 30), SampleRed) << "inside the rectangle";
  // The EMF frame is 5292 hundredths of a millimetre, a shade over 200 pixels:
  // an edge may fall either side of its pixel boundary.
  EXPECT_TRUE(PixelAt(Image, 9, 30) == clBlack || PixelAt(Image, 10, 30) == clBlack)
      << "the rectangle's outline";
  EXPECT_EQ(PixelAt(Image, 110, 30), SampleBlue) << "the ellipse's centre";
  EXPECT_EQ(PixelAt(Image, 81, 30), SampleBlue) << "the ellipse has no outline";
  EXPECT_EQ(PixelAt(Image, 55, 80), SampleGreen) << "on the polyline";
  EXPECT_EQ(PixelAt(Image, 55, 84), clWhite) << "off the 3-pixel polyline";
  EXPECT_EQ(PixelAt(Image, 5, 5), clWhite) << "the background is not painted";

  // The text hangs below its reference point (150, 55), the top of its cell.
  const QRect Ink = BoundsOf(Image, QRect(140, 40, 60, 60), IsDark);
  // Without ink the rectangle's edges mean nothing, so the test stops here. The limits below are
  // ranges because the glyphs' exact place within the cell depends on the font.
  ASSERT_FALSE(Ink.isEmpty());
  EXPECT_GE(Ink.left(), 150);
  EXPECT_LE(Ink.left(), 155);
  EXPECT_GE(Ink.top(), 55);
  EXPECT_LE(Ink.top(), 64);
  EXPECT_GE(Ink.width(), 15);
  EXPECT_GE(Ink.height(), 14);
}

// Any byte of a sample changed to a telling value: a file that loads draws
// without failing.
TEST_P(MetafilePainterSample, ChangedBytesDrawWithoutFailing) {
  const std::vector<std::uint8_t> Original = GetParam().Write();
  QImage Image(SampleWidth, SampleHeight, QImage::Format_RGB32);
  for (std::size_t At = 0; At < Original.size(); ++At) {
    // As a signed number's top byte these are zero, the largest positive, the most negative and
    // minus one, the values likeliest to upset sizes, counts and offsets.
    for (const std::uint8_t Value : {0x00, 0x7F, 0x80, 0xFF}) {
      // A new copy each time, so exactly one byte differs from the sample.
      std::vector<std::uint8_t> File = Original;
      File[At] = Value;
      TMetafile Metafile;
      try {
        Metafile.LoadFromBytes(File);
      } catch (const Exception&) {
        // Being refused is a valid outcome here; only an exception of another type, or one thrown
        // while drawing, fails the test.
        continue;
      }
      QPainter Painter(&Image);
      // The changed header may state a size quite unlike the image's; no pixel is checked, only
      // that the call returns.
      DrawMetafile(Painter, Metafile, QRect(0, 0, Metafile.Width(), Metafile.Height()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, MetafilePainterSample, testing::ValuesIn(Samples),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MetafilePainter, DrawsOnlyInsideItsTarget) {
  TEmfRecords Records = RedFill();
  // Far larger than the 100 x 100 picture on all sides, so only clipping can hold it to the
  // target.
  Records.Rectangle(-1000, -1000, 1000, 1000);
  const QImage Image = Render(Load(Emf100(Records)), QSize(200, 200), QPoint(50, 40));
  EXPECT_EQ(PixelAt(Image, 50, 40), SampleRed);
  EXPECT_EQ(PixelAt(Image, 149, 139), SampleRed);
  // The two corners show that the target is filled; the bounds show that no red lies beyond
  // columns 50 to 149 and rows 40 to 139.
  EXPECT_EQ(BoundsOf(Image, Image.rect(), [](TColor C) { return C == SampleRed; }),
            QRect(50, 40, 100, 100));
}

// A caller goes on painting with the same painter, so its transform, pen, brush and clipping must
// survive records that change all kinds of drawing state.
TEST(MetafilePainter, LeavesThePainterAsItWas) {
  QImage Image(50, 50, QImage::Format_RGB32);
  QPainter Painter(&Image);
  Painter.translate(3, 4);
  Painter.setPen(QPen(Qt::magenta, 5));
  Painter.setBrush(Qt::cyan);
  DrawMetafile(Painter, Load(SampleEmf()), QRect(0, 0, 40, 40));
  EXPECT_EQ(Painter.transform(), QTransform::fromTranslate(3, 4));
  EXPECT_EQ(Painter.pen(), QPen(Qt::magenta, 5));
  EXPECT_EQ(Painter.brush(), QBrush(Qt::cyan));
  EXPECT_FALSE(Painter.hasClipping());
}

TEST(MetafilePainter, AnEmptyMetafileDrawsNothing) {
  QImage Image(20, 20, QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter Painter(&Image);
  DrawMetafile(Painter, TMetafile(), QRect(0, 0, 20, 20));
  // Painting is ended before the pixels are read; all 20 x 20 = 400 must still be white.
  Painter.end();
  EXPECT_EQ(CountOf(Image, clWhite), 400);
}

// --- The mapping: each case fills a red figure that must cover Inside and
// leave Outside white. ---

struct TMappingCase {
  // Outside is chosen where the figure would land if the setting under test were ignored or
  // misapplied, so one white pixel there tells the two apart.
  const char* Name;
  std::function<std::vector<std::uint8_t>()> Write;
  QPoint Inside;
  QPoint Outside;
};
void PrintTo(const TMappingCase& Case, std::ostream* Out) { *Out << Case.Name; }

std::vector<std::uint8_t> FloatsRecord(std::uint32_t Type, std::vector<float> Values,
                                       std::vector<std::int32_t> More = {}) {
  TEmfRecords Records = RedFill();
  std::vector<std::int32_t> Params;
  // The records carry floats as raw bits in 32-bit fields: 1.0 has to go in as 0x3F800000, not as
  // the integer 1.
  for (const float Value : Values) Params.push_back(std::bit_cast<std::int32_t>(Value));
  // Whole-number fields follow the floats, such as the mode that ends record 36.
  Params.insert(Params.end(), More.begin(), More.end());
  Records.Values(Type, Params).Rectangle(0, 0, 20, 20);
  return Emf100(Records);
}

const TMappingCase MappingCases[] = {
    {"TextModeMovesByTheOrigins",
     [] {
       TEmfRecords R = RedFill();
       // Pixel = logical - window origin + viewport origin: x runs from 0 + 10 + 5 = 15 to 35.
       // Without the viewport origin it would start at 10 and cover x = 12.
       R.SetWindowOrg(-10, -10).SetViewportOrg(5, 0).Rectangle(0, 0, 20, 20);
       return Emf100(R);
     },
     {25, 20},
     {12, 20}},
    {"TextModeIgnoresExtents",
     [] {
       TEmfRecords R = RedFill();
       // Were the extents used, the scale would be 10 and the square would reach over (25, 25).
       R.SetWindowExt(10, 10).SetViewportExt(100, 100).Rectangle(0, 0, 20, 20);
       return Emf100(R);
     },
     {15, 15},
     {25, 25}},
    {"IsotropicTakesTheSmallerScale",
     [] {
       TEmfRecords R = RedFill();
       // The scales are 200 / 100 = 2 across and 50 / 100 = 0.5 down; with 0.5 for both the square
       // ends at 50, short of x = 60.
       R.SetMapMode(7).SetWindowExt(100, 100).SetViewportExt(200, 50).Rectangle(0, 0, 100, 100);
       return Emf100(R);
     },
     {40, 40},
     {60, 40}},
    {"AnisotropicWithTheYAxisUp",
     [] {
       TEmfRecords R = RedFill();
       // A row is (y - 100) * -1, so y 10 to 30 lands on rows 70 to 90; unflipped it would cover
       // (20, 20).
       R.SetMapMode(8).SetWindowOrg(0, 100).SetWindowExt(100, -100).SetViewportExt(100, 100);
       R.Rectangle(10, 10, 30, 30);
       return Emf100(R);
     },
     {20, 80},
     {20, 20}},
    {"LoMetricIsTenthsOfAMillimetreUp",
     [] {
       TEmfRecords R = RedFill();
       // Y points up in this mode, so the negative bottom edge is what brings the square into the
       // picture.
       R.SetMapMode(2).Rectangle(0, 0, 127, -127);  // 12.7 mm: 48 pixels at 96 dpi
       return Emf100(R);
     },
     {44, 44},
     {52, 44}},
    {"WorldTransformSet",
     [] {
       // The six values are a 2 x 2 matrix and then a shift: 50 to the right puts the square at x
       // 50 to 70.
       return FloatsRecord(35, {1, 0, 0, 1, 50, 0});
     },
     {60, 10},
     {10, 10}},
    {"WorldTransformMultiplied",
     [] {
       // Doubled, the 20-pixel square reaches 40, so 35 is red and 45 is not.
       return FloatsRecord(36, {2, 0, 0, 2, 0, 0}, {2});
     },  // MWT_LEFTMULTIPLY
     {35, 35},
     {45, 45}},
    {"RestoreDCBringsBackTheMapping",
     [] {
       TEmfRecords R = RedFill();
       // A negative number counts back from the latest save, so -2 returns to the state before
       // both origins. Going back one level only would leave the square at 50 to 70, over (60,
       // 60).
       R.SaveDC().SetWindowOrg(-50, -50).SaveDC().SetWindowOrg(-70, -70).RestoreDC(-2);
       R.Rectangle(0, 0, 20, 20);
       return Emf100(R);
     },
     {10, 10},
     {60, 60}},
    {"WmfScalesAndOffsets",
     [] {
       TWmfRecords R;
       // With the viewport doubled below and the window origin at -10, the square runs from (0 +
       // 10) * 2 = 20 to (20 + 10) * 2 = 60.
       R.SetMapMode(8).SetWindowExt(100, 100).SetViewportExt(100, 100);
       R.Raw(0x0412, {1, 2, 1, 2});      // META_SCALEVIEWPORTEXT: y 2/1, x 2/1
       R.Raw(0x020F, {0xFFF6, 0xFFF6});  // META_OFFSETWINDOWORG by (-10, -10)
       // WMF create records name no place: the brush gets 0 and the pen 1. Pen style 5 is the null
       // pen.
       R.CreateBrush(0, SampleRed).SelectObject(0).CreatePen(5, 0, 0).SelectObject(1);
       R.Rectangle(0, 0, 20, 20).Eof();
       TWmfRecipe Recipe;
       Recipe.Objects = 2;
       return WriteWmf(Recipe, R);
     },
     {50, 50},
     {10, 10}},
};

class MetafilePainterMapping : public testing::TestWithParam<TMappingCase> {};

// Both points are needed: the first shows that the figure arrived, the second that it is not
// simply everywhere.
TEST_P(MetafilePainterMapping, PlacesTheFigure) {
  const QImage Image = Render(GetParam().Write());
  EXPECT_EQ(PixelAt(Image, GetParam().Inside.x(), GetParam().Inside.y()), SampleRed);
  EXPECT_EQ(PixelAt(Image, GetParam().Outside.x(), GetParam().Outside.y()), clWhite);
}

INSTANTIATE_TEST_SUITE_P(Cases, MetafilePainterMapping, testing::ValuesIn(MappingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Objects. ---

TEST(MetafilePainterObjects, AWmfObjectTakesTheLowestFreePlace) {
  // Deleting red frees place 0, and green takes it although blue still holds place 1. Were green
  // put after blue, selecting 0 would not find it.
  TWmfRecords Records;
  Records
      .CreatePen(0, 3, SampleRed)   // place 0
      .CreatePen(0, 3, SampleBlue)  // place 1
      .DeleteObject(0)
      .CreatePen(0, 3, SampleGreen)  // place 0 again
      .SelectObject(0)
      .MoveTo(10, 50)
      .LineTo(90, 50)
      .SetWindowExt(100, 100)
      .Eof();
  TWmfRecipe Recipe;
  // The number of places in the object table, which a WMF states in its header.
  Recipe.Objects = 2;
  EXPECT_EQ(PixelAt(Render(WriteWmf(Recipe, Records)), 50, 50), SampleGreen);
}

TEST(MetafilePainterObjects, AFullTableTakesNoMore) {
  TWmfRecords Records;
  // Red fills the only place, so green is dropped. Selecting 1 then names nothing and must leave
  // the red pen in use.
  Records.CreatePen(0, 3, SampleRed).CreatePen(0, 3, SampleGreen).SelectObject(0).SelectObject(1);
  Records.MoveTo(10, 50).LineTo(90, 50).SetWindowExt(100, 100).Eof();
  TWmfRecipe Recipe;
  Recipe.Objects = 1;
  EXPECT_EQ(PixelAt(Render(WriteWmf(Recipe, Records)), 50, 50), SampleRed);
}

TEST(MetafilePainterObjects, ADeletedObjectStaysInUseUntilAnotherIsSelected) {
  TEmfRecords Records;
  // The second select finds place 1 empty and changes nothing, so the blue brush stays although
  // its handle is gone.
  Records.CreateBrush(1, 0, SampleBlue).SelectObject(1).DeleteObject(1).SelectObject(1);
  Records.SelectObject(NullPen).Rectangle(0, 0, 50, 50);
  EXPECT_EQ(PixelAt(Render(Emf100(Records)), 25, 25), SampleBlue);
}

TEST(MetafilePainterObjects, StockAndNullBrushes) {
  TEmfRecords Gray;
  Gray.SelectObject(GrayBrush).SelectObject(NullPen).Rectangle(0, 0, 50, 50);
  EXPECT_EQ(PixelAt(Render(Emf100(Gray)), 25, 25), RGB(0x80, 0x80, 0x80));

  TEmfRecords Hollow;
  // A null brush that was created must act like the stock one: no fill, but the outline is still
  // drawn.
  Hollow.CreateBrush(1, 1, SampleBlue).SelectObject(1).Rectangle(0, 0, 50, 50);  // BS_NULL
  const QImage HollowImage = Render(Emf100(Hollow));
  EXPECT_EQ(PixelAt(HollowImage, 25, 25), clWhite);
  EXPECT_EQ(PixelAt(HollowImage, 0, 25), clBlack);  // the default pen still draws
  TEmfRecords Stock;
  // Blue is selected first, so a white centre proves that the stock null brush replaced it.
  Stock.CreateBrush(1, 0, SampleBlue)
      .SelectObject(1)
      .SelectObject(NullBrush)
      .Rectangle(0, 0, 50, 50);
  EXPECT_EQ(PixelAt(Render(Emf100(Stock)), 25, 25), clWhite);
}

TEST(MetafilePainterObjects, AHatchedBrushShowsTheBackgroundBetweenItsLines) {
  TEmfRecords Records;
  // No background mode is set: it starts out opaque, which is why yellow fills the gaps.
  Records.SetBkColor(Yellow).CreateBrush(1, 2, SampleBlue, 4).SelectObject(1);  // HS_CROSS
  Records.SelectObject(NullPen).Rectangle(0, 0, 100, 100);
  const QImage Image = Render(Emf100(Records));
  // The square has 10000 pixels. The limits are loose because the spacing of the lines is not what
  // is tested, only that both colours show.
  EXPECT_GT(CountOf(Image, SampleBlue), 500);
  EXPECT_GT(CountOf(Image, Yellow), 5000);
}

TEST(MetafilePainterObjects, PenStylesAndWidths) {
  TEmfRecords Dashed;
  // Background mode 1 is transparent, so the gaps stay unpainted. A solid line would give about
  // 100 blue pixels.
  Dashed.SetBkMode(1).CreatePen(1, 1, 1, SampleBlue).SelectObject(1).MoveTo(0, 50).LineTo(100, 50);
  const QImage DashedImage = Render(Emf100(Dashed));
  const int Drawn = CountOf(DashedImage, SampleBlue);
  EXPECT_GT(Drawn, 30);
  EXPECT_LT(Drawn, 90);  // gaps between the dashes

  TEmfRecords Wide = ThickPen(SampleBlue);
  Wide.SetMapMode(8).SetWindowExt(10, 10).SetViewportExt(100, 100);  // width 3 units: 30 pixels
  Wide.MoveTo(1, 5).LineTo(9, 5);
  const QImage WideImage = Render(Emf100(Wide));
  // One unit is 10 pixels, so the line lies on row 50 and its width covers rows 35 to 65: 37 and
  // 63 are just inside, 70 is clear of it.
  EXPECT_EQ(PixelAt(WideImage, 50, 37), SampleBlue);
  EXPECT_EQ(PixelAt(WideImage, 50, 63), SampleBlue);
  EXPECT_EQ(PixelAt(WideImage, 50, 70), clWhite);
}

// --- Figures. ---

TEST(MetafilePainterFigures, PolygonsRoundRectanglesAndPolylines) {
  TEmfRecords Triangle = RedFill();
  Triangle.Poly16(86, {{10, 90}, {50, 10}, {90, 90}});  // Polygon16
  const QImage TriangleImage = Render(Emf100(Triangle));
  EXPECT_EQ(PixelAt(TriangleImage, 50, 63), SampleRed);
  // On row 20 the triangle begins at x = 45, so this point is outside it though within its
  // bounding box.
  EXPECT_EQ(PixelAt(TriangleImage, 15, 20), clWhite);

  TEmfRecords Rounded = RedFill();
  // The last two values are the full width and height of the corner ellipse, so its radius is 20.
  // The point (12, 12) is about 25 from the arc's centre at (30, 30) and is therefore cut off.
  Rounded.RoundRect(10, 10, 90, 90, 40, 40);
  const QImage RoundedImage = Render(Emf100(Rounded));
  EXPECT_EQ(PixelAt(RoundedImage, 50, 50), SampleRed);
  EXPECT_EQ(PixelAt(RoundedImage, 50, 11), SampleRed);
  EXPECT_EQ(PixelAt(RoundedImage, 12, 12), clWhite);  // the corner is cut

  TEmfRecords LineTo = ThickPen(SampleBlue);
  // The single point needs the current position as its start and becomes the new one, so the last
  // line drops from (90, 10) and not from (10, 10).
  LineTo.MoveTo(10, 10).Poly16(89, {{90, 10}}).LineTo(90, 90);  // PolylineTo16, then from its end
  const QImage LineToImage = Render(Emf100(LineTo));
  EXPECT_EQ(PixelAt(LineToImage, 50, 10), SampleBlue);
  EXPECT_EQ(PixelAt(LineToImage, 90, 50), SampleBlue);
}

TEST(MetafilePainterFigures, BezierCurvesPassThroughTheirMiddle) {
  // From (10, 50) by (10, 10) and (90, 10) to (90, 50): halfway it is at (50, 20).
  TEmfRecords Curve = ThickPen(SampleBlue);
  // Halfway the ends weigh 1/8 each and the control points 3/8 each: y = (50 + 30 + 30 + 50) / 8 =
  // 20.
  Curve.Poly(2, {{10, 50}, {10, 10}, {90, 10}, {90, 50}});
  const QImage CurveImage = Render(Emf100(Curve));
  EXPECT_EQ(PixelAt(CurveImage, 50, 20), SampleBlue);
  EXPECT_EQ(PixelAt(CurveImage, 50, 30), clWhite);  // not filled

  TEmfRecords CurveTo = ThickPen(SampleBlue);
  // Only three points are given here: the fourth, the start, is the current position.
  CurveTo.MoveTo(10, 50).Poly16(88, {{10, 10}, {90, 10}, {90, 50}}).LineTo(90, 90);
  const QImage CurveToImage = Render(Emf100(CurveTo));
  EXPECT_EQ(PixelAt(CurveToImage, 50, 20), SampleBlue);
  EXPECT_EQ(PixelAt(CurveToImage, 90, 70), SampleBlue);  // the position moved to the curve's end
}

TEST(MetafilePainterFigures, TheFillModeDecidesOverlaps) {
  // Two squares, one inside the other, both drawn clockwise.
  const std::vector<std::vector<TPoint32>> Squares = {{{10, 10}, {90, 10}, {90, 90}, {10, 90}},
                                                      {{30, 30}, {70, 30}, {70, 70}, {30, 70}}};
  // Mode 1 alternates: two edges lie between the centre and the outside, an even number, so it is
  // a hole. Mode 2 counts turns: both squares go the same way round, which makes 2 and not 0, so
  // it is filled.
  for (const auto& [Mode, Centre] : {std::pair{1, clWhite}, std::pair{2, SampleRed}}) {
    TEmfRecords Records = RedFill();
    Records.SetPolyFillMode(Mode).PolyPoly(8, Squares);
    const QImage Image = Render(Emf100(Records));
    // Between the two squares only the outer one counts, so this is red in either mode.
    EXPECT_EQ(PixelAt(Image, 20, 50), SampleRed) << "mode " << Mode;
    EXPECT_EQ(PixelAt(Image, 50, 50), Centre) << "mode " << Mode;
  }
}

// --- Text. ---

std::vector<std::uint8_t> TextEmf(std::uint32_t Align, const std::u16string& Text = u"HH",
                                  std::int32_t Height = -24,
                                  std::function<void(TEmfRecords&)> Before = {}) {
  TEmfRecords Records;
  Records.CreateFont(1, Height, 400, false, u"DejaVu Sans").SelectObject(1).SetBkMode(1);
  Records.SetTextAlign(static_cast<std::int32_t>(Align));
  // Runs after the font and alignment are set and just before the text, so a case can change the
  // mapping or the position for that text alone.
  if (Before) Before(Records);
  Records.ExtTextOutW(50, 50, 0, {0, 0}, {0, 0}, Text);
  return Emf100(Records);
}

TEST(MetafilePainterText, AlignsOnTheReferencePoint) {
  // The reference point is (50, 50) in all five cases, so the ink's side of 50 shows which part of
  // the cell was put there.
  const QRect Left = InkOf(Render(TextEmf(0)));  // TA_LEFT | TA_TOP
  EXPECT_GE(Left.left(), 50);
  EXPECT_GE(Left.top(), 50);
  const QRect Right = InkOf(Render(TextEmf(2)));  // TA_RIGHT
  EXPECT_LE(Right.right(), 50);
  EXPECT_GE(Right.top(), 50);
  const QRect Centre = InkOf(Render(TextEmf(6)));  // TA_CENTER
  EXPECT_LT(Centre.left(), 45);
  EXPECT_GT(Centre.right(), 55);
  const QRect Baseline = InkOf(Render(TextEmf(24)));  // TA_BASELINE: "H" stands on it
  EXPECT_GE(Baseline.bottom(), 48);
  EXPECT_LE(Baseline.bottom(), 50);
  // The whole cell ends at row 50; an "H" has no descender, so its ink stops some rows higher.
  const QRect Bottom = InkOf(Render(TextEmf(8)));  // TA_BOTTOM: the descent is below the "H"
  EXPECT_LE(Bottom.bottom(), 46);
}

TEST(MetafilePainterText, ColoursAndBackgrounds) {
  // The text at (10, 10) and the box in rows 60 to 99 lie apart, so (50, 80) shows the box alone.
  const auto Setup = [](std::int32_t BkMode, std::uint32_t Options) {
    TEmfRecords Records;
    Records.CreateFont(1, -24, 400, false, u"DejaVu Sans").SelectObject(1);
    Records.SetTextColor(SampleRed).SetBkColor(Yellow).SetBkMode(BkMode);
    Records.ExtTextOutW(10, 10, Options, {0, 60}, {100, 100}, u"HH");
    return Render(Emf100(Records));
  };
  const QImage Transparent = Setup(1, 0);
  EXPECT_GT(CountOf(Transparent, SampleRed), 40);
  EXPECT_EQ(CountOf(Transparent, Yellow), 0);
  // Background mode 2 paints the cell behind the text; the box is passed as well but must be
  // ignored without its option.
  const QImage Opaque = Setup(2, 0);
  EXPECT_GT(CountOf(Opaque, Yellow), 100);
  EXPECT_EQ(PixelAt(Opaque, 50, 80), clWhite);
  const QImage Filled = Setup(1, 0x0002);  // ETO_OPAQUE fills its rectangle
  EXPECT_EQ(PixelAt(Filled, 50, 80), Yellow);
  // Exactly the box's 100 x 40 pixels: in transparent mode the text adds no yellow of its own.
  EXPECT_EQ(CountOf(Filled, Yellow), 100 * 40);
}

TEST(MetafilePainterText, TheCurrentPositionCarriesOnAfterEachText) {
  const QRect Whole = InkOf(Render(TextEmf(0, u"HH")));
  const QRect Pieces = InkOf(Render(TextEmf(1, u"H", -24, [](TEmfRecords& R) {  // TA_UPDATECP
    // With TA_UPDATECP the points stated in the text records are ignored. The first "H" starts at
    // (50, 50) and moves the position by its width, and TextEmf's own "H" follows there, so the
    // two cover the same ink as "HH" in one record.
    R.MoveTo(50, 50).ExtTextOutW(0, 0, 0, {0, 0}, {0, 0}, u"H");
  })));
  EXPECT_EQ(Pieces, Whole);
}

TEST(MetafilePainterText, HeightsAndMirroredMappings) {
  // A negative height is the character's, a positive one the whole cell's.
  const QRect Character = InkOf(Render(TextEmf(0, u"H", -40)));
  // A cell includes the space above and below the letters, so the same 40 leaves less for the "H".
  const QRect Cell = InkOf(Render(TextEmf(0, u"H", 40)));
  EXPECT_GT(Character.height(), Cell.height());

  // With the y axis pointing up the text still stands upright: the bar of a
  // "T" is at the top of its ink.
  const QImage Image = Render(TextEmf(0, u"T", -40, [](TEmfRecords& R) {
    // The reference point maps to row (50 - 100) * -1 = 50, the same place as without the flip,
    // but a plain use of the mapping would turn the glyph over.
    R.SetMapMode(8).SetWindowOrg(0, 100).SetWindowExt(100, -100).SetViewportExt(100, 100);
  }));
  const QRect Ink = InkOf(Image);
  ASSERT_FALSE(Ink.isEmpty());
  // The first ink row is the wide bar and the last the narrow stem; upside down the two would
  // change places.
  EXPECT_GT(BoundsOf(Image, QRect(0, Ink.top(), 100, 1), IsDark).width(), 15);
  EXPECT_LT(BoundsOf(Image, QRect(0, Ink.bottom(), 100, 1), IsDark).width(), 8);
  EXPECT_GE(Ink.top(), 50);  // (50, 50) mapped to (50, 50), the text hanging below it
}

TEST(MetafilePainterText, WmfTextOutAndExtTextOut) {
  TWmfRecords Records;
  // Nothing sets a background colour, so the box of the second text is filled with the default
  // white. Its "H" shows only if the fill comes before the glyph.
  Records.SetWindowExt(100, 100)
      .CreateFont(-24, 400, false, "DejaVu Sans")
      .SelectObject(0)
      .SetTextColor(SampleRed)
      .SetBkMode(1)
      .TextOut(5, 5, "H")
      .ExtTextOut(5, 50, 0x0002, {0, 45, 100, 100}, "H")  // ETO_OPAQUE in the white background
      .Eof();
  TWmfRecipe Recipe;
  Recipe.Objects = 1;
  const QImage Image = Render(WriteWmf(Recipe, Records));
  // The two areas do not touch, so each text record has to leave red of its own.
  EXPECT_FALSE(
      BoundsOf(Image, QRect(0, 0, 100, 40), [](TColor C) { return C == SampleRed; }).isEmpty());
  EXPECT_FALSE(
      BoundsOf(Image, QRect(0, 45, 100, 55), [](TColor C) { return C == SampleRed; }).isEmpty());
}

// --- Hostile values are drawn or dropped, never a failure or a hang. ---

TEST(MetafilePainter, ExtremeValuesAreDrawnOrDropped) {
  constexpr std::int32_t Min = INT32_MIN;
  constexpr std::int32_t Max = INT32_MAX;
  TEmfRecords Records;
  // This save comes before anything else, so it keeps the untouched mapping, world transform and
  // objects for the check at the end.
  Records.SaveDC()
      .CreatePen(1, 1, Max, SampleBlue)
      .SelectObject(1)  // dashed, as wide as can be
      .MoveTo(Min, Min)
      .LineTo(Max, Max)
      .Rectangle(Min, Min, Max, Max)
      .Ellipse(Min, 0, Max, 10)
      .RoundRect(Min, Min, Max, Max, Max, Min)
      .Poly(2, {{Min, Max}, {Max, Min}, {Min, Min}, {Max, Max}})
      .CreateFont(2, Min, Max, true, u"")
      .SelectObject(2)
      .ExtTextOutW(0, 0, 0, {}, {}, u"H")
      .CreateFont(3, Max, Min, true, u"")
      .SelectObject(3)
      .ExtTextOutW(0, 0, 0, {}, {}, u"H")
      .SetMapMode(8)
      .SetWindowExt(1, 1)
      .SetViewportExt(Max, Max)
      .Rectangle(0, 0, 1, 1)
      .ExtTextOutW(0, 0, 0, {}, {}, u"H")
      .SetWindowExt(Max, Max)
      .SetViewportExt(1, 1)
      .Rectangle(Min, Min, Max, Max)
      .CreatePen(4, 0, 0, clBlack)
      .SelectObject(4)
      .Values(31, {Max, 1, Max, 1})  // scale the viewport extent beyond any picture
      .Values(31, {Max, 1, Max, 1})
      .LineTo(Max, Min)
      .Values(35, {0x7F000000, 0, 0, 0x7F000000, 0, 0})  // a world scale near the float limit
      .Values(36, {0x7F000000, 0, 0, 0x7F000000, 0, 0, 2})
      .Rectangle(Min, Min, Max, Max)
      .ExtTextOutW(Max, Max, 0, {}, {}, u"H")
      .RestoreDC(Min)
      .RestoreDC(Max);
  // Thousands of saves without a restore: their number must not stop the drawing or push out the
  // first state.
  for (int Index = 0; Index < 3000; ++Index) Records.SaveDC();
  // The state saved first comes back whatever came after it.
  Records.RestoreDC(1).CreateBrush(5, 0, SampleRed).SelectObject(5).SelectObject(NullPen);
  // Lands on pixels 0 to 50 only if the extreme extents and world scales are gone again;
  // 0x7F000000 as a float is about 1.7e38, and any of them left over would move or drop the
  // square.
  Records.Rectangle(0, 0, 50, 50);
  EXPECT_EQ(PixelAt(Render(Emf100(Records)), 25, 25), SampleRed);
}

}  // namespace
