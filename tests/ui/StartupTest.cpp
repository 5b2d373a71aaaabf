/*
 * Checks the state of the window right after creation, for a good, missing, malformed and empty
 * colour map file, and then its layout, focus and resizing. CreateForm takes the file's bytes, or
 * nullopt for no file, and keeps a message raised meanwhile in StartupReport. The window is not
 * visible until ShowForm, so tests of the startup state can look at the form before that call. A
 * bad colour map must leave an empty scale and a usable window.
 */
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "ui/FormFixture.h"

TEST_F(FormTest, AGoodColourMapFillsTheScaleWithNoReport) {
  CreateForm(ColorMapFile(16, 96));
  EXPECT_FALSE(StartupReport.Shown);
  EXPECT_EQ(Form->MinTemperature, 24);
  EXPECT_EQ(Form->MaxTemperature, 37);
  // -1 stands for no reading; 0 would be the hottest row.
  EXPECT_EQ(Form->NearestIndex, -1);
  EXPECT_EQ(Form->RealColor, 0);
  ASSERT_TRUE(Form->ColorMap);
  EXPECT_EQ(Form->ColorMap->Width(), 16);
  ASSERT_EQ(Form->ScaleColors.size(), 96u);
  EXPECT_EQ(Form->ScaleColors[0], RowColor(0, 96));
  EXPECT_EQ(Form->ScaleColors[95], RowColor(95, 96));
}

TEST_F(FormTest, AMissingColourMapIsReportedBeforeTheWindowAndItOpensAnyway) {
  CreateForm(std::nullopt);
  ASSERT_TRUE(StartupReport.Shown);
  EXPECT_EQ(StartupReport.Title, Application->Title());
  EXPECT_EQ(StartupReport.Text.toStdString(),
            "Cannot open file \"" + (Folder.Path() / ColorMapName).string() +
                "\". No such file or directory.");
  // The report was already captured above, so it came before the window was shown.
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->MinTemperature, 24);
  EXPECT_EQ(Form->MaxTemperature, 37);
  EXPECT_EQ(Form->NearestIndex, -1);
  ASSERT_TRUE(Form->ColorMap);
  EXPECT_TRUE(Form->ColorMap->Empty());
  EXPECT_TRUE(Form->ScaleColors.empty());
  ShowForm();
  EXPECT_EQ(Form->SourceImage->Picture.Width(), 320);
}

TEST_F(FormTest, AMalformedColourMapIsReportedWithTheBitmapMessage) {
  // A GIF signature where a bitmap starts with BM: the file can be read but its content is
  // refused, so the message differs from that of a missing file.
  CreateForm(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(StartupReport.Shown);
  EXPECT_EQ(StartupReport.Text, QStringLiteral("Bitmap image is not valid."));
  EXPECT_TRUE(Form->ColorMap->Empty());
  EXPECT_TRUE(Form->ScaleColors.empty());
}

TEST_F(FormTest, AnEmptyColourMapFileGivesAnEmptyScaleWithNoReport) {
  // A file of zero bytes counts as an empty bitmap and not as a malformed one, so no message is
  // expected.
  CreateForm(std::vector<std::uint8_t>{});
  EXPECT_FALSE(StartupReport.Shown);
  EXPECT_TRUE(Form->ColorMap->Empty());
  EXPECT_TRUE(Form->ScaleColors.empty());
}

TEST_F(FormTest, TheWindowIsLaidOutAsDesigned) {
  CreateForm(ColorMapFile(16, 96));
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Form1"));
  EXPECT_EQ(Form->size(), QSize(655, 256));
  // Four columns wider than the 320-pixel picture; the pointer tests rely on that strip.
  EXPECT_EQ(Form->SourceImage->geometry(), QRect(8, 8, 324, 240));
  EXPECT_EQ(Form->InfoPaintBox->geometry(), QRect(352, 8, 295, 150));
  EXPECT_EQ(Form->Button1->geometry(), QRect(352, 172, 129, 39));
  EXPECT_EQ(Form->Button1->text(), QStringLiteral("Open file"));
  EXPECT_TRUE(Form->Button1->font().bold());
  EXPECT_EQ(Form->font().pixelSize(), 11);
  EXPECT_EQ(Form->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(Form->SourceImage->Picture.Width(), 320);
  EXPECT_EQ(Form->SourceImage->Picture.Height(), 240);
  EXPECT_EQ(Form->ImageList->Count(), 1);
  EXPECT_EQ(Form->ImageList->Image(0).size(), QSize(32, 32));
  EXPECT_EQ(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
}

TEST_F(FormTest, OnlyTheButtonTakesTheFocus) {
  CreateForm(ColorMapFile(16, 96));
  ShowForm();
  EXPECT_EQ(Form->SourceImage->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(Form->InfoPaintBox->focusPolicy(), Qt::NoFocus);
  EXPECT_NE(Form->Button1->focusPolicy(), Qt::NoFocus);
}

TEST_F(FormTest, AnchorsKeepThePictureGrowingAndThePanelAndButtonAtTheRight) {
  CreateForm(ColorMapFile(16, 96));
  ShowForm();
  // The designed size comes after a smaller one, so the controls must also return to their places.
  // At 800 x 400 the picture is 469 x 384 and the panel starts at 497.
  for (const QSize Client : {QSize(800, 400), QSize(400, 200), QSize(655, 256), QSize(1200, 300)}) {
    Form->resize(Client);
    // Lets pending layout events run before the geometry is read.
    QCoreApplication::processEvents();
    const int W = Client.width(), H = Client.height();
    EXPECT_EQ(Form->SourceImage->geometry(), QRect(8, 8, W - 331, H - 16)) << W << "x" << H;
    EXPECT_EQ(Form->InfoPaintBox->geometry(), QRect(W - 303, 8, 295, 150)) << W;
    EXPECT_EQ(Form->Button1->geometry(), QRect(W - 303, 172, 129, 39)) << W;
  }
}
