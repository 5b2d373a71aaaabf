#include "platform/Controls.h"

#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>
#include <optional>
#include <utility>

#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "platform/Report.h"

namespace {

TShiftState ShiftStateOf(const QMouseEvent& Event) {
  TShiftState Shift = 0;
  const Qt::KeyboardModifiers Keys = Event.modifiers();
  const Qt::MouseButtons Buttons = Event.buttons();
  if (Keys & Qt::ShiftModifier) Shift |= ssShift;
  if (Keys & Qt::AltModifier) Shift |= ssAlt;
  if (Keys & Qt::ControlModifier) Shift |= ssCtrl;
  if (Buttons & Qt::LeftButton) Shift |= ssLeft;
  if (Buttons & Qt::RightButton) Shift |= ssRight;
  if (Buttons & Qt::MiddleButton) Shift |= ssMiddle;
  return Shift;
}

// The window-text system colour: what a control's font paints in by default.
constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);

TColor ColorFromQColor(const QColor& Color) {
  return RGB(Color.red(), Color.green(), Color.blue());
}

}  // namespace

// ---- TImage ----

namespace {

// The picture pixel under a position in the control: the picture is drawn
// unscaled in device-independent pixels, so on a scaled screen pixel (x, y)
// covers the positions from x up to x + 1, and the pixel is the floor.
QPoint PixelAt(QPointF Position) {
  return {static_cast<int>(std::floor(Position.x())), static_cast<int>(std::floor(Position.y()))};
}

}  // namespace

TImage* TImage::FCaptured = nullptr;
TImage* TImage::FLeavePending = nullptr;
TImage* TImage::FOverElsewhere = nullptr;
bool TImage::FBlocking = false;
const TImage::TPointerEvent* TImage::FPointer = nullptr;

TImage::TImage(QWidget* Parent) : QWidget(Parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // The capture is the images' together: one listener for all of them, from
  // the first image on.
  [[maybe_unused]] static const bool Listening =
      (ListenForReportAboutToShow(&TImage::CancelCapture), true);
}

TImage::~TImage() {
  for (TImage** Held : {&FCaptured, &FLeavePending, &FOverElsewhere}) {
    if (*Held == this) *Held = nullptr;
  }
}

void TImage::LoadPictureFromFile(const std::string& FileName) {
  Picture.LoadFromFile(FileName);
  update();
}

const TBitmap& TImage::BitmapCanvas() const {
  // A picture that was never loaded stands for an empty bitmap.
  static const TBitmap NoPicture;
  if (!Picture.Graphic()) return NoPicture;
  const TBitmap* Bitmap = Picture.Bitmap();
  if (!Bitmap) throw EInvalidOperation(SImageCanvasNeedsBitmap);
  return *Bitmap;
}

void TImage::CancelCapture() {
  if (FCaptured) FLeavePending = FCaptured;
  FCaptured = nullptr;
}

TImage* TImage::ImageUnder(QWidget& Receiver, const QMouseEvent& Event) {
  QWidget* Window = Receiver.window();
  return qobject_cast<TImage*>(Window->childAt(PixelAt(PointerIn(*Window, Receiver, Event))));
}

void TImage::MouseMovedElsewhere(QWidget* Receiver, const QMouseEvent& Event) {
  if (FLeavePending && !FLeavePending->Holds(PointerIn(*FLeavePending, *Receiver, Event))) {
    FLeavePending->DeliverLeave();
  }
  // A capture begun by a press Qt gave to the neighbour.
  if (FCaptured && FCaptured->window() == Receiver->window()) {
    FCaptured->DeliverMove(PointerIn(*FCaptured, *Receiver, Event), ShiftStateOf(Event));
    return;
  }

  // Only the left button captures the pointer for a control here.
  if (Event.buttons() & Qt::LeftButton) return;
  TImage* Under = ImageUnder(*Receiver, Event);
  if (FOverElsewhere && FOverElsewhere != Under) FOverElsewhere->DeliverLeave();
  if (!Under) return;
  FOverElsewhere = Under;
  Under->FInside = true;
  Under->DeliverMove(PointerIn(*Under, *Receiver, Event), ShiftStateOf(Event));
}

void TImage::MouseButtonElsewhere(QWidget* Receiver, const QMouseEvent& Event) {
  if (Event.button() != Qt::LeftButton) return;
  if (Event.type() == QEvent::MouseButtonPress) {
    if (TImage* Under = ImageUnder(*Receiver, Event)) FCaptured = Under;
    return;
  }
  if (!FCaptured) return;
  TImage* Released = std::exchange(FCaptured, nullptr);
  if (Released->Holds(PointerIn(*Released, *Receiver, Event))) {
    FOverElsewhere = Released;
  } else {
    FLeavePending = Released;
  }
}

void TImage::PointerLeftWindow(const QWindow* Window) {
  if (FOverElsewhere && FOverElsewhere->window()->windowHandle() == Window) {
    FOverElsewhere->DeliverLeave();
  }
}

void TImage::ModalWindowClosed() {
  // The cursor's position comes in whole logical pixels only: over the last
  // fraction of one at an image's right or bottom edge, the pointer is taken
  // to be off the image here.
  for (TImage* Held : {FLeavePending, FOverElsewhere}) {
    if (Held && !Held->Holds(Held->mapFromGlobal(QPointF(QCursor::pos())))) Held->DeliverLeave();
  }
}

std::optional<QPointF> TImage::PointerFromWindowIn(const QWidget& Widget) {
  QWidget* Window = Widget.window();
  if (!FPointer || Window->windowHandle() != FPointer->FWindow) return std::nullopt;
  return Widget.mapFrom(Window, FPointer->FPosition);
}

QPointF TImage::PointerIn(const QWidget& Widget, const QWidget& Receiver, const QMouseEvent& Event) {
  if (const auto Position = PointerFromWindowIn(Widget)) return *Position;
  // An event sent to the receiver directly, not by the window system: its
  // position is exact.
  if (&Widget == &Receiver) return Event.position();
  return Widget.mapFromGlobal(Receiver.mapToGlobal(Event.position()));
}

bool TImage::Holds(QPointF Position) const { return rect().contains(PixelAt(Position)); }

void TImage::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Picture.Draw(Painter);
}

void TImage::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) FCaptured = this;
}

void TImage::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || FCaptured != this) return;
  FCaptured = nullptr;
  if (!Holds(PointerIn(*this, *this, *Event))) FLeavePending = this;
}

void TImage::mouseMoveEvent(QMouseEvent* Event) {
  if (FOverElsewhere == this) FOverElsewhere = nullptr;
  const QPointF Position = PointerIn(*this, *this, *Event);
  if (FCaptured == this || Holds(Position)) {
    if (FLeavePending == this) FLeavePending = nullptr;
    FInside = true;
    DeliverMove(Position, ShiftStateOf(*Event));
  } else if (FInside || FLeavePending == this) {
    // Qt keeps sending moves to the control while any button is held; without
    // a left-button capture the pointer has left it.
    DeliverLeave();
  }
}

void TImage::enterEvent(QEnterEvent*) {
  // The pointer is back over the control: a leave held back is no longer owed.
  if (FLeavePending == this && FCaptured != this) FLeavePending = nullptr;
}

void TImage::leaveEvent(QEvent*) {
  // During a capture, and after one that ended off the control, the leave
  // waits for the next move; so does the leave of a modal window's blocking,
  // which is no move at all.
  if (FCaptured == this || FLeavePending == this || !FInside) return;
  if (FBlocking) {
    FLeavePending = this;
    return;
  }
  // Qt's rounding, not the pointer, has left: the moves go to the neighbour
  // and reach the image through MouseMovedElsewhere.
  if (const auto Position = PointerFromWindowIn(*this); Position && Holds(*Position)) return;
  DeliverLeave();
}

void TImage::DeliverMove(QPointF Position, TShiftState Shift) {
  if (!OnMouseMove) return;
  const QPoint Pixel = PixelAt(Position);
  RunHandler([&] { OnMouseMove(this, Shift, Pixel.x(), Pixel.y()); });
}

void TImage::DeliverLeave() {
  FInside = false;
  if (FLeavePending == this) FLeavePending = nullptr;
  if (FOverElsewhere == this) FOverElsewhere = nullptr;
  if (OnMouseLeave) RunHandler([&] { OnMouseLeave(this); });
}

// ---- TPaintBox ----

TPaintBox::TPaintBox(QWidget* Parent) : QWidget(Parent) { setFocusPolicy(Qt::NoFocus); }

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Canvas.Font.Face = font();
  Canvas.Font.Color = clWindowText;
  Canvas.Brush.Color = ColorFromQColor(palette().color(QPalette::Window));
  Canvas.Attach(&Painter);
  if (OnPaint) RunHandler([&] { OnPaint(this); }, TReportTiming::AfterPaint);
  Canvas.Detach();
}

// ---- TButton ----

TButton::TButton(QWidget* Parent) : QPushButton(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  // A focused button takes Enter as a click, not only inside dialogs.
  setAutoDefault(true);
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) RunHandler([this] { OnClick(this); });
  });
}

void TButton::SetGlyph(const QPixmap& Glyph, int LeftMargin) {
  FGlyph = Glyph;
  FGlyphMargin = LeftMargin;
  update();
}

void TButton::paintEvent(QPaintEvent*) {
  QStylePainter Painter(this);
  QStyleOptionButton Option;
  initStyleOption(&Option);
  const QString Caption = Option.text;
  Option.text.clear();
  Option.icon = QIcon();
  Painter.drawControl(QStyle::CE_PushButton, Option);

  QRect Label = rect();
  if (!FGlyph.isNull()) {
    const QSize GlyphSize = FGlyph.deviceIndependentSize().toSize();
    const int Top = (height() - GlyphSize.height()) / 2;
    Painter.drawPixmap(FGlyphMargin, Top, FGlyph);
    Label.setLeft(FGlyphMargin + GlyphSize.width());
  }
  Painter.setFont(font());
  Painter.setPen(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::PlaceholderText));
  Painter.drawText(Label, Qt::AlignCenter | Qt::TextShowMnemonic, Caption);
}

// ---- TOpenPictureDialog ----


TOpenPictureDialog::TOpenPictureDialog(QWidget* Owner) : FOwner(Owner) {}

void TOpenPictureDialog::SetFilter(const QString& Filter) {
  // "Bitmaps (*.bmp)|*.bmp": the description names its patterns already.
  const QStringList Parts = Filter.split(u'|');
  FFilters.clear();
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) FFilters << Parts[I];
}

bool TOpenPictureDialog::Execute() {
  // A dialog of its own for each showing, as the system's dialog is: a file
  // dialog shown again keeps its name box's completion list, which can stay on
  // the screen after the dialog has closed and hold the pointer there. Deleted
  // at the end of this call, it leaves no window behind. A new dialog also
  // gives its name box the focus as the first control in its tab order, which
  // selects the offered name, so that typing replaces it; a dialog shown again
  // gave the focus back with the cursor after the name.
  QFileDialog Dialog(FOwner);
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  Dialog.setFileMode(QFileDialog::AnyFile);
  Dialog.setAcceptMode(QFileDialog::AcceptOpen);
  Dialog.setWindowModality(Qt::ApplicationModal);
  Dialog.setNameFilters(FFilters);
  Dialog.selectFile(QString::fromStdString(FileName));
  const bool Chosen = Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty();
  if (Chosen) {
    FileName = QFile::encodeName(QFileInfo(Dialog.selectedFiles().first()).absoluteFilePath())
                   .toStdString();
  }
  return Chosen;
}
