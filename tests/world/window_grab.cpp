/*
 * Opens its own X connection for one grab, checks that the window has a size, copies its pixels
 * out of an XImage into a tightly packed RGBA buffer, and closes the connection again. Each failed
 * step leaves the result empty, so callers get either a whole image or none.
 */
#include "world/window_grab.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace qlm::world_test {

std::optional<assets::RgbaImage> grab_window(const std::string& window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const Window target = std::strtoul(window.c_str(), nullptr, 10);
  std::optional<assets::RgbaImage> grabbed;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, target, &attributes) && attributes.width > 0 && attributes.height > 0) {
    if (XImage* image = XGetImage(display, target, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
      assets::RgbaImage rgba;
      rgba.width = static_cast<uint32_t>(attributes.width);
      rgba.height = static_cast<uint32_t>(attributes.height);
      // Widening to size_t before multiplying keeps the byte count out of 32-bit arithmetic.
      rgba.pixels.resize(size_t{rgba.width} * rgba.height * 4);
      for (uint32_t y = 0; y < rgba.height; ++y) {
        for (uint32_t x = 0; x < rgba.width; ++x) {
          const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
          uint8_t* out = &rgba.pixels[(size_t{y} * rgba.width + x) * 4];
          // The fixed shifts fit masks of 0xff0000, 0xff00 and 0xff: pixel 0x336699 gives 51, 102,
          // 153.
          out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
          out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
          out[2] = static_cast<uint8_t>(pixel & image->blue_mask);
          out[3] = 255;
        }
      }
      // The XImage is client memory, released separately from the display.
      XDestroyImage(image);
      grabbed = std::move(rgba);
    }
  }
  XCloseDisplay(display);
  return grabbed;
}

}  // namespace qlm::world_test
