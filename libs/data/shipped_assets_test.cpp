// The project's own asset folder: its definitions load without a warning, and every picture they
// name is a cell that exists in the manifest's sheets.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "assets/image.hpp"
#include "assets/manifest.hpp"
#include "assets/source.hpp"
#include "base/log.hpp"
#include "data/loading.hpp"

using namespace qlm::data;
namespace assets = qlm::assets;

namespace {

// The assets are loaded once for the whole suite and shared through static pointers, which the
// tests only read.
class ShippedAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = std::string(QLM_SOURCE_DIR) + "/assets/";
    // An assertion that fails during set-up leaves the later pointers null. Tear-down copes with
    // that, since deleting a null pointer does nothing.
    source_ = new assets::AssetSource(folder + "manifest.json", folder);
    auto bytes = assets::read_file_bytes(source_->manifest_path);
    ASSERT_TRUE(bytes);
    auto manifest = assets::parse_manifest(*bytes);
    ASSERT_TRUE(manifest) << manifest.error().fmt();
    manifest_ = new assets::Manifest(std::move(*manifest));
    // Logging is sent to log_ before the definitions load; a warning given earlier would not reach
    // the stream that the first test compares.
    qlm::base::init_logging({"", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(log_)});
    auto loaded = load_definitions(*source_, *manifest_);
    // Flushed before the load is judged, so the captured text is complete even if the next
    // assertion fails.
    qlm::base::log("qlm_data").flush();
    ASSERT_TRUE(loaded) << loaded.error().text;
    definitions_ = new Definitions(std::move(*loaded));
  }
  static void TearDownTestSuite() {
    delete definitions_;
    delete manifest_;
    delete source_;
  }

  // Cells in each sheet a texture may name: image sets by their grid, animated sheets by their
  // character blocks.
  static std::map<std::string, int64_t> sheet_cells() {
    std::map<std::string, int64_t> cells;
    // A picture that cannot be read or decoded is recorded as a failure and replaced by a default
    // image, so the remaining sheets are still counted.
    const auto image_of = [](const std::string& file) {
      auto bytes = source_->read(file);
      EXPECT_TRUE(bytes) << file;
      auto image = bytes ? assets::decode_image(file, *bytes) : assets::AssetError::io(file, "unread");
      EXPECT_TRUE(image) << file;
      return image ? std::move(*image) : assets::RgbaImage{};
    };
    for (const auto& set : manifest_->image_sets) {
      // A set without a file gets no entry, so a texture that names it is reported as an unknown
      // sheet.
      if (!set.file) continue;
      const assets::RgbaImage image = image_of(*set.file);
      // Whole cells only: a 130 by 40 picture with 8 by 8 cells has 16 * 5 = 80, and the last two
      // columns of pixels are dropped.
      cells[set.name] = int64_t{image.width / set.w} * (image.height / set.h);
    }
    for (const auto& sheet : manifest_->animated_chars) {
      const assets::RgbaImage image = image_of(sheet.file);
      // Written after the image sets, so if both kinds used one name, this count would replace the
      // other.
      cells[sheet.name] = int64_t{image.width / sheet.sheet_w} * (image.height / sheet.sheet_h);
    }
    return cells;
  }

  static inline assets::AssetSource* source_ = nullptr;
  static inline assets::Manifest* manifest_ = nullptr;
  static inline Definitions* definitions_ = nullptr;
  static inline std::ostringstream log_;
};

// The overloads lead from animations to frames to textures to cells, with `where` naming the
// definition in messages. The map is held by reference and must outlive the checker.
struct CellCheck {
  const std::map<std::string, int64_t>& cells;
  std::string where;

  void check(const SheetCell& cell) const {
    const auto sheet = cells.find(cell.file);
    // The assertion leaves just this overload, so the caller goes on with its other cells; without
    // it the next line would read past the end of the map.
    ASSERT_NE(sheet, cells.end()) << where << " names the unknown sheet \"" << cell.file << '"';
    EXPECT_TRUE(cell.index >= 0 && cell.index < sheet->second) << where << ": " << cell.file << " " << cell.index;
  }
  void check(const TextureRef& texture) const {
    // The other kinds carry no cell of their own, and their empty file name would be reported as
    // an unknown sheet.
    if (texture.kind == TextureKind::Texture || texture.kind == TextureKind::AnimatedTexture) check(texture.cell);
    if (texture.mask) check(*texture.mask);
    // Choices and alternatives can hold further textures, so the check recurses into both.
    for (const TextureRef& choice : texture.choices) check(choice);
    for (const auto& [id, alternative] : texture.alternatives) check(alternative);
  }
  void check(const std::vector<AnimationDef>& animations) const {
    for (const AnimationDef& animation : animations) {
      for (const AnimationFrame& frame : animation.frames) check(frame.texture);
    }
  }
};

}  // namespace

TEST_F(ShippedAssets, LoadWithoutWarnings) {
  EXPECT_EQ(log_.str(), "");
  EXPECT_EQ(definitions_->grounds.size(), 14u);
  EXPECT_EQ(definitions_->objects.size(), definitions_->object_ids.size());  // no type or id twice
  EXPECT_GE(definitions_->objects.size(), 50u);
  EXPECT_EQ(definitions_->particles.size(), 3u);
  EXPECT_EQ(definitions_->models.size(), 1u);
  // What the rest of the client relies on by number: the default class and the quick potions.
  ASSERT_NE(definitions_->object(0x030E), nullptr);
  EXPECT_EQ(definitions_->object(0x030E)->object_class, ObjectClass::Player);
  EXPECT_NE(definitions_->object(0xA22), nullptr);
  EXPECT_NE(definitions_->object(0xA23), nullptr);
}

TEST_F(ShippedAssets, EveryPictureIsACellOfAManifestSheet) {
  const std::map<std::string, int64_t> cells = sheet_cells();
  for (const auto& [type, ground] : definitions_->grounds) {
    const CellCheck at{cells, "ground " + ground.id};
    at.check(ground.texture);
    // The list holds pointers to avoid copying the optional textures; the first star reaches the
    // optional, the second its texture.
    for (const auto* texture : {&ground.edge, &ground.corner, &ground.inner_corner}) {
      if (*texture) at.check(**texture);
    }
    if (ground.top) at.check(ground.top->first);
  }
  for (const auto& [type, object] : definitions_->objects) {
    const CellCheck at{cells, "object " + object.id};
    at.check(object.texture);
    if (object.top) at.check(*object.top);
    at.check(object.animations);
    // These pieces hold File and Index directly, with no Texture element around them, so their
    // children are read as a cell here.
    for (const char* piece : {"DotTexture", "ShortLineTexture", "LTexture", "LineTexture", "TTexture", "CrossTexture"}) {
      if (const Element* e = object.element.child(piece)) at.check(parse_sheet_cell(e->children));
    }
    // The cell check passes an Empty texture silently, so an object without any picture has to be
    // caught separately.
    EXPECT_NE(object.texture.kind, TextureKind::Empty) << object.id;
  }
  for (const auto& [id, particle] : definitions_->particles) {
    const CellCheck at{cells, "particle " + id};
    at.check(particle.texture);
    at.check(particle.animations);
  }
}

TEST_F(ShippedAssets, NamesBetweenDefinitionsResolve) {
  for (const auto& [type, object] : definitions_->objects) {
    for (const auto& [id, projectile] : object.projectiles) {
      EXPECT_TRUE(definitions_->object_type(projectile.object_id)) << object.id << " fires " << projectile.object_id;
    }
    if (object.effect) {
      EXPECT_NE(definitions_->particle(object.effect->particle), nullptr) << object.id;
    }
    if (object.model) {
      EXPECT_NE(definitions_->model(*object.model), nullptr) << object.id;
    }
    // A skin must name an existing player class. Without a PlayerClassType child it would be
    // looked up as type 0.
    if (object.element.has_child("Skin")) {
      const ObjectDef* owner = definitions_->object(static_cast<uint16_t>(object.element.child_int("PlayerClassType", 0)));
      // Stops the test here, because the next line dereferences the owner.
      ASSERT_NE(owner, nullptr) << object.id;
      EXPECT_EQ(owner->object_class, ObjectClass::Player) << object.id;
    }
  }
}
