#pragma once
// Test support for pixel tests: an SDL window with an OpenGL renderer (run under xvfb-run), and a
// guard for frames drawn by Mesa's software renderer, which keeps a few blocks per frame whose
// stacks the leak checker cannot unwind (so no suppression can name them). Our own frame code is
// leak-checked by the null-device tests.

#include "render/gpu_gl.hpp"
#include "render/renderer.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define QLM_DRIVER_LEAKS_HIDDEN 1
#endif

namespace qlm::render::testing {

struct DriverAllocations {
#ifdef QLM_DRIVER_LEAKS_HIDDEN
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#else
  DriverAllocations() {}
#endif
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
};

// SDL's video: over X11 unless the environment names another driver (Windows has its own). The
// tests share one virtual display, which a loaded machine can leave refusing a connection for a
// moment: a few tries a fifth of a second apart tell that from a display that is not there.
inline int init_test_video() {
#ifndef _WIN32
  setenv("SDL_VIDEODRIVER", "x11", 0);
#endif
  int status = SDL_Init(SDL_INIT_VIDEO);
  for (int tries = 1; status != 0 && tries < 5; ++tries) {
    SDL_Delay(200);
    status = SDL_Init(SDL_INIT_VIDEO);
  }
  return status;
}

// Opens SDL video and one window; the renderer is made per test with make_renderer.
class GlTestWindow {
 public:
  GlTestWindow(uint32_t width, uint32_t height) : width_(width), height_(height) {
    if (init_test_video() != 0) {
      ADD_FAILURE() << SDL_GetError() << " (run under xvfb-run)";
      return;
    }
    gpu::set_gl_window_attributes();
    window_ = SDL_CreateWindow("pixel test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                               static_cast<int>(height), gpu::gl_window_flags());
    if (!window_) ADD_FAILURE() << SDL_GetError();
  }
  ~GlTestWindow() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  GlTestWindow(const GlTestWindow&) = delete;
  GlTestWindow& operator=(const GlTestWindow&) = delete;

  std::optional<Renderer> make_renderer() {
    if (!window_) return std::nullopt;
    auto device = gpu::create_gl_device(window_);
    if (!device) {
      ADD_FAILURE() << device.error().text;
      return std::nullopt;
    }
    auto made = Renderer::create(std::move(device).value(), width_, height_);
    if (!made) {
      ADD_FAILURE() << made.error().text;
      return std::nullopt;
    }
    return std::move(made).value();
  }

 private:
  uint32_t width_, height_;
  SDL_Window* window_ = nullptr;
};

}  // namespace qlm::render::testing
