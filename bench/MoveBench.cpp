// One pointer move through the window's own handler under Qt's offscreen
// platform, for colour maps of 96 and 3001 rows; each of its three parts
// alone (the pixel read, the scan, the panel's synchronous repaint); and a
// bare widget that paints the same drawing with QPainter directly, the
// least such a repaint can cost.

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Application.h"
#include "platform/Report.h"
#include "support/BmpWriter.h"
#include "support/TempFolder.h"
#include "ui/Unit1.h"

namespace {

constexpr int MapWidth = 16;  // as wide as the shipped colour bar

// A false-colour ramp, hot at the top: every row its own colour.
TColor RampColor(int Row, int Rows) {
  const int Level = 1023 - Row * 1023 / (Rows - 1);
  const int Red = Level < 512 ? Level / 2 : 255;
  const int Green = Level < 256 ? 0 : (Level < 768 ? (Level - 256) / 2 : 255);
  const int Blue = Level < 256 ? Level : (Level < 768 ? 255 - (Level - 256) / 2 : (Level - 768));
  return RGB(Red, Green, Blue ^ (Row & 3));
}

std::vector<std::uint8_t> ColorMapFile(int Rows) {
  std::vector<TColor> Pixels;
  for (int Y = 0; Y < Rows; ++Y) {
    for (int X = 0; X < MapWidth; ++X) Pixels.push_back(RampColor(Y, Rows));
  }
  return BmpWriter::WriteBmp24(MapWidth, Rows, Pixels);
}

// Points spread over the built-in picture, visited in turn, so that every
// move reads another pixel and lands on another row.
struct TPoint {
  int X, Y;
};
std::vector<TPoint> MovePoints() {
  std::vector<TPoint> Points;
  std::uint32_t State = 12345;
  for (int I = 0; I < 4096; ++I) {
    State = State * 1664525u + 1013904223u;
    Points.push_back({static_cast<int>(State >> 8) % 320, static_cast<int>(State >> 20) % 240});
  }
  return Points;
}

// The window as the program makes it, reading a colour map of Rows rows.
class TWindow {
public:
  explicit TWindow(int Rows) {
    const std::filesystem::path Previous = std::filesystem::current_path();
    FFolder.Write("d:\\ColorMap.bmp", ColorMapFile(Rows));
    std::filesystem::current_path(FFolder.Path());
    Form = new TForm1();
    RunHandler([this] { Form->DoCreate(); });
    std::filesystem::current_path(Previous);
    Form->Show();
    if (!QTest::qWaitForWindowExposed(Form)) std::abort();
  }
  ~TWindow() { Form->Free(); }
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  TForm1* Form;

private:
  TTempFolder FFolder;
};

// The panel's drawing, done the plain way: one painter, its own font set up
// once, opaque text; the same fill, frame, five texts, bar, marker and swatches.
class TBarePanel : public QWidget {
public:
  TBarePanel(QWidget* Parent, const TForm1& Form) : QWidget(Parent) {
    FFont = Form.font();
    FFont.setPointSize(11);
    const TBitmap& Map = *Form.ColorMap;
    FBar = QImage(Map.Raster().Bits(), Map.Width(), Map.Height(), Map.Raster().Stride(),
                  QImage::Format_RGB32);
    FNearest = Form.ScaleColors;
    setGeometry(Form.InfoPaintBox->geometry());
  }

  int Row = 0;
  QColor RealColor;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter Painter(this);
    Painter.fillRect(rect(), Qt::black);
    Painter.setPen(QColor(0x36, 0x36, 0x36));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(0, 0, width() - 1, height() - 1);
    Painter.setFont(FFont);
    Painter.setBackgroundMode(Qt::OpaqueMode);
    Painter.setBackground(Qt::black);
    Painter.setPen(Qt::white);
    const QFontMetrics Metrics = Painter.fontMetrics();
    const int H = Metrics.height(), Ascent = Metrics.ascent();
    const int Rows = FBar.height();
    Painter.drawText(8, 5 + Ascent, QStringLiteral("37"));
    Painter.drawImage(8, H + 9, FBar);
    Painter.drawText(8, Rows + H + 13 + Ascent, QStringLiteral("24"));
    Painter.drawLine(6, Row + H + 9, FBar.width() + 9, Row + H + 9);
    Painter.drawText(42, 5 + Ascent, QStringLiteral("Real color"));
    Painter.drawText(156, 5 + Ascent, QStringLiteral("Nearest color"));
    Painter.drawText(42, Rows + H + 13 + Ascent, QStringLiteral("Approx. temperature: 30.16 \u00B0C"));
    Painter.setBrush(RealColor);
    Painter.drawRect(42, H + 9, 94, 94);
    Painter.setBrush(ColorToQColor(FNearest[static_cast<std::size_t>(Row)]));
    Painter.drawRect(156, H + 9, 94, 94);
  }

private:
  QFont FFont;
  QImage FBar;
  std::vector<TColor> FNearest;
};

// A window like the form, black, holding only the bare panel in its place.
class TBareWindow {
public:
  explicit TBareWindow(const TForm1& Form) {
    FWindow.resize(Form.size());
    QPalette Colors = FWindow.palette();
    Colors.setColor(QPalette::Window, Qt::black);
    FWindow.setPalette(Colors);
    FWindow.setAutoFillBackground(true);
    Panel = new TBarePanel(&FWindow, Form);
    FWindow.show();
    if (!QTest::qWaitForWindowExposed(&FWindow)) std::abort();
  }

  TBarePanel* Panel;

private:
  QWidget FWindow;
};

const std::vector<TPoint> Points = MovePoints();

// Made on first use, ended before the application object.
std::unique_ptr<TWindow> Windows[2];

TWindow& WindowOf(int Rows) {
  std::unique_ptr<TWindow>& Window = Windows[Rows == 96 ? 0 : 1];
  if (!Window) Window = std::make_unique<TWindow>(Rows);
  return *Window;
}

void Move(benchmark::State& State) {
  TForm1* Form = WindowOf(static_cast<int>(State.range(0))).Form;
  std::size_t I = 0;
  for (auto _ : State) {
    const TPoint P = Points[I++ % Points.size()];
    Form->SourceImageMouseMove(Form->SourceImage, 0, P.X, P.Y);
  }
}

void Sample(benchmark::State& State) {
  TForm1* Form = WindowOf(static_cast<int>(State.range(0))).Form;
  std::size_t I = 0;
  for (auto _ : State) {
    const TPoint P = Points[I++ % Points.size()];
    benchmark::DoNotOptimize(Form->SourceImage->BitmapCanvas().Pixel(P.X, P.Y));
  }
}

void Scan(benchmark::State& State) {
  TForm1* Form = WindowOf(static_cast<int>(State.range(0))).Form;
  TColorScale Scale;
  Scale.ScaleColors = Form->ScaleColors;
  std::vector<TColor> Colors;
  for (const TPoint P : Points) Colors.push_back(Form->SourceImage->BitmapCanvas().Pixel(P.X, P.Y));
  std::size_t I = 0;
  for (auto _ : State) benchmark::DoNotOptimize(Scale.FindNearestColor(Colors[I++ % Colors.size()]));
}

void Repaint(benchmark::State& State) {
  TForm1* Form = WindowOf(static_cast<int>(State.range(0))).Form;
  const auto Rows = static_cast<std::int32_t>(Form->ScaleColors.size());
  std::int32_t Row = 0;
  for (auto _ : State) {
    Form->NearestIndex = Row;
    Form->RealColor = Form->ScaleColors[static_cast<std::size_t>(Row)];
    Row = (Row + 37) % Rows;
    Form->InfoPaintBox->repaint();
  }
}

void BareRepaint(benchmark::State& State) {
  TForm1* Form = WindowOf(static_cast<int>(State.range(0))).Form;
  TBareWindow Bare(*Form);
  const auto Rows = static_cast<std::int32_t>(Form->ScaleColors.size());
  std::int32_t Row = 0;
  for (auto _ : State) {
    Bare.Panel->Row = Row;
    Bare.Panel->RealColor = ColorToQColor(Form->ScaleColors[static_cast<std::size_t>(Row)]);
    Row = (Row + 37) % Rows;
    Bare.Panel->repaint();
  }
}

}  // namespace

BENCHMARK(Move)->Name("move/handler")->Arg(96)->Arg(3001)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sample)->Name("move/sample")->Arg(96)->Arg(3001)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scan)->Name("move/scan")->Arg(96)->Arg(3001)->Unit(benchmark::kMicrosecond);
BENCHMARK(Repaint)->Name("move/repaint")->Arg(96)->Arg(3001)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRepaint)->Name("move/bare")->Arg(96)->Arg(3001)->Unit(benchmark::kMicrosecond);

int main(int ArgumentCount, char** Arguments) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&ArgumentCount, Arguments);
  TApplication App(ArgumentCount, Arguments);
  Application->Initialize();
  benchmark::RunSpecifiedBenchmarks();
  for (std::unique_ptr<TWindow>& Window : Windows) Window.reset();
  benchmark::Shutdown();
  return 0;
}
