#pragma once

#include <QApplication>
#include <QString>

class TForm;

// The title the application gives its failure reports (platform/Report.h):
// the executable's file name up to its first full stop, every character after
// the first in lower case.
QString ApplicationTitleFromFileName(const QString& FileName);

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

  bool notify(QObject* Receiver, QEvent* Event) override;

private:
  void AdoptMainForm(TForm* Form);

  QString FTitle;
  TForm* FMainForm = nullptr;
};

extern TApplication* Application;
