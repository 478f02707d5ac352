#include "shell/gl_warm_up.hpp"

#include "base/thread.hpp"
#include "shell/display_loss.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace qlm::app {

struct GlDriverWarmUp::Running {
  void* xlib = nullptr;  // a handle on the X library for as long as the thread calls it
  base::StopSignal released;
  base::Thread thread;

  ~Running() {
    thread.join();
#ifndef _WIN32
    if (xlib) dlclose(xlib);
#endif
  }
};

namespace {

#ifndef _WIN32
// The window system SDL will pick: X11 unless told otherwise or only Wayland is there.
bool uses_x11() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return !driver || !*driver || std::strcmp(driver, "x11") == 0;
}

struct XlibCalls {
  void* (*open_display)(const char*) = nullptr;
  int (*close_display)(void*) = nullptr;
  int (*default_screen)(void*) = nullptr;
  int (*init_threads)() = nullptr;
};

// The X library is loaded with the window system's library already; only its calls are looked up.
bool find_xlib(void* xlib, XlibCalls& calls) {
  calls.open_display = reinterpret_cast<void* (*)(const char*)>(dlsym(xlib, "XOpenDisplay"));
  calls.close_display = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XCloseDisplay"));
  calls.default_screen = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XDefaultScreen"));
  calls.init_threads = reinterpret_cast<int (*)()>(dlsym(xlib, "XInitThreads"));
  return calls.open_display && calls.close_display && calls.default_screen && calls.init_threads;
}

// Loads the GL library and has it load the display's driver: asking for the GLX extensions of the
// display's screen creates the driver's screen.
void load_driver(const XlibCalls& xlib, const base::StopSignal& released, DisplayLossWatch* display_loss) {
  void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!gl) return;
  const auto query = reinterpret_cast<const char* (*)(void*, int)>(dlsym(gl, "glXQueryExtensionsString"));
  void* display = query ? xlib.open_display(nullptr) : nullptr;
  if (display) {
    if (display_loss) display_loss->watch(display);
    query(display, xlib.default_screen(display));
    // Until the window's own connection holds the driver, this one keeps it loaded.
    while (!released.wait_for(std::chrono::milliseconds(1000))) {
    }
    xlib.close_display(display);
  }
  dlclose(gl);
}
#endif

}  // namespace

GlDriverWarmUp::GlDriverWarmUp() = default;
GlDriverWarmUp::GlDriverWarmUp(GlDriverWarmUp&&) noexcept = default;
GlDriverWarmUp& GlDriverWarmUp::operator=(GlDriverWarmUp&& other) noexcept {
  if (this != &other) {
    release();
    running_ = std::move(other.running_);
  }
  return *this;
}

GlDriverWarmUp::~GlDriverWarmUp() { release(); }

GlDriverWarmUp GlDriverWarmUp::start([[maybe_unused]] DisplayLossWatch* display_loss) {
  GlDriverWarmUp warm_up;
#ifndef _WIN32
  if (!uses_x11()) return warm_up;
  auto running = std::make_unique<Running>();
  running->xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  XlibCalls xlib;
  // Two threads use the X library from now on; SDL's video start has asked for the same already,
  // and asking again changes nothing.
  if (!running->xlib || !find_xlib(running->xlib, xlib) || xlib.init_threads() == 0) return warm_up;
  warm_up.running_ = std::move(running);
  auto thread =
      base::Thread::start("gl-warm-up", [xlib, released = &warm_up.running_->released, display_loss] {
        load_driver(xlib, *released, display_loss);
      });
  if (!thread) {
    warm_up.running_.reset();
    return warm_up;
  }
  warm_up.running_->thread = std::move(*thread);
#endif
  return warm_up;
}

void GlDriverWarmUp::release() {
  if (running_) running_->released.request();
}

}  // namespace qlm::app
