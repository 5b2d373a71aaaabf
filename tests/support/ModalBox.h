#pragma once

// Answers the modal boxes and dialogs that open while the code under test
// waits in them. An answer is armed for as long as its object lives.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Calls Answer with the first visible modal widget of type TModal.
template <class TModal>
class TModalAnswer {
public:
  explicit TModalAnswer(std::function<void(TModal*)> Answer) : FAnswer(std::move(Answer)) {
    FPoll.setInterval(10);
    QObject::connect(&FPoll, &QTimer::timeout, [this] {
      auto* Modal = qobject_cast<TModal*>(QApplication::activeModalWidget());
      if (!Modal || !Modal->isVisible()) return;
      FPoll.stop();
      FAnswer(Modal);
    });
    FPoll.start();
  }
  TModalAnswer(const TModalAnswer&) = delete;
  TModalAnswer& operator=(const TModalAnswer&) = delete;

private:
  std::function<void(TModal*)> FAnswer;
  QTimer FPoll;
};

struct TShownBox {
  bool Shown = false;
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  int ButtonCount = 0;
};

// Presses OK on the next message box and keeps what it showed.
class TMessageBoxAnswer {
public:
  TMessageBoxAnswer()
      : FAnswer([this](QMessageBox* Box) {
          FBox = {true, Box->windowTitle(), Box->text(), Box->icon(),
                  static_cast<int>(Box->buttons().size())};
          Box->button(QMessageBox::Ok)->click();
        }) {}

  const TShownBox& Box() const { return FBox; }

private:
  TShownBox FBox;
  TModalAnswer<QMessageBox> FAnswer;
};
