// Asks a top-level window to close the way its close button does: with the
// window manager's WM_DELETE_WINDOW message, which the program may handle like
// any close. xdotool can only destroy a window, which no user can do and which
// a toolkit treats as a lost connection, not as a close.
//
// Usage: CloseWindow WINDOW-ID (decimal or 0x-prefixed), on the display named
// by DISPLAY. Exit code 0 once the message is sent.
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool TakesDeleteWindow(Display* Connection, Window Target, Atom DeleteWindow) {
  Atom* Protocols = nullptr;
  int Count = 0;
  if (XGetWMProtocols(Connection, Target, &Protocols, &Count) == 0) return false;
  bool Found = false;
  for (int I = 0; I < Count; ++I) Found = Found || Protocols[I] == DeleteWindow;
  XFree(Protocols);
  return Found;
}

int ReportXError(Display* Connection, XErrorEvent* Error) {
  char Text[256];
  XGetErrorText(Connection, Error->error_code, Text, sizeof Text);
  std::fprintf(stderr, "CloseWindow: X error: %s\n", Text);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: CloseWindow WINDOW-ID\n");
    return 2;
  }
  char* End = nullptr;
  errno = 0;
  const unsigned long Id = std::strtoul(argv[1], &End, 0);
  if (errno != 0 || End == argv[1] || *End != '\0' || Id == 0) {
    std::fprintf(stderr, "CloseWindow: not a window id: %s\n", argv[1]);
    return 2;
  }

  Display* Connection = XOpenDisplay(nullptr);
  if (Connection == nullptr) {
    std::fprintf(stderr, "CloseWindow: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ReportXError);

  const Window Target = Id;
  const Atom Protocols = XInternAtom(Connection, "WM_PROTOCOLS", False);
  const Atom DeleteWindow = XInternAtom(Connection, "WM_DELETE_WINDOW", False);
  // A window that does not list the protocol would ignore the message; saying
  // so here beats waiting for a close that never comes.
  if (!TakesDeleteWindow(Connection, Target, DeleteWindow)) {
    std::fprintf(stderr, "CloseWindow: window 0x%lx does not take WM_DELETE_WINDOW\n", Id);
    XCloseDisplay(Connection);
    return 1;
  }

  XEvent Message{};
  Message.xclient.type = ClientMessage;
  Message.xclient.window = Target;
  Message.xclient.message_type = Protocols;
  Message.xclient.format = 32;
  Message.xclient.data.l[0] = static_cast<long>(DeleteWindow);
  Message.xclient.data.l[1] = CurrentTime;
  XSendEvent(Connection, Target, False, NoEventMask, &Message);
  XSync(Connection, False);
  XCloseDisplay(Connection);
  return 0;
}
