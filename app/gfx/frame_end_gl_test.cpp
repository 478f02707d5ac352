// A screenshot of a real frame: what is drawn at the top left is at the top left of the file.
#include "gfx/frame_end.hpp"
#include "gfx/read_image_for_test.hpp"
#include "render/gl_test_window.hpp"

#include <filesystem>

using namespace qlm;
namespace fs = std::filesystem;

namespace {

// Draws a white square at the top left and a red one at the bottom right, then reads the saved
// file back. A picture stored upside down would have white at the bottom left and fail.
TEST(ScreenshotOfAFrame, KeepsTheTopLeftAtTheTopLeft) {
  render::testing::GlTestWindow window(40, 30);
  {
    // The inner block destroys the renderer before the window it came from.
    auto renderer = window.make_renderer();
    ASSERT_TRUE(renderer);

    const fs::path dir = fs::temp_directory_path() / ("qlm_shot_gl_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    app::FrameEndState state;
    state.shot_path = (dir / "frame.png").string();
    // Zero makes the very first frame, at 0 ms, due.
    state.shot_after_s = 0;
    renderer->begin_frame();
    renderer->fill_rect(0, 0, 5, 5, 0xFFFFFF, 1);
    renderer->fill_rect(35, 25, 5, 5, 0xFF0000, 1);
    {
      const render::testing::DriverAllocations driver;
      app::finish_frame(state, app::FrameEndParts{&*renderer, "", nullptr}, 0);
    }
    EXPECT_TRUE(state.quit);
    EXPECT_FALSE(state.shot_failed);

    const auto image = app::testing::decode_file((dir / "frame.png").string());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 40u);
    ASSERT_EQ(image->height, 30u);
    const auto pixel = [&](uint32_t x, uint32_t y) {
      // Four bytes per pixel, rows of 40 from the top: pixel (39, 29) is number 1199 and starts at
      // byte 4796.
      const uint8_t* p = &image->pixels[(size_t{y} * 40 + x) * 4];
      return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(0, 29), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(39, 29), (std::array<int, 4>{255, 0, 0, 255}));
    fs::remove_all(dir);
  }
}

}  // namespace
