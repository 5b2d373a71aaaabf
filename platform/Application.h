#pragma once

#include <QApplication>
#include <QString>

#include <exception>

class TForm;

// The user's number formatting, read from the system's locale at start-up and
// again whenever the system announces a change of the user's settings.
struct TFormatSettings {
  char32_t DecimalSeparator = U'.';
};
extern TFormatSettings FormatSettings;
void ReadFormatSettings();

// The title the application shows in its message boxes: the executable's file
// name up to its first full stop, every character after the first in lower case.
QString ApplicationTitleFromFileName(const QString& FileName);

// A failure's message as the report shows it: a full stop is appended unless
// the text is empty or already ends in a character at or below "." (".", ")",
// "!", ",", a blank ...).
QString ReportText(const QString& Message);

// The application object. Every event reaches its handler through Notify, and
// a failure that escapes a handler is reported there, at the edge of the
// event: the program then goes on with its next event.
class TApplication : public QApplication {
  Q_OBJECT

public:
  TApplication(int& ArgumentCount, char** Arguments);

  void Initialize();
  // A top-level Qt window always has its own taskbar entry; kept so that the
  // main routine states what it relies on.
  bool MainFormOnTaskBar = false;

  QString Title() const { return FTitle; }

  // Creates the main window: its controls and settings first, then its
  // OnCreate handler, which runs under the default exception report.
  template <class TFormClass>
  void CreateForm(TFormClass*& Reference) {
    Reference = new TFormClass();
    AdoptMainForm(Reference);
  }

  // Shows the main window and handles events until it is closed.
  int Run();

  // The default exception report: cancels any pointer capture, then shows the
  // message in a modal stop box titled with the application title.
  void ShowException(const std::exception& Error);

  bool notify(QObject* Receiver, QEvent* Event) override;

private:
  void AdoptMainForm(TForm* Form);

  QString FTitle;
  TForm* FMainForm = nullptr;
};

extern TApplication* Application;

// When a failure raised inside painting is shown: never in the middle of the
// paint, but as the next event.
enum class TReportTiming { Now, AfterPaint };
void ReportException(const std::exception& Error, TReportTiming Timing = TReportTiming::Now);

// Runs one of the program's event handlers. This is the edge of the event: a
// failure the handler raises ends it and goes to the default exception report,
// and the program goes on with its next event.
template <class THandler>
void RunHandler(THandler&& Handler, TReportTiming Timing = TReportTiming::Now) {
  try {
    Handler();
  } catch (const std::exception& Error) {
    ReportException(Error, Timing);
  }
}
