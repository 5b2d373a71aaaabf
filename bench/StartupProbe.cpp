// Start-up to the first paint of the window. Does what the program's main
// routine does, and prints the monotonic clock when the window's first paint
// is done, then ends at once; with --bare, the same for a Qt window that does
// nothing but show. The caller reads the clock before starting the process.
// The clock at the entry of main is printed too, to tell the loading of the
// libraries from the program's own start-up.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  const long long Entry = MonotonicNanoseconds();
  TFirstPaint Probe(Entry);
  if (ArgumentCount > 1 && std::strcmp(Arguments[1], "--bare") == 0) {
    QApplication App(ArgumentCount, Arguments);
    QWidget Window;
    Window.resize(655, 256);
    Window.installEventFilter(&Probe);
    Window.show();
    return App.exec();
  }
  TApplication App(ArgumentCount, Arguments);
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form1);
  Form1->installEventFilter(&Probe);
  return Application->Run();
}
