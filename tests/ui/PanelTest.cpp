/*
 * Paints the readout panel for chosen readings and checks the grabbed pixels. Tests choose the
 * size of the colour map, which sets the bar's width and height and so the place of the text below
 * it, then write the reading straight into the form with no pointer involved. Paint repaints and
 * grabs, and the Expect helpers compare text, swatches or their absence. The last fixture also
 * changes the process's locale and has to undo that.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "ui/FormFixture.h"

namespace {

constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Frame = 0xFF363636;
constexpr int H = 18;            // the text height of "37" at 11 points here
// Scale row R is painted at panel row BarTop + R. The text line under the bar starts at the bar's
// height + H + 13, which is 127 for 96 rows.
constexpr int BarTop = H + 9;    // 27

QRgb Rgb(TColor Color) { return ColorToQColor(Color).rgb(); }

// The readout panel as painted now, grabbed from the window.
class Panel : public FormTest {
protected:
  QImage Paint() {
    // Read changes nothing but the form's fields, so the repaint is requested here before the
    // grab.
    Form->InfoPaintBox->Refresh();
    return Form->InfoPaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Row and Real are stored as given and need not match, so a test can pair any row with any
  // colour.
  void Read(std::int32_t Row, TColor Real) {
    Form->NearestIndex = Row;
    Form->RealColor = Real;
  }
  // Whether the panel shows Text in white on black with its cell at (X, Y),
  // compared pixel by pixel, within Columns of the cell.
  void ExpectText(const QImage& Shown, int X, int Y, const QString& Text, int FromX = 0,
                  int ToX = 295) {
    QImage Expected(Shown.size(), QImage::Format_RGB32);
    Expected.fill(Qt::black);
    QPainter Painter(&Expected);
    TCanvas Canvas;
    Canvas.Attach(&Painter);
    // The comparison is exact, so the expected text must use the form's own font at the size and
    // colours the panel uses.
    Canvas.Font.Face = Form->font();
    Canvas.Font.SetSize(11);
    Canvas.Font.Color = clWhite;
    Canvas.Brush.Color = clBlack;
    const int Width = QFontMetrics(Canvas.Font.Face).horizontalAdvance(Text);
    Canvas.TextOut(X, Y, Text);
    Painter.end();
    int Compared = 0;
    // The last row and column are left out because the panel's frame runs there. FromX and ToX
    // narrow the columns further where something else covers part of the text.
    for (int Row = Y; Row < std::min(Y + H, Shown.height() - 1); ++Row) {
      for (int Column = std::max(X, FromX); Column < std::min({X + Width, ToX, Shown.width() - 1}); ++Column) {
        ASSERT_EQ(Shown.pixel(Column, Row), Expected.pixel(Column, Row))
            << Text.toStdString() << " at " << Column << "," << Row;
        ++Compared;
      }
    }
    // Limits that leave no pixels would skip the loop and pass, so at least one comparison is
    // required.
    EXPECT_GT(Compared, 0) << Text.toStdString();
  }
  // A swatch is 95 pixels square with a one-pixel white outline: at Left 42 it spans columns 42 to
  // 136, at 156 columns 156 to 250.
  void ExpectSwatch(const QImage& Shown, int Left, QRgb Inside) {
    EXPECT_EQ(Shown.pixel(Left, BarTop), White);
    EXPECT_EQ(Shown.pixel(Left + 94, BarTop + 94), White);
    EXPECT_EQ(Shown.pixel(Left + 1, BarTop + 1), Inside);
    EXPECT_EQ(Shown.pixel(Left + 93, BarTop + 93), Inside);
    EXPECT_EQ(Shown.pixel(Left + 95, BarTop + 50), Black);
  }
  // Probes the left swatch's corner, the inside of both swatches, the marker's left end and a line
  // through the headings.
  void ExpectNoReading(const QImage& Shown) {
    EXPECT_EQ(Shown.pixel(42, BarTop), Black);
    EXPECT_EQ(Shown.pixel(100, BarTop + 50), Black);
    EXPECT_EQ(Shown.pixel(200, BarTop + 50), Black);
    EXPECT_EQ(Shown.pixel(6, BarTop), Black);
    for (int X = 42; X < 294; ++X) EXPECT_EQ(Shown.pixel(X, 10), Black) << X;
  }
};

}  // namespace

TEST_F(Panel, WithoutAReadingShowsTheFrameTheLabelsAndTheBar) {
  CreateForm(ColorMapFile(16, 96));
  const QImage Shown = Paint();
  EXPECT_EQ(Shown.pixel(0, 0), Frame);
  EXPECT_EQ(Shown.pixel(294, 149), Frame);
  EXPECT_EQ(Shown.pixel(1, 1), Black);
  ExpectText(Shown, 8, 5, QStringLiteral("37"));
  ExpectText(Shown, 8, 96 + H + 13, QStringLiteral("24"));
  for (int Row : {0, 1, 50, 95}) {
    EXPECT_EQ(Shown.pixel(9, BarTop + Row), Rgb(RowColor(Row, 96))) << Row;
    EXPECT_EQ(Shown.pixel(8, BarTop + Row), Black) << Row;  // column 0 of the map
  }
  EXPECT_EQ(Shown.pixel(9, BarTop - 1), Black);
  EXPECT_EQ(Shown.pixel(9, BarTop + 96), Black);
  // The 16 columns of the map end at column 23, since the bar starts at 8.
  EXPECT_EQ(Shown.pixel(24, BarTop), Black);
  ExpectNoReading(Shown);
}

TEST_F(Panel, AReadingAtTheTopRowShowsTheMarkerTheSwatchesAndTheEstimate) {
  CreateForm(ColorMapFile(16, 96));
  // Red is the low byte: 0x204060 is red 0x60, green 0x40, blue 0x20, hence the swatch 0xFF604020
  // below.
  Read(0, 0x204060);
  const QImage Shown = Paint();
  EXPECT_EQ(Shown.pixel(5, BarTop), Black);
  // The marker runs from column 6 to 25 for a 16-column map and is one row high: the next row
  // shows the bar again.
  EXPECT_EQ(Shown.pixel(6, BarTop), White);
  EXPECT_EQ(Shown.pixel(16 + 9, BarTop), White);
  EXPECT_EQ(Shown.pixel(16 + 10, BarTop), Black);
  EXPECT_EQ(Shown.pixel(9, BarTop + 1), Rgb(RowColor(1, 96)));
  ExpectText(Shown, 42, 5, QStringLiteral("Real color"));
  ExpectText(Shown, 156, 5, QStringLiteral("Nearest color"));
  ExpectText(Shown, 42, 96 + H + 13, QStringLiteral("Approx. temperature: 37.00 \u00B0C"));
  ExpectSwatch(Shown, 42, 0xFF604020);
  ExpectSwatch(Shown, 156, Rgb(RowColor(0, 96)));
}

TEST_F(Panel, AReadingAtTheLastRowMarksTheBottomRowAndReadsTheMinimum) {
  CreateForm(ColorMapFile(16, 96));
  Read(95, clWhite);
  const QImage Shown = Paint();
  EXPECT_EQ(Shown.pixel(6, BarTop + 95), White);
  EXPECT_EQ(Shown.pixel(9, BarTop + 94), Rgb(RowColor(94, 96)));
  ExpectText(Shown, 42, 96 + H + 13, QStringLiteral("Approx. temperature: 24.00 \u00B0C"));
  ExpectSwatch(Shown, 156, Rgb(RowColor(95, 96)));
}

TEST_F(Panel, SwatchesCoverTheEstimateOfAShortBar) {
  CreateForm(ColorMapFile(16, 9));
  // Nine rows span 37 to 24 degrees in eight steps, so row 3 reads 37 - 3 * 13 / 8 = 32.125.
  Read(3, 0x0000FF);
  const QImage Shown = Paint();
  // This is row 40, within the swatches' rows 27 to 121, so the text stays visible just in the gap
  // between them and to their right.
  const int LineTop = 9 + H + 13;
  // Outside the swatches the estimate shows (32.125 rounds away from zero).
  ExpectText(Shown, 42, LineTop, QStringLiteral("Approx. temperature: 32.13 \u00B0C"), 137, 156);
  ExpectText(Shown, 42, LineTop, QStringLiteral("Approx. temperature: 32.13 \u00B0C"), 251);
  for (int X : {43, 100, 135}) EXPECT_EQ(Shown.pixel(X, LineTop + 5), 0xFFFF0000) << X;
  for (int X : {157, 200, 249}) EXPECT_EQ(Shown.pixel(X, LineTop + 5), Rgb(RowColor(3, 9))) << X;
}

TEST_F(Panel, ATallBarIsCutAtThePanelsBottomOverTheFrame) {
  CreateForm(ColorMapFile(16, 140));
  // From row 27 a bar of 140 rows would end at 166, but the panel's last row is 149, which shows
  // scale row 122. The marker for row 130 would fall at 157, below the panel.
  Read(130, clBlack);
  const QImage Shown = Paint();
  EXPECT_EQ(Shown.pixel(9, 149), Rgb(RowColor(149 - BarTop, 140)));
  EXPECT_EQ(Shown.pixel(0, 149), Frame);
}

TEST_F(Panel, TheRealSwatchCoversAWideBar) {
  // Sixty columns reach from 8 to 67, under the left swatch that starts at 42. Bar and marker must
  // stay visible up to column 41.
  CreateForm(ColorMapFile(60, 96));
  Read(10, 0x00FF00);
  const QImage Shown = Paint();
  EXPECT_EQ(Shown.pixel(41, BarTop + 20), Rgb(RowColor(20, 96)));
  EXPECT_EQ(Shown.pixel(42, BarTop + 20), White);
  EXPECT_EQ(Shown.pixel(50, BarTop + 10), 0xFF00FF00);  // over the marker too
  EXPECT_EQ(Shown.pixel(41, BarTop + 10), White);
}

TEST_F(Panel, TheInvalidColourFillsItsSwatchBlackInsideAWhiteOutline) {
  CreateForm(ColorMapFile(16, 96));
  Read(0, InvalidColor);
  ExpectSwatch(Paint(), 42, Black);
}

TEST_F(Panel, ClearingTheReadingLeavesOnlyTheFrameLabelsAndBar) {
  CreateForm(ColorMapFile(16, 96));
  Read(40, 0x123456);
  // The reading is painted once first, so the second paint has to get rid of it.
  Paint();
  // The colour stays set on purpose: index -1 alone must hide the reading.
  Read(-1, 0x123456);
  ExpectNoReading(Paint());
}

TEST_F(Panel, AnEmptyScaleShowsNoReadingWhateverTheIndex) {
  CreateForm(std::nullopt);
  for (std::int32_t Row : {0, 1, 5}) {
    Read(Row, clWhite);
    const QImage Shown = Paint();
    ExpectNoReading(Shown);
    // With no rows the bar has height 0 and the lower label moves up to row 31.
    ExpectText(Shown, 8, H + 13, QStringLiteral("24"));
  }
}

TEST_F(Panel, AOneRowScaleShowsTheMarkerAndSwatchesButNoEstimate) {
  CreateForm(ColorMapFile(16, 1));
  Read(0, 0x0000FF);
  const QImage Shown = Paint();
  EXPECT_EQ(Shown.pixel(6, BarTop), White);
  ExpectSwatch(Shown, 42, 0xFFFF0000);
  ExpectSwatch(Shown, 156, Rgb(RowColor(0, 1)));
  const int LineTop = 1 + H + 13;
  // One row leaves no span between top and bottom to interpolate over. An estimate would reach
  // past the right swatch, as in the short-bar test, so those columns must be black.
  for (int X = 251; X < 294; ++X) EXPECT_EQ(Shown.pixel(X, LineTop + 8), Black) << X;
}

class PanelLocale : public Panel {
protected:
  void TearDown() override {
    ::unsetenv("LC_ALL");
    // The variable is removed before the event is sent, so that the separator is taken again from
    // the restored environment and later tests see a point.
    QEvent Change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &Change);
    Panel::TearDown();
  }
};

TEST_F(PanelLocale, TheEstimateTakesTheLocalesSeparatorAfterAnAnnouncedChange) {
  CreateForm(ColorMapFile(16, 96));
  // Row 50 of 96 reads 37 - 50 * 13 / 95 = 30.158, shown as 30.16.
  Read(50, clBlack);
  const int LineTop = 96 + H + 13;
  ExpectText(Paint(), 42, LineTop, QStringLiteral("Approx. temperature: 30.16 \u00B0C"));
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  // Changing the environment alone must not alter the text; the separator changes once the event
  // below has been sent.
  ExpectText(Paint(), 42, LineTop, QStringLiteral("Approx. temperature: 30.16 \u00B0C"));
  QEvent Change(QEvent::LocaleChange);
  QCoreApplication::sendEvent(qApp, &Change);
  ExpectText(Paint(), 42, LineTop, QStringLiteral("Approx. temperature: 30,16 \u00B0C"));
}
