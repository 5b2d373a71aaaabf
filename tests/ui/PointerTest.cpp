/*
 * Drives the pointer over the window and checks the colour and scale row that the form stores for
 * it. Moves over the picture sample its bitmap and look the colour up in the scale, while moves
 * elsewhere clear the row. The drag tests cover the exception: a left press on the picture
 * captures the pointer until that button is released. Coordinates given to MoveTo are the
 * picture's, those given to QTest directly are the window's, 8 more each way.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "graphics/Bitmap.h"
#include "graphics/FileBytes.h"
#include "support/JpegWriter.h"
#include "ui/FormFixture.h"

namespace {

// The window with the shipped colour map, shown, the pointer driven through
// its native window as the window system would.
class Pointer : public FormTest {
protected:
  void SetUp() override {
    CreateForm(ReadFileBytes(THERMAL_ASSETS_DIR "/ColorMap.bmp"));
    // A colour map that failed to load would leave the scale empty. A fatal failure here keeps the
    // test body from running.
    ASSERT_FALSE(StartupReport.Shown);
    ShowForm();
  }
  void TearDown() override {
    QTest::mouseMove(Window, QPoint(640, 250));
    FormTest::TearDown();
  }
  // Moves to (X, Y) of the picture control.
  void MoveTo(int X, int Y) { QTest::mouseMove(Window, QPoint(8 + X, 8 + Y)); }
  // Usable just while the control holds a bitmap, as the pointer is dereferenced unchecked.
  const TBitmap& Picture() const { return *Form->SourceImage->Picture.Bitmap(); }
  // The row the colour map gives for a colour, searched here independently.
  std::int32_t RowOf(TColor Color) const {
    // An empty scale yields row 0 here, whereas the form reports -1, so the empty-scale test does
    // not use this function.
    std::int32_t Best = 0, BestDistance = INT32_MAX;
    for (std::size_t Row = 0; Row < Form->ScaleColors.size(); ++Row) {
      const TColor Entry = Form->ScaleColors[Row];
      const int DR = RedOf(Color) - RedOf(Entry), DG = GreenOf(Color) - GreenOf(Entry),
                DB = BlueOf(Color) - BlueOf(Entry);
      // The strict comparison keeps the first of several equally near rows. The largest squared
      // distance, 3 * 255 * 255 = 195075, fits an int.
      if (DR * DR + DG * DG + DB * DB < BestDistance) {
        BestDistance = DR * DR + DG * DG + DB * DB;
        Best = static_cast<std::int32_t>(Row);
      }
    }
    return Best;
  }
};

}  // namespace

TEST_F(Pointer, EachMoveReadsThePicturesOwnPixelAndItsRow) {
  // Includes the first and last pixel of the 320 x 240 picture and both ends of the bar drawn in
  // it: rows 79 and 174 are 95 apart, matching scale rows 0 and 95.
  for (const QPoint At : {QPoint(0, 0), QPoint(160, 120), QPoint(300, 100), QPoint(319, 239),
                          QPoint(40, 200), QPoint(298, 79), QPoint(298, 174)}) {
    MoveTo(At.x(), At.y());
    EXPECT_EQ(Form->RealColor, Picture().Pixel(At.x(), At.y())) << At.x() << "," << At.y();
    EXPECT_EQ(Form->NearestIndex, RowOf(Form->RealColor)) << At.x() << "," << At.y();
  }
  // The bar in the picture is the colour map itself, row for row.
  MoveTo(298, 79);
  EXPECT_EQ(Form->NearestIndex, 0);
  MoveTo(298, 174);
  EXPECT_EQ(Form->NearestIndex, 95);
}

TEST_F(Pointer, TheColumnsPastThePictureReadTheInvalidColourAsWhite) {
  // The control is 324 pixels wide and the picture 320, so these four columns belong to the
  // control but have no pixel behind them.
  for (int X = 320; X < 324; ++X) {
    MoveTo(X, 50);
    EXPECT_EQ(Form->RealColor, InvalidColor) << X;
    EXPECT_EQ(Form->NearestIndex, RowOf(clWhite)) << X;
  }
}

TEST_F(Pointer, LeavingClearsTheReadingAndKeepsTheLastSample) {
  MoveTo(160, 120);
  const TColor Sample = Form->RealColor;
  ASSERT_GE(Form->NearestIndex, 0);
  QTest::mouseMove(Window, QPoint(400, 100));  // onto the panel
  EXPECT_EQ(Form->NearestIndex, -1);
  // Leaving resets the row alone; the colour stays, so code that needs a valid reading must test
  // the index.
  EXPECT_EQ(Form->RealColor, Sample);
}

TEST_F(Pointer, HeldButtonsAndKeysChangeNoReading) {
  MoveTo(100, 100);
  const TColor Plain = Form->RealColor;
  const std::int32_t Row = Form->NearestIndex;
  // Going elsewhere first makes the return to (100, 100) a real move, whose reading with button
  // and key held is compared with the plain one.
  MoveTo(10, 10);
  QTest::mousePress(Window, Qt::RightButton, Qt::ShiftModifier, QPoint(18, 18));
  MoveTo(100, 100);
  EXPECT_EQ(Form->RealColor, Plain);
  EXPECT_EQ(Form->NearestIndex, Row);
  QTest::mouseRelease(Window, Qt::RightButton, Qt::ShiftModifier, QPoint(108, 108));
}

TEST_F(Pointer, ALeftDragOutOfThePictureKeepsReadingUntilReleased) {
  MoveTo(100, 100);
  QTest::mousePress(Window, Qt::LeftButton, {}, QPoint(108, 108));
  QTest::mouseMove(Window, QPoint(400, 100));  // over the panel
  // The captured move reaches the picture as (392, 92), beyond its pixels, so it reads as invalid
  // instead of clearing the row.
  EXPECT_EQ(Form->RealColor, InvalidColor);
  EXPECT_EQ(Form->NearestIndex, RowOf(clWhite));
  QTest::mouseRelease(Window, Qt::LeftButton, {}, QPoint(400, 100));
  // The release itself changes nothing; the next move, no longer captured, clears the row.
  EXPECT_EQ(Form->NearestIndex, RowOf(clWhite));
  QTest::mouseMove(Window, QPoint(401, 100));
  EXPECT_EQ(Form->NearestIndex, -1);
}

TEST_F(Pointer, ARightClickDuringALeftDragKeepsTheCaptureAndTheReading) {
  MoveTo(100, 100);
  QTest::mousePress(Window, Qt::LeftButton, {}, QPoint(108, 108));
  QTest::mouseMove(Window, QPoint(400, 100));  // over the panel, read through the capture
  ASSERT_EQ(Form->NearestIndex, RowOf(clWhite));
  // The second button goes down and up while the left one is held. Neither event may end the
  // capture, which the moves after each of them check.
  QTest::mousePress(Window, Qt::RightButton, {}, QPoint(400, 100));
  EXPECT_EQ(Form->RealColor, InvalidColor);
  EXPECT_EQ(Form->NearestIndex, RowOf(clWhite));
  QTest::mouseMove(Window, QPoint(401, 110));
  EXPECT_EQ(Form->NearestIndex, RowOf(clWhite)) << "the right press dropped the capture";
  QTest::mouseRelease(Window, Qt::RightButton, {}, QPoint(401, 110));
  QTest::mouseMove(Window, QPoint(402, 120));
  EXPECT_EQ(Form->NearestIndex, RowOf(clWhite)) << "the right release dropped the capture";
  MoveTo(60, 60);
  EXPECT_EQ(Form->RealColor, Picture().Pixel(60, 60));
  // Out again after a visit to the picture: the capture must still hold until the left button is
  // released.
  QTest::mouseMove(Window, QPoint(403, 120));
  EXPECT_EQ(Form->NearestIndex, RowOf(clWhite));
  QTest::mouseRelease(Window, Qt::LeftButton, {}, QPoint(403, 120));
  QTest::mouseMove(Window, QPoint(404, 120));
  EXPECT_EQ(Form->NearestIndex, -1);
}

TEST_F(Pointer, ARightOrMiddleDragFromElsewhereInTheWindowReadsThePictureUnderThePointer) {
  for (const Qt::MouseButton Button : {Qt::RightButton, Qt::MiddleButton}) {
    // These drags start outside the picture, so it has no capture: it is read while the pointer is
    // over it, and the gap clears the row.
    for (const QPoint Start : {QPoint(400, 100), QPoint(416, 190)}) {  // the panel, the button
      QTest::mouseMove(Window, Start);
      QTest::mousePress(Window, Button, {}, Start);
      MoveTo(100, 120);
      EXPECT_EQ(Form->RealColor, Picture().Pixel(100, 120)) << Button << " from " << Start.x();
      EXPECT_EQ(Form->NearestIndex, RowOf(Form->RealColor));
      QTest::mouseMove(Window, QPoint(340, 120));  // the gap beside the picture
      EXPECT_EQ(Form->NearestIndex, -1);
      MoveTo(60, 60);
      EXPECT_EQ(Form->RealColor, Picture().Pixel(60, 60));
      QTest::mouseRelease(Window, Button, {}, QPoint(68, 68));
      // One pixel further, so that a normal move after the release is seen to read again.
      MoveTo(61, 60);
      EXPECT_EQ(Form->RealColor, Picture().Pixel(61, 60));
      QTest::mouseMove(Window, QPoint(340, 120));
      EXPECT_EQ(Form->NearestIndex, -1);
    }
  }
}

TEST_F(Pointer, ADragReadsTheHiddenPartOfALargerPicture) {
  std::vector<TColor> Pixels(400 * 300, 0x000010);
  // The single green pixel is at (350, 250), inside the 400 x 300 picture but outside the 324 x
  // 240 control. A plain move cannot reach it there, hence the left press below.
  Pixels[250 * 400 + 350] = 0x00FF00;
  Form->SourceImage->LoadPictureFromFile(Folder.Write("large.bmp", BmpWriter::WriteBmp24(400, 300, Pixels)));
  MoveTo(100, 100);
  QTest::mousePress(Window, Qt::LeftButton, {}, QPoint(108, 108));
  MoveTo(350, 250);
  EXPECT_EQ(Form->RealColor, 0x00FF00);
  QTest::mouseRelease(Window, Qt::LeftButton, {}, QPoint(8 + 350, 8 + 250));
}

TEST_F(Pointer, APictureOfAnotherKindRaisesTheReportOnEveryMoveAndKeepsThePanel) {
  MoveTo(100, 100);
  // Taken from the bitmap shown at start; the failing moves must leave both values in place.
  const TColor Real = Form->RealColor;
  const std::int32_t Row = Form->NearestIndex;
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = 8;
  Recipe.Height = 8;
  Recipe.Samples.assign(8 * 8 * 3, 200);
  Form->SourceImage->LoadPictureFromFile(Folder.Write("photo.jpg", JpegWriter::WriteJpeg(Recipe)));
  for (int Move = 0; Move < 2; ++Move) {
    // A new answer for each move shows that the report is raised again and not just once per
    // picture.
    TMessageBoxAnswer Answer;
    MoveTo(101 + Move, 100);
    EXPECT_TRUE(Answer.Box().Shown);
    EXPECT_EQ(Answer.Box().Text, QStringLiteral("Can only modify an image if it contains a bitmap."));
    EXPECT_EQ(Form->RealColor, Real);
    EXPECT_EQ(Form->NearestIndex, Row);
  }
  // Leaving samples no pixel, so it clears the row without a report even for a JPEG.
  QTest::mouseMove(Window, QPoint(400, 100));
  EXPECT_EQ(Form->NearestIndex, -1);
}

TEST_F(Pointer, OpeningABitmapWhileThePointerRestsKeepsTheOldReadingUntilItMoves) {
  MoveTo(100, 100);
  const TColor Real = Form->RealColor;
  Form->SourceImage->LoadPictureFromFile(
      Folder.Write("plain.bmp", BmpWriter::WriteBmp24(320, 240, std::vector<TColor>(320 * 240, 0x0000FF))));
  // Loading does not sample under a resting pointer; a move of one pixel is needed to read the new
  // picture.
  EXPECT_EQ(Form->RealColor, Real);
  MoveTo(101, 100);
  EXPECT_EQ(Form->RealColor, 0x0000FF);
}

TEST_F(Pointer, AMoveOverAnEmptyScaleSetsNoReading) {
  Form->ScaleColors.clear();
  MoveTo(100, 100);
  // The colour is still sampled; with no rows to match, just the index stays at -1.
  EXPECT_EQ(Form->RealColor, Picture().Pixel(100, 100));
  EXPECT_EQ(Form->NearestIndex, -1);
}
