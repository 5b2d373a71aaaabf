/*
 * Shows a failure's message in a modal box, either at once or through a queued call that runs once
 * control is back in the event loop. Both ways end in Show, which runs the listeners, releases a
 * grabbed mouse and then blocks until the box is closed. Title, owner and listeners are shared by
 * the whole process.
 */
#include "platform/Report.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

#include "graphics/Errors.h"

namespace {

QString Title;
// Becomes null by itself when the window is destroyed; Show then opens the box without a parent.
QPointer<QWidget> Owner;

std::vector<std::function<void()>>& AboutToShow() {
  static std::vector<std::function<void()>> Listeners;
  return Listeners;
}

void Show(const std::exception& Error) {
  for (const std::function<void()>& Listener : AboutToShow()) Listener();
  if (QWidget* Grabber = QWidget::mouseGrabber()) Grabber->releaseMouse();
  QWidget* Parent = Owner && Owner->isVisible() ? Owner.data() : nullptr;
  QMessageBox Box(QMessageBox::Critical, Title, ReportText(QString::fromUtf8(Error.what())),
                  QMessageBox::Ok, Parent);
  Box.exec();
}

}  // namespace

QString ReportText(const QString& Message) {
  if (!Message.isEmpty() && Message.back() > u'.') return Message + u'.';
  return Message;
}

void SetReportTitle(const QString& NewTitle) { Title = NewTitle; }

void SetReportOwner(QWidget* NewOwner) { Owner = NewOwner; }

void ListenForReportAboutToShow(std::function<void()> Listener) {
  AboutToShow().push_back(std::move(Listener));
}

void ReportException(const std::exception& Error, TReportTiming Timing) {
  if (Timing == TReportTiming::Now) {
    Show(Error);
    return;
  }
  // The text is copied because the caught exception is gone by the time the queued call runs.
  const QString Message = QString::fromUtf8(Error.what());
  QMetaObject::invokeMethod(
      qApp, [Message] { Show(Exception(Message.toStdString())); }, Qt::QueuedConnection);
}
