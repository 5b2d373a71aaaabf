#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Forms.h"
#include "platform/Picture.h"

// The mouse buttons and modifier keys held during a pointer event.
enum TShiftFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
};
using TShiftState = unsigned;

using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Shows a picture unscaled at its top-left corner, cut at its edges, the
// parent's colour where the picture does not reach.
//
// Pointer events follow the desktop's rules rather than Qt's: a move for every
// pointer move inside, whichever buttons are held and wherever they were
// pressed; one leave each time the pointer leaves, onto anything; the left
// button captures the pointer until it is released (moves outside then arrive
// with outside coordinates and the leave waits for the first move off the
// control after the release); the other buttons do not capture. The pointer is
// at the pixel whose square holds it: on a scaled screen a position between
// two pixels belongs to the one left of or above it.
class TImage : public QWidget {
  Q_OBJECT

public:
  explicit TImage(QWidget* Parent);
  ~TImage() override;

  TPicture Picture;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseLeave;

  // Loads a picture file into Picture and repaints.
  void LoadPictureFromFile(const std::string& FileName);

  // The surface pixels are read from: only a bitmap picture has one. Raises
  // EInvalidOperation for a picture of any other kind.
  const TBitmap& BitmapCanvas() const;

  // Every pointer move the application receives for any other widget passes
  // here: a leave held back is delivered with the first move off the image,
  // and a move that Qt sends elsewhere while the pointer is over an image
  // reaches the image instead. Qt does so while a right or middle button
  // pressed elsewhere is held, and over the last fraction of a logical pixel
  // at an image's right and bottom edges, which it rounds onto the neighbour.
  static void MouseMovedElsewhere(QWidget* Receiver, const QMouseEvent& Event);
  // So do presses and releases: a left-button press there captures the
  // pointer for the image under it, until the release.
  static void MouseButtonElsewhere(QWidget* Receiver, const QMouseEvent& Event);
  // The window system has left Window: so has the pointer any image in it.
  static void PointerLeftWindow(const QWindow* Window);
  // While one lives, the window system is handing Window a pointer event at
  // Position in it. Qt rounds the positions it passes on to widgets to whole
  // logical pixels; on a scaled screen the fraction decides which pixel of an
  // image is under the pointer, and whether the pointer is over it at all.
  class TPointerEvent {
  public:
    TPointerEvent(const QWindow* Window, QPointF Position)
        : FPrevious(FPointer), FWindow(Window), FPosition(Position) {
      FPointer = this;
    }
    ~TPointerEvent() { FPointer = FPrevious; }
    TPointerEvent(const TPointerEvent&) = delete;
    TPointerEvent& operator=(const TPointerEvent&) = delete;

  private:
    friend class TImage;
    const TPointerEvent* FPrevious;
    const QWindow* FWindow;
    QPointF FPosition;
  };
  // While one lives, leaves are the ones Qt sends when a modal window blocks
  // the window under the pointer: the pointer has not moved, and the leave is
  // held back until a move shows it off the image.
  class TBlockingLeaves {
  public:
    TBlockingLeaves() { FBlocking = true; }
    ~TBlockingLeaves() { FBlocking = false; }
    TBlockingLeaves(const TBlockingLeaves&) = delete;
    TBlockingLeaves& operator=(const TBlockingLeaves&) = delete;
  };
  // A modal window has closed: a leave held back is delivered if the pointer
  // is no longer over its image.
  static void ModalWindowClosed();

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  // Ends a capture held by any image: the report's box is about to take the
  // pointer (platform/Report.h).
  static void CancelCapture();
  // Where the pointer is in Widget, to the fraction of a pixel: from the
  // window system's event being handled, if it is for Widget's window.
  static std::optional<QPointF> PointerFromWindowIn(const QWidget& Widget);
  // Where the pointer of Event, given to Receiver, is in Widget.
  static QPointF PointerIn(const QWidget& Widget, const QWidget& Receiver, const QMouseEvent& Event);
  // The image under the pointer of Event, given to Receiver, if any.
  static TImage* ImageUnder(QWidget& Receiver, const QMouseEvent& Event);
  bool Holds(QPointF Position) const;
  void DeliverMove(QPointF Position, TShiftState Shift);
  void DeliverLeave();

  static TImage* FCaptured;      // the image holding the left-button capture
  static TImage* FLeavePending;  // its leave held back, owed once the pointer is off it
  static TImage* FOverElsewhere; // the image under the pointer while Qt sends its moves elsewhere
  static bool FBlocking;
  static const TPointerEvent* FPointer;
  bool FInside = false;
};

// A control that paints itself through its OnPaint handler on a persistent
// canvas. Before each paint the canvas's font is the control's font and its
// brush the control's colour; everything else keeps what the last paint left.
class TPaintBox : public QWidget {
  Q_OBJECT

public:
  explicit TPaintBox(QWidget* Parent);

  TCanvas Canvas;
  TNotifyEvent OnPaint;

  // Paints the control at once, before returning.
  void Refresh() { repaint(); }

protected:
  void paintEvent(QPaintEvent* Event) override;
};

// A list of equally sized images (the button's glyph).
class TImageList {
public:
  void Add(const QPixmap& Image) { FImages.push_back(Image); }
  const QPixmap& Image(int Index) const { return FImages.at(static_cast<std::size_t>(Index)); }
  int Count() const noexcept { return static_cast<int>(FImages.size()); }

private:
  std::vector<QPixmap> FImages;
};

// A push button with a glyph at its left, a margin from its left edge, and the
// caption centred in the space beside it. Enter as well as Space press it.
class TButton : public QPushButton {
  Q_OBJECT

public:
  explicit TButton(QWidget* Parent);

  TNotifyEvent OnClick;
  void SetGlyph(const QPixmap& Glyph, int LeftMargin);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QPixmap FGlyph;
  int FGlyphMargin = 0;
};

// The file-open dialog for pictures: modal, owned by its window, remembering
// the name last chosen. A typed name of any extension is taken, whether the
// file exists or not, and returned as a full path.
class TOpenPictureDialog {
public:
  explicit TOpenPictureDialog(QWidget* Owner);
  TOpenPictureDialog(const TOpenPictureDialog&) = delete;
  TOpenPictureDialog& operator=(const TOpenPictureDialog&) = delete;

  // Filters as "Description|pattern;pattern|Description|pattern".
  void SetFilter(const QString& Filter);
  // Shows the dialog; true with FileName set when a file was chosen.
  bool Execute();
  std::string FileName;

private:
  QWidget* FOwner;
  QStringList FFilters;
};
