/*
 * Opens its own connection to the default display for each request, sends one client message
 * through it and closes it again.
 */
#include "window_close.hpp"

#include <X11/Xlib.h>

#include <cstdlib>

bool ask_window_to_close(const std::string& window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window target = std::strtoul(window.c_str(), nullptr, 10);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask, the X server hands the message to the client that created the window,
  // whatever events that client selected.
  const bool sent = XSendEvent(display, target, False, NoEventMask, &event) != 0;
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}
