/*
 * Checks how an application title and a report text are derived from plain strings, how an
 * exception thrown in a handler turns into a message box, and how the decimal separator follows
 * the locale. The report tests create a TMessageBoxAnswer before RunHandler throws and read the
 * box it recorded afterwards. The locale test changes LC_ALL for the whole process, so its fixture
 * takes the variable away again.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QLocale>

#include <cstdlib>

#include "graphics/Errors.h"
#include "platform/Application.h"
#include "platform/FormatSettings.h"
#include "platform/Report.h"
#include "support/ModalBox.h"

// The first stop cuts, not the last: MyTool.v2.exe gives MyTool and then Mytool. The first letter
// keeps its case, so thermal-reader gets no capital, and a leading stop leaves nothing.
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstStopWithTheRestLowerCase) {
  const struct {
    const char* FileName;
    const char* Title;
  } Cases[] = {
      {"/usr/bin/thermal-reader", "thermal-reader"},
      {"READER.EXE", "Reader"},
      {"C:/Tools/MyTool.v2.exe", "Mytool"},
      {"/opt/x", "x"},
      {"/opt/.hidden", ""},
      {"/opt/ÄBC.EXE", "Äbc"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(ApplicationTitleFromFileName(QString::fromUtf8(Case.FileName)),
              QString::fromUtf8(Case.Title))
        << Case.FileName;
  }
}

// The last character's code decides: '-' (0x2D) and '.' (0x2E) get no stop, while '/' (0x2F) is
// the first that does. An empty text stays empty.
TEST(ReportText, GetsAFullStopUnlessItEndsAtOrBelowOne) {
  const struct {
    const char* Message;
    const char* Shown;
  } Cases[] = {
      {"Stream read error", "Stream read error."},
      {"Already stopped.", "Already stopped."},
      {"Unknown picture file extension (.txt)", "Unknown picture file extension (.txt)"},
      {"Stop!", "Stop!"},
      {"comma,", "comma,"},
      {"blank ", "blank "},
      {"dash-", "dash-"},
      {"slash/", "slash/."},
      {"Code: 5", "Code: 5."},
      {"déjà", "déjà."},
      {"", ""},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(ReportText(QString::fromUtf8(Case.Message)), QString::fromUtf8(Case.Shown))
        << Case.Message;
  }
}

TEST(DefaultExceptionReport, ShowsTheMessageInAStopBoxTitledWithTheApplicationTitle) {
  TMessageBoxAnswer Answer;
  RunHandler([] { throw EReadError(SReadError); });
  const TShownBox& Shown = Answer.Box();
  ASSERT_TRUE(Shown.Shown);
  EXPECT_EQ(Shown.Title, Application->Title());
  EXPECT_EQ(Shown.Text, QStringLiteral("Stream read error."));
  EXPECT_EQ(Shown.Icon, QMessageBox::Critical);
  EXPECT_EQ(Shown.ButtonCount, 1);
}

TEST(DefaultExceptionReport, TheProgramGoesOnAfterIt) {
  TMessageBoxAnswer Answer;
  int Steps = 0;
  RunHandler([&] {
    ++Steps;
    throw EInvalidOperation(SImageCanvasNeedsBitmap);
  });
  RunHandler([&] { ++Steps; });
  EXPECT_TRUE(Answer.Box().Shown);
  EXPECT_EQ(Steps, 2);
}

class DecimalSeparator : public ::testing::Test {
protected:
  // Dropping the variable is not enough: the settings are read back through the event, so it is
  // sent again for the tests that follow.
  void TearDown() override {
    ::unsetenv("LC_ALL");
    QEvent Change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &Change);
  }
};

TEST_F(DecimalSeparator, FollowsTheUsersLocaleWhenTheSystemAnnouncesAChange) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  // sendEvent delivers before it returns, so the separator can be checked on the next line.
  QEvent Change(QEvent::LocaleChange);
  QCoreApplication::sendEvent(qApp, &Change);
  EXPECT_EQ(FormatSettings.DecimalSeparator, U',');

  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  QCoreApplication::sendEvent(qApp, &Change);
  EXPECT_EQ(FormatSettings.DecimalSeparator, U'.');
}
