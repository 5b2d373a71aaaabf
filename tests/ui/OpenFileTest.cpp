/*
 * Presses the form's Button1 and answers the real file dialog, and the failure box where one is
 * due, then checks which picture is shown, which file name is remembered and whether the colour
 * reading survived. Each test builds its answer objects before the press, because the dialog is
 * opened and dealt with during that press. The fixture gives every test a new form in a folder of
 * its own, so no test depends on another's choice.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>

#include "ui/FormFixture.h"

namespace {

// Answers the next file dialog by typing Name into it and accepting, or by
// cancelling when Name is empty; keeps the name the dialog offered first.
class TFileDialogAnswer : public TModalAnswer<QFileDialog> {
public:
  explicit TFileDialogAnswer(const std::string& Name, QString* Offered = nullptr)
      : TModalAnswer<QFileDialog>([Name, Offered](QFileDialog* Dialog) {
    // Read before anything is typed, so this is the dialog's own proposal. The string pointed to
    // must outlive the answer object.
    if (Offered) {
      const QStringList Selected = Dialog->selectedFiles();
      *Offered = Selected.isEmpty() ? QString() : Selected.first();
    }
    if (Name.empty()) {
      Dialog->reject();
      return;
    }
          // As a user would: the whole path typed into the name box, which has
          // the focus, then Enter. Without the focus the dialog writes the
          // name selected in its list over the box's text, and a typed name
          // does not deselect the one offered: the dialog then opens that.
          auto* NameBox = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          // Only an active window can hold the keyboard focus, so activation comes before the wait
          // for the name box.
          Dialog->activateWindow();
          EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog));
          EXPECT_TRUE(QTest::qWaitFor([NameBox] { return NameBox->hasFocus(); }));
          const QString Typed = QString::fromStdString(Name);
          NameBox->setText(Typed);
          // The folder's listing comes in while the dialog runs.
          QCoreApplication::processEvents();
          // Catches a late listing that has replaced the typed path, before Enter would open the
          // wrong file.
          EXPECT_EQ(NameBox->text(), Typed);
          EXPECT_EQ(Dialog->selectedFiles().size(), 1);
          QTest::keyClick(NameBox, Qt::Key_Return);
        }) {}
};

class OpenFile : public FormTest {
protected:
  // The two marker values are set after CreateForm has run the form's OnCreate, so start-up cannot
  // overwrite them and any later change comes from opening a file.
  void SetUp() override {
    CreateForm(ColorMapFile(16, 96));
    Form->RealColor = 0x0A0B0C;
    Form->NearestIndex = 7;
  }
  void ExpectReadingUntouched() const {
    EXPECT_EQ(Form->RealColor, 0x0A0B0C);
    EXPECT_EQ(Form->NearestIndex, 7);
  }
  // A failed ASSERT leaves only this helper, which is enough to keep Width() from being asked
  // without a bitmap. The start-up picture is 320 wide, so the 2-pixel test file cannot pass for
  // it.
  void ExpectBuiltInPicture() const {
    ASSERT_NE(Form->SourceImage->Picture.Bitmap(), nullptr);
    EXPECT_EQ(Form->SourceImage->Picture.Width(), 320);
  }
};

}  // namespace

TEST_F(OpenFile, AChosenBitmapReplacesThePictureAndLeavesTheReading) {
  const std::string Name = Folder.Write("small.bmp", BmpWriter::WriteBmp24(2, 2, {1, 2, 3, 4}));
  TFileDialogAnswer FileAnswer(Name);
  Form->Button1->click();
  ASSERT_NE(Form->SourceImage->Picture.Bitmap(), nullptr);
  EXPECT_EQ(Form->SourceImage->Picture.Width(), 2);
  EXPECT_EQ(Form->OpenPictureDialog->FileName, Name);
  ExpectReadingUntouched();
}

TEST_F(OpenFile, CancellingChangesNothing) {
  TFileDialogAnswer FileAnswer("");
  Form->Button1->click();
  ExpectBuiltInPicture();
  ExpectReadingUntouched();
  EXPECT_EQ(Form->OpenPictureDialog->FileName, "");
}

TEST_F(OpenFile, AFailureIsReportedAndThePreviousPictureStays) {
  // The first two cases differ from the others by name alone: their extensions are refused. The
  // three bytes of short.bmp begin rightly with BM but end inside the 14-byte file header; the 20
  // bytes of wrong.bmp fill that header but lack the BM mark.
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Shown;
  } Cases[] = {
      {"notes.txt", {1, 2, 3}, "Unknown picture file extension (.txt)"},
      {"noextension", {1, 2, 3}, "Unknown picture file extension (.)"},
      {"short.bmp", {'B', 'M', 0}, "Stream read error."},
      {"wrong.bmp", std::vector<std::uint8_t>(20, 'x'), "Bitmap image is not valid."},
  };
  // One form serves all cases, so each also shows that the form still works after the failure
  // before it.
  for (const auto& Case : Cases) {
    const std::string Name = Folder.Write(Case.Name, Case.Bytes);
    TFileDialogAnswer FileAnswer(Name);
    TMessageBoxAnswer Answer;
    Form->Button1->click();
    EXPECT_TRUE(Answer.Box().Shown) << Case.Name;
    EXPECT_EQ(Answer.Box().Text.toStdString(), Case.Shown);
    ExpectBuiltInPicture();
    ExpectReadingUntouched();
  }
}

TEST_F(OpenFile, AMissingFileNamesItsFullPath) {
  // Only the path is built; nothing is written there.
  const std::string Name = (Folder.Path() / "gone.bmp").string();
  TFileDialogAnswer FileAnswer(Name);
  TMessageBoxAnswer Answer;
  Form->Button1->click();
  EXPECT_EQ(Answer.Box().Text.toStdString(), "Cannot open file \"" + Name + "\". No such file or directory.");
  ExpectBuiltInPicture();
}

TEST_F(OpenFile, TheDialogOffersTheNameLastChosen) {
  const std::string Name = Folder.Write("first.bmp", BmpWriter::WriteBmp24(1, 1, {5}));
  TFileDialogAnswer FileAnswer(Name);
  Form->Button1->click();
  QString Offered;
  // The empty name cancels this second dialog, so it only records the offer.
  TFileDialogAnswer Again("", &Offered);
  Form->Button1->click();
  EXPECT_EQ(Offered.toStdString(), Name);
}

TEST_F(OpenFile, TheOfferedNameIsSelectedInTheFocusedNameBoxSoThatTypingReplacesIt) {
  const std::string Name = Folder.Write("first.bmp", BmpWriter::WriteBmp24(1, 1, {5}));
  TFileDialogAnswer FileAnswer(Name);
  Form->Button1->click();
  QString Text, Selected;
  bool Focused = false;
  // The box's state is copied out while the dialog is still open and compared after it has closed.
  // The box shows the bare file name, although selectedFiles gives the full path.
  TModalAnswer<QFileDialog> Again([&](QFileDialog* Dialog) {
    auto* NameBox = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    Dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog));
    Focused = QTest::qWaitFor([NameBox] { return NameBox->hasFocus(); });
    Text = NameBox->text();
    Selected = NameBox->selectedText();
    Dialog->reject();
  });
  Form->Button1->click();
  EXPECT_TRUE(Focused);
  EXPECT_EQ(Text, QStringLiteral("first.bmp"));
  EXPECT_EQ(Selected, Text);
}

TEST_F(OpenFile, EnterOnTheFocusedButtonOpensTheDialog) {
  ShowForm();
  Form->activateWindow();
  Form->Button1->setFocus();
  bool Opened = false;
  TModalAnswer<QFileDialog> Answer([&Opened](QFileDialog* Dialog) {
    Opened = true;
    Dialog->reject();
  });
  QTest::keyClick(Form->Button1, Qt::Key_Return);
  EXPECT_TRUE(Opened);
}
