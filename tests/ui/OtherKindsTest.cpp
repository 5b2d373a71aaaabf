/*
 * Loads icons, metafiles and damaged files into the window's picture control and checks what is
 * painted, at what size, or which message comes back. The fixture opens the window over a 16 x 96
 * colour map. A test writes its bytes to Folder, loads that file and compares a grab of the
 * control. The tests whose file loads then move the pointer over the picture, which must raise a
 * message and leave the reading as it was.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "support/IcoWriter.h"
#include "support/MetafileWriter.h"
#include "ui/FormFixture.h"

namespace {

// Icons and metafiles opened into the window: shown, but not readable.
class OtherKinds : public FormTest {
protected:
  void SetUp() override {
    CreateForm(ColorMapFile(16, 96));
    ShowForm();
  }
  void TearDown() override {
    // (640, 250) is clear of the picture, the panel and the button, so the pointer no longer rests
    // on the picture when the base class tears down.
    QTest::mouseMove(Window, QPoint(640, 250));
    FormTest::TearDown();
  }
  QImage Shown() const {
    // In RGB32 pixel() returns 0xFF in the top byte, so the expected values are written as
    // 0xFFRRGGBB.
    return Form->SourceImage->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // A move over the picture reports the non-bitmap failure and keeps the reading.
  void ExpectMovesFail() {
    // Two arbitrary values that a successful move would overwrite; finding them intact shows the
    // move stopped before storing anything.
    Form->NearestIndex = 3;
    Form->RealColor = 0x010203;
    TMessageBoxAnswer Answer;
    // The picture starts at (8, 8) in the window. FMoves shifts the target by one column per call,
    // 14 then 15, so a repeated call in one test is still a real move.
    QTest::mouseMove(Window, QPoint(8 + 5 + ++FMoves, 8 + 5));
    EXPECT_EQ(Answer.Box().Text, QStringLiteral("Can only modify an image if it contains a bitmap."));
    EXPECT_EQ(Form->NearestIndex, 3);
    EXPECT_EQ(Form->RealColor, 0x010203);
  }

private:
  int FMoves = 0;
};

IcoWriter::TIcoRecipe IconOf(IcoWriter::TIcoEntry Entry) {
  IcoWriter::TIcoRecipe Icon;
  Icon.Entries.push_back(std::move(Entry));
  return Icon;
}

}  // namespace

TEST_F(OtherKinds, ABitmapIconShowsOverBlackWhereItsMaskIsClear) {
  IcoWriter::TDibRecipe Dib;
  Dib.Bmp.Width = 2;
  Dib.Bmp.Height = 2;
  Dib.Bmp.BitCount = 24;
  // These colours hold red in the low byte, so 0x0000FF is expected back as 0xFFFF0000. Rows run
  // from the top: the third value is pixel (0, 1).
  Dib.Bmp.Pixels = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  Dib.Mask = {0, 1, 0, 0};
  Form->SourceImage->LoadPictureFromFile(
      Folder.Write("app.ico", IcoWriter::WriteIco(IconOf(IcoWriter::DibEntry(Dib)))));
  const QImage Image = Shown();
  EXPECT_EQ(Image.pixel(0, 0), 0xFFFF0000);
  EXPECT_EQ(Image.pixel(1, 0), 0xFF000000);  // transparent: the window's black
  EXPECT_EQ(Image.pixel(0, 1), 0xFF0000FF);
  // Column 2 lies past the two-pixel icon, so a stretched icon would fail here.
  EXPECT_EQ(Image.pixel(2, 0), 0xFF000000);
  ExpectMovesFail();
}

TEST_F(OtherKinds, APngIconIsDecodedAndShown) {
  IcoWriter::TIcoEntry Entry;
  // These values are ARGB: the middle pixel is white with alpha 0 and must not show.
  Entry.Image = IcoWriter::WritePng(3, 1, {0xFF00FF00, 0x00FFFFFF, 0xFF0000FF});
  Form->SourceImage->LoadPictureFromFile(Folder.Write("app.ico", IcoWriter::WriteIco(IconOf(Entry))));
  const QImage Image = Shown();
  EXPECT_EQ(Image.pixel(0, 0), 0xFF00FF00);
  EXPECT_EQ(Image.pixel(1, 0), 0xFF000000);
  EXPECT_EQ(Image.pixel(2, 0), 0xFF0000FF);
  ExpectMovesFail();
}

TEST_F(OtherKinds, MetafilesArePlayedAtTheirNaturalSize) {
  for (const auto& [Name, File] : {std::pair{"drawing.wmf", MetafileWriter::SampleWmf(true)},
                                   std::pair{"plain.WMF", MetafileWriter::SampleWmf(false)},
                                   std::pair{"drawing.emf", MetafileWriter::SampleEmf()}}) {
    Form->SourceImage->LoadPictureFromFile(Folder.Write(Name, File));
    EXPECT_EQ(Form->SourceImage->Picture.Width(), MetafileWriter::SampleWidth) << Name;
    EXPECT_EQ(Form->SourceImage->Picture.Height(), MetafileWriter::SampleHeight) << Name;
    const QImage Image = Shown();
    EXPECT_EQ(Image.pixel(35, 30), ColorToQColor(MetafileWriter::SampleRed).rgb()) << Name;
    EXPECT_EQ(Image.pixel(110, 30), ColorToQColor(MetafileWriter::SampleBlue).rgb()) << Name;
    EXPECT_EQ(Image.pixel(250, 30), 0xFF000000) << Name;
    ExpectMovesFail();
  }
}

TEST_F(OtherKinds, RejectedFilesKeepThePreviousPicture) {
  IcoWriter::TIcoEntry BrokenPng;
  BrokenPng.Image = IcoWriter::WritePng(2, 2, {1, 2, 3, 4});
  BrokenPng.Image.erase(BrokenPng.Image.end() - 20, BrokenPng.Image.end());  // IHDR intact, data gone
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Message;
  } Cases[] = {
      {"broken.ico", IcoWriter::WriteIco(IconOf(BrokenPng)), "Icon image is not valid."},
      {"short.ico", {0, 0, 1}, "Stream read error."},
      {"random.wmf", std::vector<std::uint8_t>(64, 0x5A), "Metafile is not valid."},
      {"random.emf", std::vector<std::uint8_t>(200, 0x01), "Metafile is not valid."},
      {"short.emf", {1, 0}, "Stream read error."},
  };
  for (const auto& Case : Cases) {
    const std::string FileName = Folder.Write(Case.Name, Case.Bytes);
    TMessageBoxAnswer Answer;
    // The load is expected to fail, so it goes through RunHandler, and the message is read from
    // the answer set up before it.
    RunHandler([&] { Form->SourceImage->LoadPictureFromFile(FileName); });
    EXPECT_EQ(Answer.Box().Text.toStdString(), Case.Message) << Case.Name;
    ASSERT_NE(Form->SourceImage->Picture.Bitmap(), nullptr) << Case.Name;
    // 320 is the width of the picture the window starts with. Nothing reloads it between cases, so
    // a rejected file that replaced it would show here.
    EXPECT_EQ(Form->SourceImage->Picture.Width(), 320);
  }
}
