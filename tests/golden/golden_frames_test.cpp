// Golden frames: every screen and window a player meets, drawn by the application's own frame
// through the OpenGL device (Mesa's software renderer on the virtual display) at 800 × 600 and
// 1920 × 1080 from fixed data, and compared with the reference PNG kept in frames/. A frame that
// differs is written beside a picture of where it differs, in the folder QLM_GOLDEN_OUT names (the
// build folder's golden-out otherwise); the failure names the screen. QLM_GOLDEN_REMAKE=1 writes
// the drawn frames over the references instead (scripts/remake-golden.sh), for after a person has
// looked at every changed frame.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/testing/scoped_env.hpp"
#include "client/app.hpp"
#include "golden_images.hpp"
#include "golden_scenes.hpp"
#include "render/gl_test_window.hpp"
#include "testpeer/temp_folder.hpp"

namespace qlm::golden {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

fs::path reference_folder() { return fs::path(QLM_TEST_DIR) / "frames"; }

fs::path output_folder() {
  if (const std::optional<std::string> named = env_text("QLM_GOLDEN_OUT")) return fs::path(*named);
  return fs::path(QLM_BINARY_DIR) / "golden-out";
}

// A window of the frame's size with the GL device, the renderer and the project's assets.
class GoldenWindow {
 public:
  GoldenWindow(int width, int height) {
    window_ = SDL_CreateWindow("golden frames", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                               height, render::gpu::gl_window_flags());
    if (!window_) {
      error_ = SDL_GetError();
      return;
    }
    auto device = render::gpu::create_gl_device(window_);
    if (!device) {
      error_ = device.error().text;
      return;
    }
    auto renderer = render::Renderer::create(std::move(device).value(), static_cast<uint32_t>(width),
                                             static_cast<uint32_t>(height));
    if (!renderer) {
      error_ = renderer.error().text;
      return;
    }
    const assets::AssetSource source(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets");
    app::StartupResult started = app::start_graphics(std::move(renderer).value(), [&] { return source; });
    if (!started) {
      error_ = started.error().text;
      return;
    }
    graphics = std::move(started).value();
  }
  ~GoldenWindow() {
    graphics.reset();
    if (window_) SDL_DestroyWindow(window_);
  }
  GoldenWindow(const GoldenWindow&) = delete;
  GoldenWindow& operator=(const GoldenWindow&) = delete;

  std::unique_ptr<app::Graphics> graphics;
  const std::string& error() const { return error_; }

 private:
  SDL_Window* window_ = nullptr;
  std::string error_;
};

// Writes the drawn frame and the picture of its differences to the output folder; their names.
std::string keep_mismatch(const std::string& file, const assets::RgbaImage& drawn,
                          const std::optional<assets::RgbaImage>& reference, int channel_tolerance) {
  fs::create_directories(output_folder());
  const fs::path drawn_file = output_folder() / file;
  std::string kept = drawn_file.string();
  if (auto written = write_rgb_png(kept, drawn); !written) return written.error().text;
  if (reference) {
    const fs::path diff_file = output_folder() / (fs::path(file).stem().string() + "-diff.png");
    if (write_rgb_png(diff_file.string(), difference_picture(drawn, *reference, channel_tolerance))) {
      kept += " and " + diff_file.string();
    }
  }
  return kept;
}

// The bounds pass a frame that strays by a rounding step everywhere, or by much at a few edge
// pixels, and fail one with a block of a batch gone dark, however dim the panel under it.
TEST(GoldenComparison, PassesRoundingAndFailsADarkBlock) {
  const Tolerance tolerance;
  const auto panel = [] {
    assets::RgbaImage image{800, 600, {}};
    image.pixels.resize(size_t{800} * 600 * 4);
    for (size_t at = 0; at < image.pixels.size(); at += 4) {
      image.pixels[at] = 33, image.pixels[at + 1] = 28, image.pixels[at + 2] = 50, image.pixels[at + 3] = 255;
    }
    return image;
  };
  const assets::RgbaImage reference = panel();
  struct Case {
    const char* what;
    uint32_t left, top, side;
    int step;
    bool passes;
  };
  for (const Case& c : {Case{"every pixel a rounding step off", 0, 0, 800, 3, true},
                        Case{"a 16 x 16 corner far off", 300, 200, 16, 120, true},
                        Case{"a 64 x 64 block near black", 128, 384, 64, -28, false},
                        Case{"a 64 x 64 block a little dark", 128, 384, 64, -16, false}}) {
    assets::RgbaImage drawn = reference;
    for (uint32_t y = c.top; y < std::min(c.top + c.side, drawn.height); ++y) {
      for (uint32_t x = c.left; x < std::min(c.left + c.side, drawn.width); ++x) {
        uint8_t* p = &drawn.pixels[(size_t{y} * drawn.width + x) * 4];
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(p[k] + c.step, 0, 255));
      }
    }
    EXPECT_EQ(within(compare_frames(drawn, reference, tolerance.channel), tolerance), c.passes) << c.what;
  }
  assets::RgbaImage smaller = reference;
  smaller.height = 599;
  smaller.pixels.resize(size_t{800} * 599 * 4);
  EXPECT_FALSE(within(compare_frames(smaller, reference, tolerance.channel), tolerance));
}

class GoldenFrames : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(render::testing::init_test_video(), 0) << SDL_GetError() << " (run under xvfb-run)";
    render::gpu::set_gl_window_attributes();
  }
  // No SDL_Quit: it drops SDL's D-Bus connection, whose blocks would then be reported as leaks.
};

TEST_P(GoldenFrames, EveryScreenMatchesItsReference) {
  const auto [width, height] = GetParam();
  const Tolerance tolerance;
  const bool remake = env_text("QLM_GOLDEN_REMAKE").has_value();
  // Whatever a frame saves (settings, the sign-in) goes to a folder of the test's own.
  const testpeer::TempFolder folder;
  const base::testing::ScopedEnv app_data("APPDATA", folder.path().string());
  const render::testing::DriverAllocations driver;

  GoldenWindow window(width, height);
  ASSERT_TRUE(window.graphics) << window.error();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  for (const ScreenCase& screen : screen_cases()) {
    SCOPED_TRACE(screen.name + " at " + size);
    const std::string file = screen.name + "-" + size + ".png";
    std::unique_ptr<Scene> scene =
        screen.make(window.graphics->definitions, static_cast<float>(width), static_cast<float>(height));
    scene->app().graphics = std::move(window.graphics);
    base::Result<assets::RgbaImage> drawn = draw_settled_frame(*scene, (folder / "shot.png").string());
    window.graphics = std::move(scene->app().graphics);
    scene.reset();
    ASSERT_TRUE(window.graphics);
    if (!drawn) {
      ADD_FAILURE() << screen.name << ": " << drawn.error().text;
      continue;
    }
    const fs::path reference_file = reference_folder() / file;
    if (remake) {
      fs::create_directories(reference_folder());
      const base::Status written = write_rgb_png(reference_file.string(), *drawn);
      EXPECT_TRUE(written) << written.error().text;
      continue;
    }
    base::Result<assets::RgbaImage> reference = read_png(reference_file.string());
    if (!reference) {
      ADD_FAILURE() << screen.name << " at " << size << " has no reference (" << reference.error().text
                    << "); the frame drawn is in "
                    << keep_mismatch(file, *drawn, std::nullopt, tolerance.channel);
      continue;
    }
    const Comparison c = compare_frames(*drawn, *reference, tolerance.channel);
    if (within(c, tolerance)) continue;
    if (!c.same_size) {
      ADD_FAILURE() << screen.name << " at " << size << ": the frame is " << drawn->width << "x"
                    << drawn->height << ", its reference " << reference->width << "x" << reference->height;
      continue;
    }
    ADD_FAILURE() << screen.name << " at " << size << ": " << c.differing_pixels
                  << " pixels differ by more than " << tolerance.channel << " (at most "
                  << tolerance.differing_pixels << " may), between (" << c.left << ", " << c.top << ") and ("
                  << c.right << ", " << c.bottom << "), by up to " << c.largest_channel_step << "; see "
                  << keep_mismatch(file, *drawn, *reference, tolerance.channel);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GoldenFrames, ::testing::Values(std::pair{800, 600}, std::pair{1920, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace qlm::golden
