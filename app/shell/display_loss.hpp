#pragma once
// The window system's connection lost under the running program (the X server ended or went
// away). Xlib's default then ends the process on the spot, from inside whichever call met the
// loss, with the program's other threads still running; a watched connection instead returns to
// the program, which sees the loss and ends through its ordinary end, every thread joined.

#include <atomic>

struct SDL_Window;

namespace qlm::app {

class DisplayLossWatch {
 public:
  DisplayLossWatch() = default;
  DisplayLossWatch(const DisplayLossWatch&) = delete;
  DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

  // Xlib returns to the program when the connection `x_display` (an Xlib Display) is lost; the
  // watch must outlive the connection. Nothing where the X library cannot (before version 1.7)
  // or the window system is not X11.
  void watch(void* x_display);
  // The same for the connection of SDL's window.
  void watch_window(SDL_Window* window);

  // Whether a watched connection was lost; from any thread.
  bool lost() const { return lost_.load(); }
  // Called by Xlib on the thread that met the loss.
  void note_lost() { lost_.store(true); }

 private:
  std::atomic<bool> lost_{false};
};

}  // namespace qlm::app
