/*
 * Sends text through SDL's clipboard and expects the same UTF-8 bytes back after the trip through
 * UTF-16.
 */
#include "shell/sdl_loop.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace qlm::app {
namespace {

TEST(SdlClipboard, CarriesUnicodeTextBothWays) {
  ASSERT_TRUE(init_event_loop().ok()) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("clipboard", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  Clipboard clipboard = sdl_clipboard();
  // The last character takes four UTF-8 bytes, so it needs a surrogate pair in UTF-16.
  clipboard_set_text(clipboard, "h\xC3\xA9llo \xF0\x9F\x98\x80");
  const auto read = clipboard.read_text();
  ASSERT_TRUE(read);
  EXPECT_EQ(utf16_to_utf8(*read), "h\xC3\xA9llo \xF0\x9F\x98\x80");
  SDL_DestroyWindow(window);
  shut_down_event_loop();
}

}  // namespace
}  // namespace qlm::app
