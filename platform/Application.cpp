#include "platform/Application.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QWindow>

#include <optional>

#include "platform/Controls.h"
#include "platform/FormatSettings.h"
#include "platform/Forms.h"
#include "platform/Report.h"

TApplication* Application = nullptr;

QString ApplicationTitleFromFileName(const QString& FileName) {
  QString Title = QFileInfo(FileName).fileName();
  const qsizetype Stop = Title.indexOf(u'.');
  if (Stop >= 0) Title.truncate(Stop);
  if (Title.size() > 1) Title = Title.left(1) + Title.mid(1).toLower();
  return Title;
}

TApplication::TApplication(int& ArgumentCount, char** Arguments)
    : QApplication(ArgumentCount, Arguments) {
  Application = this;
}

void TApplication::Initialize() {
  FTitle = ApplicationTitleFromFileName(applicationFilePath());
  // The program's icon, for its window and taskbar entry, where it has one. It
  // is a PNG picture: named so, it is decoded at once, where a name without a
  // suffix has Qt sniff it with its MIME database and every image plugin.
  if (QPixmap Icon; Icon.load(QStringLiteral(":/MAINICON"), "PNG")) setWindowIcon(QIcon(Icon));
  SetReportTitle(FTitle);
  ReadFormatSettings();
}

void TApplication::AdoptMainForm(TForm* Form) {
  if (!FMainForm) {
    FMainForm = Form;
    SetReportOwner(Form);
  }
  RunHandler([Form] { Form->DoCreate(); });
}

int TApplication::Run() {
  if (!FMainForm) return 0;
  FMainForm->Show();
  exec();
  SetReportOwner(nullptr);
  FMainForm->Free();
  FMainForm = nullptr;
  return 0;
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  // The edge of every event: nothing the handlers raise goes further.
  try {
    const QEvent::Type Type = Event->type();
    if (Receiver->isWidgetType() && !qobject_cast<TImage*>(Receiver)) {
      auto* Widget = static_cast<QWidget*>(Receiver);
      if (Type == QEvent::MouseMove) {
        TImage::MouseMovedElsewhere(Widget, *static_cast<QMouseEvent*>(Event));
      } else if (Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonRelease) {
        TImage::MouseButtonElsewhere(Widget, *static_cast<QMouseEvent*>(Event));
      }
    }
    if (Type == QEvent::WindowUnblocked) TImage::ModalWindowClosed();
    std::optional<TImage::TBlockingLeaves> Blocking;
    std::optional<TImage::TPointerEvent> Pointer;
    if (Receiver->isWindowType()) {
      const auto* Window = static_cast<QWindow*>(Receiver);
      if (Type == QEvent::Leave && Event->spontaneous()) TImage::PointerLeftWindow(Window);
      // The window system's leaves come as spontaneous events; Qt sends this
      // one itself to the window under the pointer when a modal window is
      // shown over the application.
      if (Type == QEvent::Leave && !Event->spontaneous()) Blocking.emplace();
      if (Type == QEvent::MouseMove || Type == QEvent::MouseButtonPress ||
          Type == QEvent::MouseButtonRelease || Type == QEvent::MouseButtonDblClick) {
        Pointer.emplace(Window, static_cast<QMouseEvent*>(Event)->position());
      }
    }
    const bool Handled = QApplication::notify(Receiver, Event);
    // Qt refreshes its view of the system locale while handling the change.
    if (Event->type() == QEvent::LocaleChange && Receiver == this) ReadFormatSettings();
    return Handled;
  } catch (const std::exception& Error) {
    // The controls report their handlers' failures themselves; this is the
    // last edge, for anything raised elsewhere in an event.
    ReportException(Error, Event->type() == QEvent::Paint ? TReportTiming::AfterPaint
                                                          : TReportTiming::Now);
    return true;
  }
}
