#pragma once
// The system's OpenGL driver loaded on a thread of its own while the program makes App, reads its
// settings and starts its other start-up threads. Under X11 the driver (Mesa's with its LLVM, or
// a vendor's) is loaded and relocated only when the first window asks for a GL visual: tens of
// milliseconds on the game thread. The warm-up asks for it first on a display connection of its
// own, so that the window's request finds the libraries loaded. Nothing happens where the window
// system is not X11 (Windows, Wayland) or without the system's GL library.

#include <memory>

namespace qlm::app {

class DisplayLossWatch;

class GlDriverWarmUp {
 public:
  GlDriverWarmUp();
  GlDriverWarmUp(GlDriverWarmUp&&) noexcept;
  GlDriverWarmUp& operator=(GlDriverWarmUp&&) noexcept;
  // Waits for the thread, which closes its connection first.
  ~GlDriverWarmUp();

  // On the main thread, once the window system has started: its start may fork (to launch a
  // session bus), and no thread that allocates may run then. The warm-up's own display connection
  // is watched by `display_loss` when given, which must outlive the warm-up.
  static GlDriverWarmUp start(DisplayLossWatch* display_loss = nullptr);
  // The window has its GL visual (the driver is loaded for it): the warm-up closes its connection
  // without waiting for it here.
  void release();

  struct Running;

 private:
  std::unique_ptr<Running> running_;
};

}  // namespace qlm::app
