#pragma once

#include <QWidget>

#include <functional>
#include <vector>

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The edges of its window that a control keeps its distance to on resizing.
// A control anchored on both opposite edges grows and shrinks with the window.
enum TAnchorFlag : unsigned { akLeft = 1u << 0, akTop = 1u << 1, akRight = 1u << 2, akBottom = 1u << 3 };
using TAnchors = unsigned;

// A top-level window: caption, client size, colour and font, centred on the
// screen when first shown. Its OnCreate runs once all its controls exist and
// its OnDestroy at the start of its destruction, while they still exist.
class TForm : public QWidget {
  Q_OBJECT

public:
  TForm();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  void SetCaption(const QString& Caption) { setWindowTitle(Caption); }
  void SetClientSize(int Width, int Height) { resize(Width, Height); }
  void SetColor(QColor Color);

  void DoCreate();
  // Runs OnDestroy, then destroys the window with its controls. A form is
  // always ended this way, so that OnDestroy sees a whole window.
  void Free();

  // Shows the window, centred in the screen's available area the first time.
  void Show();

  // Keeps the control's present distances to the anchored edges.
  void Anchor(QWidget* Control, TAnchors Anchors);

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  struct TAnchoredControl {
    QWidget* Control;
    TAnchors Anchors;
    QRect Design;  // the control's place when anchored
    QSize Client;  // the client size then
  };

  std::vector<TAnchoredControl> FAnchored;
  bool FPositioned = false;
};
