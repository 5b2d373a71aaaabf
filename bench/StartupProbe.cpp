// Start-up to the first paint of the window. Does what the program's main
// routine does, and prints the monotonic clock when the window's first paint
// is done, then ends at once; with --bare, the same for a Qt window that does
// nothing but show; with --text, for a bare window that draws one text, which
// is what the first text of any Qt program costs (its font database set up).
// The caller reads the clock before starting the process.
// The clock at the entry of main is printed too, to tell the loading of the
// libraries from the program's own start-up.

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/Application.h"
#include "ui/Unit1.h"

namespace {

long long MonotonicNanoseconds() {
  timespec Now{};
  ::clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec;
}

// A window's first paint event starts the painting of the whole window,
// children included; the zero timer fires once that painting is done.
class TFirstPaint : public QObject {
public:
  explicit TFirstPaint(long long Entry) : FEntry(Entry) {}

protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !FSeen) {
      FSeen = true;
      QTimer::singleShot(0, [this] {
        std::printf("{\"main\": %lld, \"painted\": %lld}\n", FEntry, MonotonicNanoseconds());
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }

private:
  long long FEntry;
  bool FSeen = false;
};

// A window that draws "37" in the panel's font, and nothing else.
class TTextWindow : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    QPainter Painter(this);
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPointSize(11);
    Painter.setFont(Font);
    Painter.drawText(8, 20, QStringLiteral("37"));
  }
};

int RunBare(int ArgumentCount, char** Arguments, TFirstPaint& Probe, bool WithText) {
  QApplication App(ArgumentCount, Arguments);
  std::unique_ptr<QWidget> Window(WithText ? new TTextWindow : new QWidget);
  Window->resize(655, 256);
  Window->installEventFilter(&Probe);
  Window->show();
  return App.exec();
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  const long long Entry = MonotonicNanoseconds();
  TFirstPaint Probe(Entry);
  const char* Mode = ArgumentCount > 1 ? Arguments[1] : "";
  if (std::strcmp(Mode, "--bare") == 0 || std::strcmp(Mode, "--text") == 0) {
    return RunBare(ArgumentCount, Arguments, Probe, std::strcmp(Mode, "--text") == 0);
  }
  TApplication App(ArgumentCount, Arguments);
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form1);
  Form1->installEventFilter(&Probe);
  return Application->Run();
}
