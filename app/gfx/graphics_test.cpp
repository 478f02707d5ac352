/*
 * Runs the whole graphics start-up against a null renderer and a temporary copy of the sample
 * assets, then checks the result and the captured log. Tests spoil files in the copy before
 * starting, so each failure comes from real reading and parsing. Starting directly and starting
 * with the assets read ahead go through separate helpers, which lets one test compare the two on
 * the same folder.
 */
#include "gfx/graphics.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "base/log.hpp"
#include "gfx/test_support.hpp"
#include "render/null_renderer_fixture.hpp"

namespace qlm::app {
namespace {

namespace fs = std::filesystem;

// The project's sample assets, copied into a temporary folder that a test may spoil.
class Startup : public ::testing::Test {
 protected:
  // The sink keeps a reference to `log`, so everything logged from here on can be searched by the
  // test.
  Startup() {
    base::init_logging({"info", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)});
    fs::copy(fs::path(QLM_SOURCE_DIR) / "assets", folder.path, fs::copy_options::recursive);
  }
  // Logging is set up anew while `log` still exists, because members are destroyed only after this
  // body; otherwise the logger could keep a sink pointing at a dead stream.
  ~Startup() override { base::init_logging({"info", "never", nullptr}); }

  StartupResult start() {
    render::testing::NullRenderer null;
    null.device->keep_texture_bytes = false;
    const assets::AssetSource source = folder.source();
    // Capturing by reference is enough here: the locator is called before start_graphics returns.
    return start_graphics(std::move(*null.renderer), [&] { return source; });
  }
  // The same, with the assets read on their own thread before the renderer exists.
  StartupResult start_ahead() {
    const assets::AssetSource source = folder.source();
    // The source is captured by value because the locator runs on another thread.
    AssetsAhead ahead = AssetsAhead::start(
        [source] { return base::Result<assets::AssetSource, assets::AssetError>(source); });
    render::testing::NullRenderer null;
    null.device->keep_texture_bytes = false;
    return start_graphics(std::move(*null.renderer), ahead.take());
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(log.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Searches everything logged since the fixture was built, so a test that starts twice sees the
  // lines of both starts.
  bool logged(std::string_view text) const { return log.str().find(text) != std::string::npos; }

  std::ostringstream log;
  testing::TempFolder folder;
};

TEST_F(Startup, TheSampleAssetsLoadWithTheLogLinesInOrder) {
  const StartupResult result = start();
  ASSERT_TRUE(result) << result.error().text;
  const Graphics& g = **result;
  EXPECT_FALSE(g.sprites.sheets.empty());
  EXPECT_TRUE(g.sprites.image_sets.contains("lofiInterface2"));
  EXPECT_TRUE(g.sprites.animated.contains("players"));
  EXPECT_FALSE(g.definitions.objects.empty());
  // The glyph and redraw caches must start empty, as drawing fills them later.
  EXPECT_TRUE(g.glyphs.glyphs.empty());
  EXPECT_TRUE(g.redraw.sprites.empty());

  const auto all = lines();
  const char* expected[] = {"info  qlm_render: GPU: null device", "info  quillmoor: assets: manifest ",
                            "info  quillmoor::sprites: sheets: fetch ", "info  quillmoor: loaded "};
  // `at` moves on only when a line contains the next expected text, so other lines may come
  // between but the order must hold. It reaches 4 when all four were found in turn.
  size_t at = 0;
  for (const std::string& line : all) {
    if (at < std::size(expected) && line.find(expected[at]) != std::string::npos) ++at;
  }
  EXPECT_EQ(at, std::size(expected)) << log.str();
  // Stops before the milliseconds, which differ from run to run.
  const std::string summary =
      fmt::format("loaded {} sheets ({} atlas pages), {} grounds, {} objects in ", g.sprites.sheets.size(),
                  g.renderer.pages.size(), g.definitions.grounds.size(), g.definitions.objects.size());
  EXPECT_TRUE(logged(summary)) << log.str();
  EXPECT_TRUE(logged(
      fmt::format("assets: manifest {}, files {}", folder.source().manifest_path, folder.source().root)));
}

TEST_F(Startup, AMissingSheetFailsWithItsReadErrorBeforeTheSummary) {
  fs::remove(folder.path / "sheets" / "items.png");
  const StartupResult result = start();
  ASSERT_FALSE(result);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // system's own wording after the path open.
  EXPECT_EQ(result.error().text.rfind(folder.source().root + "sheets/items.png: ", 0), 0u)
      << result.error().text;
  EXPECT_FALSE(logged("loaded "));
  EXPECT_FALSE(logged("sheets: fetch"));
}

// The file is readable but does not parse, so the error comes from load_fonts and names the
// manifest's path for the font, without the root folder.
TEST_F(Startup, ACorruptBoldFontFailsAfterTheSummary) {
  folder.write_bytes("fonts/DejaVuSans-Bold.ttf", "not a font at all");
  const StartupResult result = start();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "fonts/DejaVuSans-Bold.ttf: InvalidFont");
  EXPECT_TRUE(logged("loaded "));
}

TEST_F(Startup, AMissingFontOrManifestFailsWithThePath) {
  fs::remove(folder.path / "fonts" / "DejaVuSans.ttf");
  const StartupResult no_font = start();
  ASSERT_FALSE(no_font);
  EXPECT_EQ(no_font.error().text.rfind(folder.source().root + "fonts/DejaVuSans.ttf: ", 0), 0u);

  // The regular font is still missing at this point, so this also shows that a manifest failure
  // wins over a font failure.
  folder.write_bytes("manifest.json", "{");
  const StartupResult bad_manifest = start();
  ASSERT_FALSE(bad_manifest);
  EXPECT_EQ(bad_manifest.error().text.rfind("manifest.json: ", 0), 0u) << bad_manifest.error().text;
}

// Each spoil adds to the ones before it, and the first failure in the start-up's order is the
// result whichever thread read the assets: a sheet's before a font's, the manifest's before all.
TEST_F(Startup, AssetsReadAheadStartAlikeAndFailWithTheSameFirstFailure) {
  // Listed against the order of the checks: each later spoil is met earlier in the start-up, so
  // its error should replace the one before.
  const std::vector<std::pair<std::string, std::function<void()>>> spoils = {
      {"none", [] {}},
      {"bold font", [&] { folder.write_bytes("fonts/DejaVuSans-Bold.ttf", "not a font at all"); }},
      {"corrupt sheet", [&] { folder.write_bytes("sheets/emotes.png", "not a picture"); }},
      {"missing sheet", [&] { fs::remove(folder.path / "sheets" / "items.png"); }},
      {"manifest", [&] { folder.write_bytes("manifest.json", "{"); }},
  };
  // Empty until the first failure, and an empty optional differs from any string, so the first
  // comparison below passes.
  std::optional<std::string> previous_failure;
  for (const auto& [name, spoil] : spoils) {
    SCOPED_TRACE(name);
    spoil();
    const StartupResult here = start();
    const StartupResult ahead = start_ahead();
    // Asserted before either result is opened, so the branches below can rely on both having
    // succeeded or both having failed.
    ASSERT_EQ(here.ok(), ahead.ok());
    if (here) {
      EXPECT_EQ((*ahead)->sprites.sheets.size(), (*here)->sprites.sheets.size());
      EXPECT_EQ((*ahead)->sprites.image_sets.size(), (*here)->sprites.image_sets.size());
      EXPECT_EQ((*ahead)->definitions.objects.size(), (*here)->definitions.objects.size());
      EXPECT_EQ((*ahead)->renderer.pages.size(), (*here)->renderer.pages.size());
      continue;
    }
    EXPECT_EQ(ahead.error().text, here.error().text);
    // An unchanged text would mean an older spoil was still reported first. With the manifest
    // broken, for example, the missing sheet's error must give way to the manifest's.
    EXPECT_NE(here.error().text, previous_failure) << "the newest spoil comes first";
    previous_failure = here.error().text;
  }
}

// The locator itself fails, so start-up ends before the line that logs where the assets are.
TEST_F(Startup, NoAssetFolderReadsNothing) {
  render::testing::NullRenderer null;
  const StartupResult result = start_graphics(std::move(*null.renderer), [] {
    return base::Result<assets::AssetSource, assets::AssetError>(assets::AssetError::not_found("nowhere"));
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "no assets found: nowhere");
  EXPECT_FALSE(logged("assets: "));
}

}  // namespace
}  // namespace qlm::app
