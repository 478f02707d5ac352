#include "shell/display_loss.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace qlm::app {
namespace {

#ifndef _WIN32
using ErrorHandler = int (*)(void* display);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler handler);
using ExitHandler = void (*)(void* display, void* user_data);
using SetExitHandler = void (*)(void* display, ExitHandler handler, void* user_data);

struct XlibLossCalls {
  SetErrorHandler set_error_handler = nullptr;
  SetExitHandler set_exit_handler = nullptr;
};

// Xlib's own error handler for a lost connection ends the process itself; this one returns, so
// that Xlib goes on to the connection's exit handler. The event loop says what happened.
int return_from_loss(void*) { return 0; }

// Xlib calls this in place of exit(); the calls on the lost connection then fail at once.
void on_connection_lost(void*, void* watch) { static_cast<DisplayLossWatch*>(watch)->note_lost(); }

// The X library is loaded already (by SDL, or for the GL driver's warm-up); it is only looked in.
// Both calls or neither: an error handler that returns without an exit handler to go to would
// still end in exit().
XlibLossCalls find_loss_calls() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  if (!xlib) return {};
  XlibLossCalls calls{reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetIOErrorHandler")),
                      reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"))};
  dlclose(xlib);  // the loader keeps it for its first holder
  if (!calls.set_error_handler || !calls.set_exit_handler) return {};
  return calls;
}
#endif

}  // namespace

void DisplayLossWatch::watch([[maybe_unused]] void* x_display) {
#ifndef _WIN32
  if (!x_display) return;
  const XlibLossCalls calls = find_loss_calls();
  if (!calls.set_exit_handler) return;
  calls.set_exit_handler(x_display, on_connection_lost, this);
  // The error handler is the process's, the same for every connection.
  calls.set_error_handler(return_from_loss);
#endif
}

void DisplayLossWatch::watch_window([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && !defined(_WIN32)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    watch(info.info.x11.display);
#endif
}

}  // namespace qlm::app
