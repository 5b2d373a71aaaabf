#include "platform/Forms.h"

#include <QGuiApplication>
#include <QScreen>

#if THERMAL_X11_FRAME
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#endif

namespace {

#if THERMAL_X11_FRAME
template <class TReply>
using TXcbReply = std::unique_ptr<TReply, decltype(&std::free)>;

xcb_atom_t InternAtom(xcb_connection_t* Connection, const char* Name) {
  const TXcbReply<xcb_intern_atom_reply_t> Reply(
      xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name), nullptr),
      &std::free);
  return Reply ? Reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a window property, or none.
std::vector<std::uint32_t> PropertyValues(xcb_connection_t* Connection, xcb_window_t Window,
                                          xcb_atom_t Property, xcb_atom_t Type) {
  const TXcbReply<xcb_get_property_reply_t> Reply(
      xcb_get_property_reply(Connection,
                             xcb_get_property(Connection, 0, Window, Property, Type, 0, 4096), nullptr),
      &std::free);
  if (!Reply || Reply->type != Type || Reply->format != 32) return {};
  const auto* Values = static_cast<const std::uint32_t*>(xcb_get_property_value(Reply.get()));
  return {Values, Values + xcb_get_property_value_length(Reply.get()) / 4};
}

// The frame a window manager will put around the window, asked of it before
// the window is first shown: the window system knows it only once the window
// is mapped, too late to place the window without a visible jump. None
// without a window manager that answers such a request.
QMargins FrameBeforeShowing(QWidget& Window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
  if (!Connection) return {};
  const auto Id = static_cast<xcb_window_t>(Window.winId());
  const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
  const xcb_atom_t Request = InternAtom(Connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t Extents = InternAtom(Connection, "_NET_FRAME_EXTENTS");
  const std::vector<std::uint32_t> Supported =
      PropertyValues(Connection, Root, InternAtom(Connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  if (std::find(Supported.begin(), Supported.end(), Request) == Supported.end()) return {};

  xcb_client_message_event_t Message{};
  Message.response_type = XCB_CLIENT_MESSAGE;
  Message.format = 32;
  Message.window = Id;
  Message.type = Request;
  xcb_send_event(Connection, 0, Root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&Message));
  xcb_flush(Connection);
  // A window manager answers at once; one that does not leaves the window
  // placed as without a frame.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  do {
    const std::vector<std::uint32_t> Frame = PropertyValues(Connection, Id, Extents, XCB_ATOM_CARDINAL);
    if (Frame.size() == 4) {
      // Left, right, top, bottom, in the screen's own pixels.
      const qreal Ratio = Window.devicePixelRatioF();
      const auto Logical = [Ratio](std::uint32_t Pixels) { return qRound(Pixels / Ratio); };
      return {Logical(Frame[0]), Logical(Frame[2]), Logical(Frame[1]), Logical(Frame[3])};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < Deadline);
  return {};
}
#else
QMargins FrameBeforeShowing(QWidget&) { return {}; }
#endif

}  // namespace

TForm::TForm() : QWidget(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMouseTracking(true);
}

void TForm::SetColor(QColor Color) {
  QPalette Colors = palette();
  Colors.setColor(QPalette::Window, Color);
  setPalette(Colors);
  setAutoFillBackground(true);
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::Free() {
  if (OnDestroy) OnDestroy(this);
  delete this;
}

void TForm::Show() {
  if (!FPositioned) {
    FPositioned = true;
    if (const QScreen* Screen = screen()) {
      // Centred with the frame the window manager adds. The client area is
      // placed, not the frame: a frame's position is taken as given only
      // while Qt does not know the frame yet.
      const QRect Area = Screen->availableGeometry();
      const QMargins Frame = FrameBeforeShowing(*this);
      const QSize Outer = size().grownBy(Frame);
      const QPoint Client(Area.x() + (Area.width() - Outer.width()) / 2 + Frame.left(),
                          Area.y() + (Area.height() - Outer.height()) / 2 + Frame.top());
      setGeometry(QRect(Client, size()));
    }
  }
  show();
}

void TForm::Anchor(QWidget* Control, TAnchors Anchors) {
  FAnchored.push_back({Control, Anchors, Control->geometry(), size()});
}

void TForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  for (const TAnchoredControl& Entry : FAnchored) {
    const int GrowX = width() - Entry.Client.width();
    const int GrowY = height() - Entry.Client.height();
    QRect Place = Entry.Design;
    if (Entry.Anchors & akRight) {
      if (Entry.Anchors & akLeft) Place.setWidth(Place.width() + GrowX);
      else Place.moveLeft(Place.left() + GrowX);
    }
    if (Entry.Anchors & akBottom) {
      if (Entry.Anchors & akTop) Place.setHeight(Place.height() + GrowY);
      else Place.moveTop(Place.top() + GrowY);
    }
    Entry.Control->setGeometry(Place);
  }
}
