#include "ui/Unit1.h"

#include <QFile>

#include "platform/FormatSettings.h"
#include "scale/TemperatureText.h"

TForm1* Form1 = nullptr;

namespace {

// Where the colour map is read from, once, at start-up. On Windows this is
// drive D; elsewhere it is a file of this literal name in the working folder.
constexpr const char* ColorMapFileName = "d:\\ColorMap.bmp";

// The readout panel's layout in pixels. h is the text height of the upper
// label, measured on every paint; W and R are the colour map's width and
// height.
constexpr int PanelFontPoints = 11;
constexpr TColor FrameColor = 0x363636;
constexpr int LabelLeft = 8;          // both labels and the bar
constexpr int UpperLabelTop = 5;      // also the swatch titles' top
constexpr int BarGap = 4;             // empty rows between the bar and each label
constexpr int MarkerOverhang = 2;     // the marker reaches past the bar on both sides
constexpr int RealSwatchLeft = 42;    // also where the estimate line starts
constexpr int NearestSwatchLeft = 156;
constexpr int SwatchSize = 95;

QByteArray Resource(const char* Name) {
  QFile File(QString::fromLatin1(Name));
  File.open(QIODevice::ReadOnly);
  return File.readAll();
}

std::span<const std::uint8_t> BytesOf(const QByteArray& Bytes) {
  return {reinterpret_cast<const std::uint8_t*>(Bytes.constData()),
          static_cast<std::size_t>(Bytes.size())};
}

}  // namespace

TForm1::TForm1() {
  SetCaption(QStringLiteral("Form1"));
  SetClientSize(655, 256);
  SetColor(Qt::black);
  QFont WindowFont(QStringLiteral("Tahoma"));
  WindowFont.setPixelSize(11);
  setFont(WindowFont);

  SourceImage = new TImage(this);
  SourceImage->setGeometry(8, 8, 324, 240);
  SourceImage->Picture.LoadBitmapFromBytes(BytesOf(Resource(":/SourceImage.bmp")));
  Anchor(SourceImage, akLeft | akTop | akRight | akBottom);

  InfoPaintBox = new TPaintBox(this);
  InfoPaintBox->setGeometry(352, 8, 295, 150);
  Anchor(InfoPaintBox, akTop | akRight);

  OpenPictureDialog = std::make_unique<TOpenPictureDialog>(this);
  OpenPictureDialog->SetFilter(QStringLiteral("Bitmaps (*.bmp)|*.bmp"));

  ImageList = std::make_unique<TImageList>();
  ImageList->Add(QPixmap(QStringLiteral(":/FolderGlyph.png")));

  Button1 = new TButton(this);
  Button1->setGeometry(352, 172, 129, 39);
  Button1->setText(QStringLiteral("Open file"));
  QFont ButtonFont(QStringLiteral("Tahoma"));
  ButtonFont.setPixelSize(11);
  ButtonFont.setBold(true);
  Button1->setFont(ButtonFont);
  Button1->SetGlyph(ImageList->Image(0), 5);
  Anchor(Button1, akTop | akRight);

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
  InfoPaintBox->OnPaint = [this](TObject* Sender) { InfoPaintBoxPaint(Sender); };
  SourceImage->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
    SourceImageMouseMove(Sender, Shift, X, Y);
  };
  SourceImage->OnMouseLeave = [this](TObject* Sender) { SourceImageMouseLeave(Sender); };
}

void TForm1::FormCreate(TObject*) {
  MinTemperature = 24;
  MaxTemperature = 37;
  NearestIndex = -1;
  LoadColorScale(ColorMapFileName);
}

void TForm1::FormDestroy(TObject*) { ColorMap.reset(); }

void TForm1::Button1Click(TObject*) {
  if (!OpenPictureDialog->Execute()) return;
  SourceImage->LoadPictureFromFile(OpenPictureDialog->FileName);
}

void TForm1::InfoPaintBoxPaint(TObject*) {
  TCanvas& Canvas = InfoPaintBox->Canvas;
  const int PanelWidth = InfoPaintBox->width();
  const int PanelHeight = InfoPaintBox->height();

  Canvas.Brush.Color = clBlack;
  Canvas.FillRect(0, 0, PanelWidth, PanelHeight);
  Canvas.Pen.Color = FrameColor;
  Canvas.Rectangle(0, 0, PanelWidth, PanelHeight);
  Canvas.Font.SetSize(PanelFontPoints);
  Canvas.Font.Color = clWhite;

  const QString MaxText = QString::number(MaxTemperature);
  const int H = Canvas.TextHeight(MaxText);
  const int BarTop = H + UpperLabelTop + BarGap;
  const int W = ColorMap ? ColorMap->Width() : 0;
  const int R = ColorMap ? ColorMap->Height() : 0;
  const int LowerLabelTop = BarTop + R + BarGap;

  Canvas.TextOut(LabelLeft, UpperLabelTop, MaxText);
  if (ColorMap) Canvas.Draw(LabelLeft, BarTop, *ColorMap);
  Canvas.TextOut(LabelLeft, LowerLabelTop, QString::number(MinTemperature));

  // A reading needs a row to show: an empty scale never has one, and a
  // one-row scale has a row but no estimate.
  const auto Rows = static_cast<std::int64_t>(ScaleColors.size());
  if (NearestIndex < 0 || NearestIndex >= Rows) return;

  Canvas.Pen.Color = clWhite;
  Canvas.MoveTo(LabelLeft - MarkerOverhang, BarTop + NearestIndex);
  Canvas.LineTo(LabelLeft + W + MarkerOverhang, BarTop + NearestIndex);

  Canvas.TextOut(RealSwatchLeft, UpperLabelTop, QStringLiteral("Real color"));
  Canvas.TextOut(NearestSwatchLeft, UpperLabelTop, QStringLiteral("Nearest color"));
  if (Rows >= 2) {
    const double T = EstimateTemperature(NearestIndex);
    Canvas.TextOut(RealSwatchLeft, LowerLabelTop,
                   QStringLiteral("Approx. temperature: ") +
                       QString::fromStdString(FormatTemperature(T, FormatSettings.DecimalSeparator)) +
                       QStringLiteral(" \u00B0C"));
  }

  Canvas.Brush.Color = RealColor;
  Canvas.Rectangle(RealSwatchLeft, BarTop, RealSwatchLeft + SwatchSize, BarTop + SwatchSize);
  Canvas.Brush.Color = ScaleColors[static_cast<std::size_t>(NearestIndex)];
  Canvas.Rectangle(NearestSwatchLeft, BarTop, NearestSwatchLeft + SwatchSize, BarTop + SwatchSize);
}

void TForm1::SourceImageMouseMove(TObject*, TShiftState, int X, int Y) {
  RealColor = SourceImage->BitmapCanvas().Pixel(X, Y);
  // An empty scale has no row to match: the move sets no reading.
  NearestIndex = ScaleColors.empty() ? -1 : FindNearestColor(RealColor);
  InfoPaintBox->Refresh();
}

void TForm1::SourceImageMouseLeave(TObject*) {
  NearestIndex = -1;
  InfoPaintBox->Refresh();
}
