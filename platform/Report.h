#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// The one report of a failure, at the edge of an event: a modal stop box with
// the failure's message, and the program goes on with its next event.

// A failure's message as the report shows it: a full stop is appended unless
// the text is empty or already ends in a character at or below "." (".", ")",
// "!", ",", a blank ...).
QString ReportText(const QString& Message);

// What the box is titled with (the application's title), and the window that
// owns it while that window is shown (the main window); the application sets
// both.
void SetReportTitle(const QString& Title);
void SetReportOwner(QWidget* Owner);

// Runs the listener each time a report is about to be shown, before the box
// opens: a control that holds the pointer lets it go there.
void ListenForReportAboutToShow(std::function<void()> Listener);

// When a failure raised inside painting is shown: never in the middle of the
// paint, but as the next event.
enum class TReportTiming { Now, AfterPaint };
void ReportException(const std::exception& Error, TReportTiming Timing = TReportTiming::Now);

// Runs one of the program's event handlers. This is the edge of the event: a
// failure the handler raises ends it and goes to the report, and the program
// goes on with its next event.
template <class THandler>
void RunHandler(THandler&& Handler, TReportTiming Timing = TReportTiming::Now) {
  try {
    Handler();
  } catch (const std::exception& Error) {
    ReportException(Error, Timing);
  }
}
